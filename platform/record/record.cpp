// Record layer: error texts, paths, the name tables behind ORVANE_RECORD and ORVANE_ENUM, and
// the JSON text reader.
#include "platform/record/record.hpp"

#include <algorithm>
#include <charconv>

#include "platform/unicode/utf8.hpp"

namespace rec {

// Reads JSON text with a forward cursor, writes values back as JSON, and looks up record fields
// and enum members by name. TextReader's methods share one position: a container is opened with a
// Begin call, its values are read one by one, and the matching Next call says whether another
// follows. Callers pass a chain of PathNode steps, which Fail turns into text only when a
// ReadError is thrown. ParseJson and ReadRaw build an nlohmann tree instead, and JsonKindName
// words its types as the text reader does.
ReadError::ReadError(std::string path, std::string problem)
    : std::runtime_error((path.empty() ? std::string("(top)") : path) + ": " + problem),
      Path(std::move(path)),
      Problem(std::move(problem)) {}

namespace detail {

namespace {

// Changes ASCII letters only and ignores the locale, so the bytes of UTF-8 names stay intact.
std::string Lowered(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// 'b' and 'B' both give 11. Callers must test for -1 before using the result as a digit.
int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at p (its first byte is 0x80 or above), or 0.
size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) noexcept {
  // First bytes 0x80 to 0xC1 end in the last branch and give 0: they are continuation bytes, or
  // leads that could only start an overlong form.
  const unsigned char c = p[0];
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    // A second byte under 0x90 would encode a value below U+10000, which belongs in three bytes.
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the other bytes are read, since a sequence may be cut off by the end of the
  // text.
  if (static_cast<size_t>(end - p) < n) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < n; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return n;
}

}  // namespace

// The nodes link from the innermost step outwards, so they are collected first and then written in
// reverse. Field items, index 2, field name gives items[2].name. A null pointer gives an empty
// string, which ReadError shows as "(top)".
std::string PathText(const PathNode* at) {
  std::vector<const PathNode*> steps;
  for (const PathNode* p = at; p; p = p->Parent) steps.push_back(p);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    const PathNode& step = **it;
    switch (step.StepKind) {
      case PathNode::Kind::Field:
        if (!out.empty()) out += '.';
        out += step.Name;
        break;
      case PathNode::Kind::Index:
        out += '[';
        out += std::to_string(step.Index);
        out += ']';
        break;
      case PathNode::Kind::Key:
        out += "[\"";
        out += step.Name;
        out += "\"]";
        break;
    }
  }
  return out;
}

void Fail(const PathNode* at, std::string problem) { throw ReadError(PathText(at), std::move(problem)); }

void FailType(const PathNode* at, std::string_view expected, std::string_view got) {
  Fail(at, "expected " + std::string(expected) + ", got " + std::string(got));
}

void FailJsonType(const PathNode* at, std::string_view expected, const nlohmann::json& got) {
  FailType(at, expected, JsonKindName(got));
}

// Signed and unsigned integers share one wording, as the distinction means nothing to someone
// editing JSON. Keep these words in step with NextKindName, so that a fault reads the same from a
// tree as from text.
std::string_view JsonKindName(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

// NumKind tells which of I, U and D holds the number.
void FailRange(const PathNode* at, const NumberValue& got, std::string_view target) {
  std::string text;
  switch (got.NumKind) {
    case NumberValue::Kind::Signed:
      text = std::to_string(got.I);
      break;
    case NumberValue::Kind::Unsigned:
      text = std::to_string(got.U);
      break;
    case NumberValue::Kind::Float:
      // std::to_string would print 1e-7 as 0.000000; dump keeps the digits that matter.
      text = nlohmann::json(got.D).dump();
      break;
  }
  Fail(at, "number " + text + " is out of range for " + std::string(target));
}

// The lower-case names are made once here, and FindName compares against them.
EnumMeta::EnumMeta(std::string_view typeName, std::vector<EnumEntry> entries)
    : TypeName(typeName), Entries(std::move(entries)) {
  for (EnumEntry& e : Entries) e.Lower = Lowered(e.Name);
}

// When two members share a value, the one listed first is returned.
const EnumEntry* EnumMeta::FindValue(int64_t value) const noexcept {
  for (const EnumEntry& e : Entries)
    if (e.Value == value) return &e;
  return nullptr;
}

const EnumEntry* EnumMeta::FindName(std::string_view name) const noexcept {
  for (const EnumEntry& e : Entries)
    if (EqualsLower(name, e.Lower)) return &e;
  return nullptr;
}

// The result refers into meta's entries, so meta must outlive it.
const EnumEntry& EnumByName(const EnumMeta& meta, std::string_view name, const PathNode* path) {
  const EnumEntry* entry = meta.FindName(name);
  if (!entry) Fail(path, "\"" + std::string(name) + "\" is not a member of " + std::string(meta.TypeName));
  return *entry;
}

const EnumEntry& EnumByNumber(const EnumMeta& meta, const NumberValue& n, const PathNode* path) {
  // Converted first because FindValue compares int64_t values.
  const int64_t v = ToInteger<int64_t>(n, path);
  const EnumEntry* entry = meta.FindValue(v);
  if (!entry) Fail(path, std::to_string(v) + " is not a value of " + std::string(meta.TypeName));
  return *entry;
}

RecordMeta::RecordMeta(std::string_view typeName, std::span<const FieldMeta> fields)
    : TypeName(typeName), Fields(fields.begin(), fields.end()) {
  // This also guarantees that an index, 63 at most, fits the uint8_t stored in a slot.
  if (Fields.size() > 64) throw std::logic_error("a record may declare at most 64 fields");
  Lower.reserve(Fields.size());
  for (const FieldMeta& f : Fields) Lower.push_back(Lowered(f.Name));
  // The insertion below recognises a free slot by this mark, so the whole table is filled before
  // the first field goes in.
  std::fill(std::begin(_slots), std::end(_slots), kEmptySlot);
  for (size_t i = 0; i < Fields.size(); ++i) {
    if (Fields[i].Name.empty() || Find(Fields[i].Name)) continue;  // a name given twice: the first wins
    // Linear probing: if the slot is taken, the next one is tried, and the mask wraps from the
    // last slot to the first. The loop ends only because a free slot remains.
    size_t h = SlotOf(Fields[i].Name);
    while (_slots[h] != kEmptySlot) h = (h + 1) & kSlotMask;
    _slots[h] = static_cast<uint8_t>(i);
  }
}

// ---------------------------------------------------------------------------------------------
// TextReader

TextReader::TextReader(std::string_view text) noexcept
    : _begin(text.data()), _pos(text.data()), _end(text.data() + text.size()) {
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    _pos += 3;  // a UTF-8 byte-order mark
}

// Reports the current position, so callers leave _pos at the fault before calling. At the end of
// the text the given wording is replaced: for "[1" the message speaks of an unexpected end, not of
// a missing ']'.
void TextReader::FailSyntax(const PathNode* path, std::string_view what) {
  std::string problem = "invalid JSON at offset " + std::to_string(Offset()) + ": ";
  if (_pos >= _end)
    problem += "unexpected end of text";
  else
    problem += what;
  Fail(path, std::move(problem));
}

std::string_view TextReader::NextKindName() {
  switch (Peek()) {
    case '"':
      return "a string";
    case '{':
      return "an object";
    case '[':
      return "an array";
    case 't':
      // The whole word is checked, so "trap" is reported as an invalid character, not as a
      // boolean.
      return Remaining().starts_with("true") ? "a boolean" : "an invalid character";
    case 'f':
      return Remaining().starts_with("false") ? "a boolean" : "an invalid character";
    case 'n':
      return Remaining().starts_with("null") ? "null" : "an invalid character";
    case '\0':
      return "the end of the text";
    default:
      break;
  }
  if (*_pos == '-' || IsDigit(*_pos)) {
    // A rough look ahead, for the message only: 12 is an integer, 12.5 and 3e2 are numbers.
    // Whether the number is well formed is not checked, and _pos does not move.
    for (const char* p = _pos + 1;
         p < _end && (IsDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-'); ++p)
      if (*p == '.' || *p == 'e' || *p == 'E') return "a number";
    return "an integer";
  }
  return "an invalid character";
}

// Separates broken text from a well-formed value of the wrong type. Where a boolean is wanted, 5
// gives "expected a boolean, got an integer", while ? is a syntax error.
void TextReader::FailNextType(const PathNode* path, std::string_view expected) {
  const std::string_view kind = NextKindName();
  // These two strings must match what NextKindName returns, letter for letter.
  if (kind == "the end of the text" || kind == "an invalid character") FailSyntax(path, "expected a value");
  FailType(path, expected, kind);
}

void TextReader::ExpectLiteral(std::string_view literal, const PathNode* path) {
  // The length is tested first so that the view does not run past the text. What follows the
  // literal is not looked at: of "truex" the x is left for the next call.
  if (static_cast<size_t>(_end - _pos) < literal.size() || std::string_view(_pos, literal.size()) != literal)
    FailSyntax(path, "invalid literal");
  _pos += literal.size();
}

bool TextReader::ReadBool(const PathNode* path) {
  const char c = Peek();
  if (c == 't') {
    ExpectLiteral("true", path);
    return true;
  }
  if (c == 'f') {
    ExpectLiteral("false", path);
    return false;
  }
  FailNextType(path, "a boolean");
}

// Checks the grammar by hand while adding up the integer part, then picks the kind: 5 is Unsigned,
// -5 is Signed, 5.0 and 5e0 are Float.
NumberValue TextReader::ReadNumber(const PathNode* path, std::string_view expected) {
  const char c = Peek();
  if (c != '-' && !IsDigit(c)) FailNextType(path, expected);
  const char* start = _pos;
  bool negative = false;
  if (*_pos == '-') {
    negative = true;
    ++_pos;
  }
  if (_pos >= _end || !IsDigit(*_pos)) FailSyntax(path, "invalid number");
  uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero stands alone, as JSON demands: of 012 only the 0 is taken, and 12 is left for
  // the next call to refuse.
  if (*_pos == '0') {
    ++_pos;
  } else {
    while (_pos < _end && IsDigit(*_pos)) {
      const uint64_t digit = static_cast<uint64_t>(*_pos - '0');
      // Tested before multiplying, as the product itself would wrap. After 1844674407370955161 a
      // digit 5 still fits and gives the largest uint64_t; a digit 6 sets overflow. The loop goes
      // on regardless, to find where the number ends.
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      magnitude = magnitude * 10 + digit;
      ++_pos;
    }
  }
  bool isFloat = false;
  bool negativeExponent = false;
  if (_pos < _end && *_pos == '.') {
    isFloat = true;
    ++_pos;
    if (_pos >= _end || !IsDigit(*_pos)) FailSyntax(path, "invalid number");
    while (_pos < _end && IsDigit(*_pos)) ++_pos;
  }
  if (_pos < _end && (*_pos == 'e' || *_pos == 'E')) {
    isFloat = true;
    ++_pos;
    // The sign is kept because from_chars reports too large and too small with the same error
    // code.
    if (_pos < _end && (*_pos == '+' || *_pos == '-')) negativeExponent = *_pos++ == '-';
    if (_pos >= _end || !IsDigit(*_pos)) FailSyntax(path, "invalid number");
    while (_pos < _end && IsDigit(*_pos)) ++_pos;
  }
  NumberValue n;
  if (!isFloat && !overflow) {
    if (!negative) {
      n.NumKind = NumberValue::Kind::Unsigned;
      n.U = magnitude;
      return n;
    }
    // Negative integers reach down to -9223372036854775808; one below that becomes a double.
    if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
      n.NumKind = NumberValue::Kind::Signed;
      // The lowest value has no positive counterpart in int64_t, so it cannot be made by negating
      // and is returned directly.
      n.I = magnitude == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                ? std::numeric_limits<int64_t>::min()
                : -static_cast<int64_t>(magnitude);
      return n;
    }
  }
  // Fractions, exponents and integers beyond 64 bits are doubles, as in the JSON tree.
  n.NumKind = NumberValue::Kind::Float;
  // Converts the whole number again from its first character, sign included, without regard to the
  // locale.
  const auto result = std::from_chars(start, _pos, n.D);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large is refused, as the JSON tree parser does.
    if (!negativeExponent)
      Fail(path, "number " + std::string(start, _pos) + " is out of range for a double");
    // 1e-400 becomes 0.0 and -1e-400 becomes -0.0, so the sign survives.
    n.D = negative ? -0.0 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != _pos) {
    FailSyntax(path, "invalid number");
  }
  return n;
}

// Expects _pos just after the opening quote and leaves it after the closing one. Bytes that need
// no change are not copied singly: run marks where the pending stretch starts, and it is appended
// at the next escape or at the end. With a null out the text is checked but not stored.
void TextReader::ScanString(std::string* out, const PathNode* path) {
  const char* run = _pos;
  for (;;) {
    if (_pos >= _end) FailSyntax(path, "unterminated string");
    const unsigned char c = static_cast<unsigned char>(*_pos);
    if (c == '"') {
      if (out) out->append(run, _pos);
      ++_pos;
      return;
    }
    // JSON allows these characters only as escapes, so a raw line break in a string is refused.
    if (c < 0x20) FailSyntax(path, "control character in string");
    if (c >= 0x80) {
      const size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(_pos),
                                          reinterpret_cast<const unsigned char*>(_end));
      if (n == 0) FailSyntax(path, "invalid UTF-8 in string");
      // The whole sequence is stepped over and stays in the pending stretch, to be copied
      // unchanged.
      _pos += n;
      continue;
    }
    if (c != '\\') {
      ++_pos;
      continue;
    }
    if (out) out->append(run, _pos);
    ++_pos;
    if (_pos >= _end) FailSyntax(path, "unterminated string");
    const char e = *_pos++;
    char plain = 0;
    switch (e) {
      case '"':
        plain = '"';
        break;
      case '\\':
        plain = '\\';
        break;
      case '/':
        plain = '/';
        break;
      case 'b':
        plain = '\b';
        break;
      case 'f':
        plain = '\f';
        break;
      case 'n':
        plain = '\n';
        break;
      case 'r':
        plain = '\r';
        break;
      case 't':
        plain = '\t';
        break;
      case 'u': {
        // Moves on only when all four digits are good, so an error is reported at the first of
        // them.
        auto hex4 = [&]() -> uint32_t {
          if (_end - _pos < 4) FailSyntax(path, "invalid \\u escape");
          uint32_t v = 0;
          for (int i = 0; i < 4; ++i) {
            const int h = HexValue(_pos[i]);
            if (h < 0) FailSyntax(path, "invalid \\u escape");
            v = v * 16 + static_cast<uint32_t>(h);
          }
          _pos += 4;
          return v;
        };
        uint32_t cp = hex4();
        // Characters above U+FFFF are written as two escapes, and the second must follow at once.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (_end - _pos < 2 || _pos[0] != '\\' || _pos[1] != 'u')
            FailSyntax(path, "lone surrogate in \\u escape");
          _pos += 2;
          const uint32_t low = hex4();
          if (low < 0xDC00 || low > 0xDFFF) FailSyntax(path, "invalid surrogate pair in \\u escape");
          // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          FailSyntax(path, "lone surrogate in \\u escape");
        }
        if (out) unicode::AppendUtf8(*out, static_cast<char32_t>(cp));
        run = _pos;
        // Skips the shared ending below, which would append the unset plain as a NUL.
        continue;
      }
      default:
        // Steps back so that the reported offset is that of the bad character.
        --_pos;
        FailSyntax(path, "invalid escape in string");
    }
    if (out) *out += plain;
    run = _pos;
  }
}

void TextReader::ReadString(std::string& out, const PathNode* path) {
  if (Peek() != '"') FailNextType(path, "a string");
  ++_pos;
  // Cleared before scanning, so after an error out holds the part read so far, not its former
  // content.
  out.clear();
  ScanString(&out, path);
}

// Also consumes the colon, leaving the value next. The view may point into _key, which the next
// key needing a full scan overwrites, including one inside the value, so use or copy it before
// reading on.
std::string_view TextReader::ReadKey(const PathNode* path) {
  if (Peek() != '"') FailSyntax(path, "expected an object key");
  ++_pos;
  // Most keys hold no escape: hand out a view of the text itself.
  const char* start = _pos;
  while (_pos < _end && *_pos != '"' && *_pos != '\\' && static_cast<unsigned char>(*_pos) >= 0x20 &&
         static_cast<unsigned char>(*_pos) < 0x80)
    ++_pos;
  std::string_view key;
  if (_pos < _end && *_pos == '"') {
    key = std::string_view(start, static_cast<size_t>(_pos - start));
    ++_pos;
  } else {
    // Starts again from the first character, because the full scan has to decode and check the
    // whole key.
    _pos = start;
    _key.clear();
    ScanString(&_key, path);
    key = _key;
  }
  if (Peek() != ':') FailSyntax(path, "expected ':' after an object key");
  ++_pos;
  return key;
}

// True means a key comes next: the caller then reads key and value until NextInObject returns
// false. False means the object was empty and is already consumed, so NextInObject must not be
// called.
bool TextReader::BeginObject(const PathNode* path, std::string_view expected) {
  if (Peek() != '{') FailNextType(path, expected);
  // The limit bounds recursion such as SkipValue's, which would otherwise go as deep as the text
  // asks.
  if (++_depth > kMaxDepth) FailSyntax(path, "nested too deeply");
  ++_pos;
  if (Peek() == '}') {
    ++_pos;
    --_depth;
    return false;
  }
  return true;
}

// After a comma nothing further is checked here; {"a":1,} is refused by ReadKey, which finds no
// quote.
bool TextReader::NextInObject(const PathNode* path) {
  const char c = Peek();
  if (c == ',') {
    ++_pos;
    return true;
  }
  if (c == '}') {
    ++_pos;
    --_depth;
    return false;
  }
  FailSyntax(path, "expected ',' or '}' in an object");
}

// Follows the same protocol as BeginObject, with NextInArray, and counts towards the same depth.
bool TextReader::BeginArray(const PathNode* path, std::string_view expected) {
  if (Peek() != '[') FailNextType(path, expected);
  if (++_depth > kMaxDepth) FailSyntax(path, "nested too deeply");
  ++_pos;
  if (Peek() == ']') {
    ++_pos;
    --_depth;
    return false;
  }
  return true;
}

bool TextReader::NextInArray(const PathNode* path) {
  const char c = Peek();
  if (c == ',') {
    ++_pos;
    return true;
  }
  if (c == ']') {
    ++_pos;
    --_depth;
    return false;
  }
  FailSyntax(path, "expected ',' or ']' in an array");
}

// Consumes one value with the same syntax checks as reading it, but keeps nothing. Nested
// containers recurse, and a key given twice goes unnoticed.
void TextReader::SkipValue(const PathNode* path) {
  switch (Peek()) {
    case '{':
      if (BeginObject(path, "an object")) {
        do {
          ReadKey(path);
          SkipValue(path);
        } while (NextInObject(path));
      }
      return;
    case '[':
      if (BeginArray(path, "an array")) {
        do SkipValue(path);
        while (NextInArray(path));
      }
      return;
    case '"':
      ++_pos;
      ScanString(nullptr, path);
      return;
    case 't':
      ExpectLiteral("true", path);
      return;
    case 'f':
      ExpectLiteral("false", path);
      return;
    case 'n':
      ExpectLiteral("null", path);
      return;
    default:
      if (Peek() == '-' || IsDigit(Peek())) {
        // Called for its checks and for moving on; the number is dropped.
        ReadNumber(path, "a number");
        return;
      }
      FailSyntax(path, "expected a value");
  }
}

nlohmann::json TextReader::ReadRaw(const PathNode* path) {
  // Brings _pos to the value's first character, so that start does not take in what precedes it.
  Peek();
  const char* start = _pos;
  SkipValue(path);  // checks the syntax and the numbers' range first
  try {
    // Parses just the stretch that SkipValue passed over. Syntax errors were raised there, with
    // offsets counted in the whole text, not from start.
    return nlohmann::json::parse(start, _pos);
  } catch (const nlohmann::json::exception& e) {
    Fail(path, std::string("invalid JSON: ") + e.what());
  }
}

// ---------------------------------------------------------------------------------------------
// TextWriter

void TextWriter::Signed(int64_t v) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room and
  // its error code is not looked at.
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  Out.append(buf, result.ptr);
}

void TextWriter::Unsigned(uint64_t v) {
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  Out.append(buf, result.ptr);
}

void TextWriter::Real(double v) {
  // JSON has no notation for infinity or NaN, so both are written as null and do not come back as
  // numbers.
  if (!std::isfinite(v)) {
    Null();
    return;
  }
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, v);  // shortest form that reads back
  const std::string_view text(buf, static_cast<size_t>(result.ptr - buf));
  Out += text;
  // to_chars writes 5.0 as "5", which ReadNumber would take for an integer. 1e+30 already has its
  // e and stays as it is.
  if (text.find_first_of(".e") == std::string_view::npos) Out += ".0";  // stays a floating number
}

// Collects unchanged stretches as ScanString does and copies them with flush. Valid UTF-8 goes out
// as it is; only quotes, backslashes and control characters are escaped.
void TextWriter::String(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  Out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const auto* run = p;
  auto flush = [&](const unsigned char* upTo) { Out.append(reinterpret_cast<const char*>(run), upTo - run); };
  while (p < end) {
    const unsigned char c = *p;
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++p;
      continue;
    }
    if (c >= 0x80) {
      const size_t n = Utf8SequenceLength(p, end);
      if (n > 0) {
        p += n;
        continue;
      }
      flush(p);
      Out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no valid sequence
      // Moves on by a single byte, so a cut-off sequence E2 82 gives two replacement characters.
      run = ++p;
      continue;
    }
    flush(p);
    switch (c) {
      case '"':
        Out += "\\\"";
        break;
      case '\\':
        Out += "\\\\";
        break;
      case '\b':
        Out += "\\b";
        break;
      case '\f':
        Out += "\\f";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\t':
        Out += "\\t";
        break;
      default:
        Out += "\\u00";
        Out += kHex[c >> 4];
        Out += kHex[c & 0xF];
    }
    run = ++p;
  }
  flush(p);
  Out += '"';
}

void TextWriter::Raw(const nlohmann::json& j) {
  // Compact and with non-ASCII text left unescaped. The replace handler puts U+FFFD for invalid
  // UTF-8, where the default one would throw.
  Out += j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Call it once the outermost value is read; otherwise "1 2" would pass as 1.
void ExpectEnd(TextReader& r) {
  if (!r.AtEnd()) r.FailSyntax(nullptr, "unexpected text after the value");
}

}  // namespace detail

// Catches the library's base exception because syntax errors and numbers out of range are separate
// classes there. The path is empty, since no field has been entered yet.
nlohmann::json ParseJson(std::string_view jsonText) {
  try {
    return nlohmann::json::parse(jsonText.begin(), jsonText.end());
  } catch (const nlohmann::json::exception& e) {  // syntax errors and numbers out of range
    throw ReadError("", std::string("invalid JSON: ") + e.what());
  }
}

}  // namespace rec
