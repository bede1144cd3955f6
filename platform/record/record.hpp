// Record layer: declare a record's fields once, then read it from JSON and write it back.
//
// Sections: errors and paths; enum tables; record tables; numbers; the text reader; reading
// parsed JSON; reading JSON text; writing; public API; declaration macros.
//
//   struct NumberCardEntity { int32_t Number = 0; bool IsFace = false; };
//   ORVANE_RECORD(NumberCardEntity, Number, IsFace)      // in the record's namespace
//
//   enum class GamePhase { Start, Progress, Result };
//   ORVANE_ENUM(GamePhase, Start, Progress, Result)      // in the enum's namespace
//
// Reading matches keys to field names without regard to letter case, skips unknown keys, leaves a
// field at its default when the key is absent or null, range-checks integers and reports a wrong
// type as a ReadError naming the field path ("Game.Statuses[1].HealthBet"). A list is a JSON array
// or an object keyed exactly "0".."n-1" (the database's form). Writing uses the field names as
// keys and writes empty optionals and null pointers as null.
//
// Parse<T>(text) reads JSON text straight into the records without building a JSON tree; it is
// the fast way in. Read<T>(json) reads an already parsed tree. Both give the same results.
//
// Field types: bool, every integer width, float, double, std::string, std::optional<X>,
// std::vector<X>, std::map<std::string, X>, std::unordered_map<std::string, X>,
// std::shared_ptr<X>, records, ORVANE_ENUM enums and nlohmann::json (kept as is).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/record/foreach.hpp"

namespace rec {

// ---------------------------------------------------------------------------------------------
// Errors and paths

// A reading failure. Path is the field path ("Game.Statuses[1].HealthBet", empty for the top
// value); Problem says what is wrong; what() is "<path>: <problem>".
struct ReadError : std::runtime_error {
  ReadError(std::string path, std::string problem);
  std::string Path;
  std::string Problem;
};

namespace detail {

// One step of the path to the value being read. Lives on the stack; turned into text only when
// an error is thrown.
struct PathNode {
  enum class Kind : uint8_t { Field, Index, Key };
  const PathNode* Parent = nullptr;
  Kind StepKind = Kind::Field;
  std::string_view Name;  // field name or map key
  size_t Index = 0;       // list position
};

std::string PathText(const PathNode* at);
[[noreturn]] void Fail(const PathNode* at, std::string problem);
// "expected <expected>, got <got>"; got is a kind of JSON value ("a string").
[[noreturn]] void FailType(const PathNode* at, std::string_view expected, std::string_view got);
[[noreturn]] void FailJsonType(const PathNode* at, std::string_view expected, const nlohmann::json& got);
std::string_view JsonKindName(const nlohmann::json& j);

// ASCII case-insensitive equality against an already lower-case name.
inline bool EqualsLower(std::string_view key, std::string_view lower) noexcept {
  if (key.size() != lower.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lower[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Enum tables

struct EnumEntry {
  int64_t Value;
  std::string_view Name;
  std::string Lower;
};

struct EnumMeta {
  EnumMeta(std::string_view typeName, std::vector<EnumEntry> entries);
  std::string_view TypeName;
  std::vector<EnumEntry> Entries;
  const EnumEntry* FindValue(int64_t value) const noexcept;
  const EnumEntry* FindName(std::string_view name) const noexcept;  // case-insensitive
};

struct DescriptionEntry {
  int64_t Value;
  std::string_view Text;
};

template <class T>
concept DeclaredEnum = std::is_enum_v<T> && requires(const T* tag) {
  { orvane_rec_enum_meta(tag) } -> std::same_as<const EnumMeta&>;
};

template <class T>
concept DescribedEnum = DeclaredEnum<T> && requires(const T* tag) {
  { orvane_rec_enum_descriptions(tag) } -> std::same_as<std::span<const DescriptionEntry>>;
};

template <DeclaredEnum E>
const EnumMeta& EnumMetaOf() {
  return orvane_rec_enum_meta(static_cast<const E*>(nullptr));
}

template <class E>
constexpr int64_t EnumValue(E value) noexcept {
  return static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(value));
}

// ---------------------------------------------------------------------------------------------
// Record tables

class TextReader;
using ReadFn = void (*)(const nlohmann::json& j, void* record, const PathNode* path);
using ReadTextFn = void (*)(TextReader& reader, void* record, const PathNode* path);
using WriteFn = void (*)(const void* record, nlohmann::json& out);
class TextWriter;
using WriteTextFn = void (*)(TextWriter& writer, const void* record);

struct FieldMeta {
  std::string_view Name;
  ReadFn Read;
  ReadTextFn ReadText;
  WriteFn Write;
  WriteTextFn WriteText;
};

struct RecordMeta {
  RecordMeta(std::string_view typeName, std::span<const FieldMeta> fields);
  std::string_view TypeName;
  std::vector<FieldMeta> Fields;
  std::vector<std::string> Lower;  // lower-case field names, same order as Fields

  // The field whose name equals key without regard to case, or nullptr.
  const FieldMeta* Find(std::string_view key) const noexcept {
    if (key.empty()) return nullptr;
    for (size_t h = SlotOf(key);; h = (h + 1) & kSlotMask) {
      const uint8_t slot = _slots[h];
      if (slot == kEmptySlot) return nullptr;
      if (EqualsLower(key, Lower[slot])) return &Fields[slot];
    }
  }

 private:
  // An open-addressing table from a cheap case-insensitive hash of the name to the field index,
  // so that a key costs one comparison in most cases.
  static constexpr size_t kSlotCount = 256;  // at least twice the largest field count
  static constexpr size_t kSlotMask = kSlotCount - 1;
  static constexpr uint8_t kEmptySlot = 0xFF;
  static unsigned char LowerChar(char c) noexcept {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  }
  static size_t SlotOf(std::string_view key) noexcept {
    const size_t mid = key.size() / 2;
    return (key.size() * 131 + LowerChar(key[0]) * 31 + LowerChar(key[mid]) * 7 + LowerChar(key.back())) &
           kSlotMask;
  }
  uint8_t _slots[kSlotCount];
};

template <class T>
concept Record = std::is_class_v<T> && requires(const T* tag) {
  { orvane_rec_record_meta(tag) } -> std::same_as<const RecordMeta&>;
};

template <Record T>
const RecordMeta& RecordMetaOf() {
  return orvane_rec_record_meta(static_cast<const T*>(nullptr));
}

template <class T>
struct MemberTraits;
template <class C, class F>
struct MemberTraits<F C::*> {
  using Class = C;
  using Field = F;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct IsStringMap<std::unordered_map<std::string, T, H, E, A>> : std::true_type {};

template <class T>
inline constexpr bool kAlwaysFalse = false;

// ---------------------------------------------------------------------------------------------
// Numbers, as both readers see them

struct NumberValue {
  enum class Kind : uint8_t { Signed, Unsigned, Float };
  Kind NumKind = Kind::Signed;
  int64_t I = 0;   // Signed
  uint64_t U = 0;  // Unsigned
  double D = 0;    // Float
  std::string_view KindName() const noexcept { return NumKind == Kind::Float ? "a number" : "an integer"; }
};

[[noreturn]] void FailRange(const PathNode* at, const NumberValue& got, std::string_view target);

template <class I>
constexpr std::string_view IntegerName() {
  if constexpr (std::is_signed_v<I>) {
    if constexpr (sizeof(I) == 1)
      return "an 8-bit signed integer";
    else if constexpr (sizeof(I) == 2)
      return "a 16-bit signed integer";
    else if constexpr (sizeof(I) == 4)
      return "a 32-bit signed integer";
    else
      return "a 64-bit signed integer";
  } else {
    if constexpr (sizeof(I) == 1)
      return "an 8-bit unsigned integer";
    else if constexpr (sizeof(I) == 2)
      return "a 16-bit unsigned integer";
    else if constexpr (sizeof(I) == 4)
      return "a 32-bit unsigned integer";
    else
      return "a 64-bit unsigned integer";
  }
}

// Converts a JSON number to the integer type I, refusing values out of I's range and fractions
// (a whole number written as 3.0 is accepted).
template <class I>
I ToInteger(const NumberValue& n, const PathNode* path) {
  using Lim = std::numeric_limits<I>;
  switch (n.NumKind) {
    case NumberValue::Kind::Signed:
      if constexpr (std::is_signed_v<I>) {
        if (n.I < static_cast<int64_t>(Lim::min()) || n.I > static_cast<int64_t>(Lim::max()))
          FailRange(path, n, IntegerName<I>());
      } else {
        if (n.I < 0 || static_cast<uint64_t>(n.I) > static_cast<uint64_t>(Lim::max()))
          FailRange(path, n, IntegerName<I>());
      }
      return static_cast<I>(n.I);
    case NumberValue::Kind::Unsigned:
      if (n.U > static_cast<uint64_t>(Lim::max())) FailRange(path, n, IntegerName<I>());
      return static_cast<I>(n.U);
    case NumberValue::Kind::Float:
    default: {
      const double upper = std::ldexp(1.0, Lim::digits);  // one past the largest value
      const double lower = std::is_signed_v<I> ? -upper : 0.0;
      if (!(n.D >= lower && n.D < upper)) FailRange(path, n, IntegerName<I>());
      if (std::trunc(n.D) != n.D) FailType(path, "a whole number", "a fraction");
      return static_cast<I>(n.D);
    }
  }
}

template <class F>
F ToFloating(const NumberValue& n, const PathNode* path) {
  const double d = n.NumKind == NumberValue::Kind::Float      ? n.D
                   : n.NumKind == NumberValue::Kind::Unsigned ? static_cast<double>(n.U)
                                                              : static_cast<double>(n.I);
  if constexpr (sizeof(F) < sizeof(double)) {
    if (std::isfinite(d) && (d > static_cast<double>(std::numeric_limits<F>::max()) ||
                             d < static_cast<double>(std::numeric_limits<F>::lowest())))
      FailRange(path, n, "a float");
  }
  return static_cast<F>(d);
}

inline NumberValue NumberOf(const nlohmann::json& j) {
  NumberValue n;
  switch (j.type()) {
    case nlohmann::json::value_t::number_integer:
      n.NumKind = NumberValue::Kind::Signed;
      n.I = j.get_ref<const nlohmann::json::number_integer_t&>();
      break;
    case nlohmann::json::value_t::number_unsigned:
      n.NumKind = NumberValue::Kind::Unsigned;
      n.U = j.get_ref<const nlohmann::json::number_unsigned_t&>();
      break;
    default:
      n.NumKind = NumberValue::Kind::Float;
      n.D = j.get<double>();
      break;
  }
  return n;
}

// The enum member named name (case-insensitive) or valued n; fails naming the path otherwise.
const EnumEntry& EnumByName(const EnumMeta& meta, std::string_view name, const PathNode* path);
const EnumEntry& EnumByNumber(const EnumMeta& meta, const NumberValue& n, const PathNode* path);

// A list given as an object whose keys are exactly "0".."n-1" (the database's form of a list).
// The position a key names, or -1 when it is no canonical decimal position.
inline int64_t ListKeyIndex(std::string_view key) noexcept {
  if (key.empty() || key.size() > 18 || (key.size() > 1 && key[0] == '0')) return -1;
  int64_t v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

inline constexpr std::string_view kListExpected = "a list (an array, or an object keyed \"0\"..\"n-1\")";

// ---------------------------------------------------------------------------------------------
// The text reader: a pull reader over JSON text that checks the full JSON grammar.

class TextReader {
 public:
  static constexpr int kMaxDepth = 512;

  explicit TextReader(std::string_view text) noexcept;

  // Skips white space and returns the next character, or '\0' at the end.
  char Peek() noexcept {
    while (_pos < _end && (*_pos == ' ' || *_pos == '\n' || *_pos == '\r' || *_pos == '\t')) ++_pos;
    return _pos < _end ? *_pos : '\0';
  }
  bool AtEnd() noexcept { return Peek() == '\0' && _pos == _end; }

  // Consumes a null literal when one comes next.
  bool TryNull(const PathNode* path) {
    if (Peek() != 'n') return false;
    ExpectLiteral("null", path);
    return true;
  }
  bool ReadBool(const PathNode* path);
  NumberValue ReadNumber(const PathNode* path, std::string_view expected);
  void ReadString(std::string& out, const PathNode* path);
  // Reads an object key and its colon. The view lasts until the next key is read.
  std::string_view ReadKey(const PathNode* path);

  // Object and array walking: Begin... consumes the opening bracket (a type error when the
  // value is something else) and tells whether an entry follows; Next... consumes a comma and
  // tells whether one more entry follows, or consumes the closing bracket.
  bool BeginObject(const PathNode* path, std::string_view expected);
  bool NextInObject(const PathNode* path);
  bool BeginArray(const PathNode* path, std::string_view expected);
  bool NextInArray(const PathNode* path);

  // Skips one value of any kind, checking its syntax.
  void SkipValue(const PathNode* path);
  // Reads one value of any kind into a JSON tree.
  nlohmann::json ReadRaw(const PathNode* path);

  // The kind of the value that comes next ("a string"), for error texts.
  std::string_view NextKindName();
  [[noreturn]] void FailSyntax(const PathNode* path, std::string_view what);
  // A type error naming what comes instead, or a syntax error when no value comes.
  [[noreturn]] void FailNextType(const PathNode* path, std::string_view expected);

 private:
  void ExpectLiteral(std::string_view literal, const PathNode* path);
  void ScanString(std::string* out, const PathNode* path);  // after the opening quote
  size_t Offset() const noexcept { return static_cast<size_t>(_pos - _begin); }
  std::string_view Remaining() const noexcept { return {_pos, static_cast<size_t>(_end - _pos)}; }

  const char* _begin;
  const char* _pos;
  const char* _end;
  int _depth = 0;
  std::string _key;  // scratch for keys with escapes
};

// ---------------------------------------------------------------------------------------------
// Reading parsed JSON

template <class T>
void ReadValue(const nlohmann::json& j, T& out, const PathNode* path);

template <class V>
void ReadVector(const nlohmann::json& j, V& out, const PathNode* path) {
  using Elem = typename V::value_type;
  out.clear();
  auto readAt = [&](const nlohmann::json& value, size_t i) {
    PathNode node{path, PathNode::Kind::Index, {}, i};
    if constexpr (std::is_same_v<Elem, bool>) {
      bool b = false;
      ReadValue(value, b, &node);
      out[i] = b;
    } else {
      ReadValue(value, out[i], &node);
    }
  };
  if (j.is_array()) {
    const auto& arr = j.get_ref<const nlohmann::json::array_t&>();
    out.resize(arr.size());
    for (size_t i = 0; i < arr.size(); ++i) readAt(arr[i], i);
    return;
  }
  if (j.is_object()) {
    // Object keys are unique, so n canonical keys below n are exactly "0".."n-1".
    const auto& obj = j.get_ref<const nlohmann::json::object_t&>();
    for (const auto& entry : obj) {
      const int64_t idx = ListKeyIndex(entry.first);
      if (idx < 0 || static_cast<uint64_t>(idx) >= obj.size()) FailType(path, kListExpected, "an object");
    }
    out.resize(obj.size());
    for (const auto& [key, value] : obj) readAt(value, static_cast<size_t>(ListKeyIndex(key)));
    return;
  }
  FailJsonType(path, kListExpected, j);
}

template <class M>
void ReadMap(const nlohmann::json& j, M& out, const PathNode* path) {
  out.clear();
  if (!j.is_object()) FailJsonType(path, "an object", j);
  for (const auto& [key, value] : j.get_ref<const nlohmann::json::object_t&>()) {
    PathNode node{path, PathNode::Kind::Key, key, 0};
    ReadValue(value, out[key], &node);
  }
}

template <Record T>
void ReadRecord(const nlohmann::json& j, T& out, const PathNode* path) {
  out = T{};
  if (j.is_null()) return;
  if (!j.is_object()) FailJsonType(path, "an object", j);
  const RecordMeta& meta = RecordMetaOf<T>();
  for (const auto& [key, value] : j.get_ref<const nlohmann::json::object_t&>()) {
    if (value.is_null()) continue;
    const FieldMeta* field = meta.Find(key);
    if (!field) continue;
    PathNode node{path, PathNode::Kind::Field, field->Name, 0};
    field->Read(value, &out, &node);
  }
}

// Reads j into out, replacing what out held. JSON null gives the type's empty value.
template <class T>
void ReadValue(const nlohmann::json& j, T& out, const PathNode* path) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = j;
  } else if constexpr (IsOptional<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      out.emplace();
      ReadValue(j, *out, path);
    }
  } else if constexpr (IsSharedPtr<T>::value) {
    if (j.is_null()) {
      out.reset();
    } else {
      auto p = std::make_shared<std::remove_const_t<typename T::element_type>>();
      ReadValue(j, *p, path);
      out = std::move(p);
    }
  } else if constexpr (Record<T>) {
    ReadRecord(j, out, path);
  } else if (j.is_null()) {
    out = T{};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) FailJsonType(path, "a boolean", j);
    out = j.get_ref<const nlohmann::json::boolean_t&>();
  } else if constexpr (std::is_integral_v<T>) {
    if (!j.is_number()) FailJsonType(path, "an integer", j);
    out = ToInteger<T>(NumberOf(j), path);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!j.is_number()) FailJsonType(path, "a number", j);
    out = ToFloating<T>(NumberOf(j), path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) FailJsonType(path, "a string", j);
    out = j.get_ref<const std::string&>();
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(DeclaredEnum<T>, "declare the enum with ORVANE_ENUM");
    const EnumMeta& meta = EnumMetaOf<T>();
    const EnumEntry* entry = nullptr;
    if (j.is_string())
      entry = &EnumByName(meta, j.get_ref<const std::string&>(), path);
    else if (j.is_number())
      entry = &EnumByNumber(meta, NumberOf(j), path);
    else
      FailJsonType(path, "an enum member name or number", j);
    out = static_cast<T>(static_cast<std::underlying_type_t<T>>(entry->Value));
  } else if constexpr (IsVector<T>::value) {
    ReadVector(j, out, path);
  } else if constexpr (IsStringMap<T>::value) {
    ReadMap(j, out, path);
  } else {
    static_assert(kAlwaysFalse<T>, "type not supported by the record layer (declare it with ORVANE_RECORD?)");
  }
}

template <auto Member>
void ReadMember(const nlohmann::json& j, void* record, const PathNode* path) {
  using Traits = MemberTraits<decltype(Member)>;
  ReadValue(j, static_cast<typename Traits::Class*>(record)->*Member, path);
}

// ---------------------------------------------------------------------------------------------
// Reading JSON text

template <class T>
void ReadText(TextReader& r, T& out, const PathNode* path);

template <class V>
void ReadVectorText(TextReader& r, V& out, const PathNode* path) {
  using Elem = typename V::value_type;
  out.clear();
  if (r.Peek() == '{') {
    // The database's form: keys "0".."n-1" in any order; n is known only at the end.
    std::vector<std::pair<size_t, Elem>> entries;
    if (r.BeginObject(path, kListExpected)) {
      do {
        const int64_t idx = ListKeyIndex(r.ReadKey(path));
        if (idx < 0) FailType(path, kListExpected, "an object");
        PathNode node{path, PathNode::Kind::Index, {}, static_cast<size_t>(idx)};
        entries.emplace_back(static_cast<size_t>(idx), Elem{});
        ReadText(r, entries.back().second, &node);
      } while (r.NextInObject(path));
    }
    std::vector<bool> seen(entries.size(), false);
    for (const auto& entry : entries) {
      if (entry.first >= entries.size() || seen[entry.first]) FailType(path, kListExpected, "an object");
      seen[entry.first] = true;
    }
    out.resize(entries.size());
    for (auto& entry : entries) out[entry.first] = std::move(entry.second);
    return;
  }
  if (!r.BeginArray(path, kListExpected)) return;
  size_t i = 0;
  do {
    PathNode node{path, PathNode::Kind::Index, {}, i++};
    if constexpr (std::is_same_v<Elem, bool>) {
      bool b = false;
      ReadText(r, b, &node);
      out.push_back(b);
    } else {
      out.emplace_back();
      ReadText(r, out.back(), &node);
    }
  } while (r.NextInArray(path));
}

template <class M>
void ReadMapText(TextReader& r, M& out, const PathNode* path) {
  out.clear();
  if (!r.BeginObject(path, "an object")) return;
  do {
    std::string key(r.ReadKey(path));
    auto& slot = out[key];
    PathNode node{path, PathNode::Kind::Key, key, 0};
    ReadText(r, slot, &node);
  } while (r.NextInObject(path));
}

template <Record T>
void ReadRecordText(TextReader& r, T& out, const PathNode* path) {
  out = T{};
  if (r.TryNull(path)) return;
  if (!r.BeginObject(path, "an object")) return;
  const RecordMeta& meta = RecordMetaOf<T>();
  do {
    const FieldMeta* field = meta.Find(r.ReadKey(path));
    if (!field) {
      r.SkipValue(path);
      continue;
    }
    PathNode node{path, PathNode::Kind::Field, field->Name, 0};
    if (r.TryNull(&node)) continue;
    field->ReadText(r, &out, &node);
  } while (r.NextInObject(path));
}

// Reads the next value of the text into out, replacing what out held. JSON null gives the
// type's empty value.
template <class T>
void ReadText(TextReader& r, T& out, const PathNode* path) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = r.ReadRaw(path);
  } else if constexpr (IsOptional<T>::value) {
    if (r.TryNull(path)) {
      out.reset();
    } else {
      out.emplace();
      ReadText(r, *out, path);
    }
  } else if constexpr (IsSharedPtr<T>::value) {
    if (r.TryNull(path)) {
      out.reset();
    } else {
      auto p = std::make_shared<std::remove_const_t<typename T::element_type>>();
      ReadText(r, *p, path);
      out = std::move(p);
    }
  } else if constexpr (Record<T>) {
    ReadRecordText(r, out, path);
  } else if (r.TryNull(path)) {
    out = T{};
  } else if constexpr (std::is_same_v<T, bool>) {
    out = r.ReadBool(path);
  } else if constexpr (std::is_integral_v<T>) {
    out = ToInteger<T>(r.ReadNumber(path, "an integer"), path);
  } else if constexpr (std::is_floating_point_v<T>) {
    out = ToFloating<T>(r.ReadNumber(path, "a number"), path);
  } else if constexpr (std::is_same_v<T, std::string>) {
    r.ReadString(out, path);
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(DeclaredEnum<T>, "declare the enum with ORVANE_ENUM");
    const EnumMeta& meta = EnumMetaOf<T>();
    const EnumEntry* entry = nullptr;
    const char c = r.Peek();
    if (c == '"') {
      std::string name;
      r.ReadString(name, path);
      entry = &EnumByName(meta, name, path);
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      entry = &EnumByNumber(meta, r.ReadNumber(path, "a number"), path);
    } else {
      r.FailNextType(path, "an enum member name or number");
    }
    out = static_cast<T>(static_cast<std::underlying_type_t<T>>(entry->Value));
  } else if constexpr (IsVector<T>::value) {
    ReadVectorText(r, out, path);
  } else if constexpr (IsStringMap<T>::value) {
    ReadMapText(r, out, path);
  } else {
    static_assert(kAlwaysFalse<T>, "type not supported by the record layer (declare it with ORVANE_RECORD?)");
  }
}

template <auto Member>
void ReadMemberText(TextReader& r, void* record, const PathNode* path) {
  using Traits = MemberTraits<decltype(Member)>;
  ReadText(r, static_cast<typename Traits::Class*>(record)->*Member, path);
}

// ---------------------------------------------------------------------------------------------
// Writing

template <class T>
void WriteValue(const T& value, nlohmann::json& out);

template <Record T>
void WriteRecord(const T& value, nlohmann::json& out) {
  out = nlohmann::json::object();
  auto& obj = out.get_ref<nlohmann::json::object_t&>();
  for (const FieldMeta& field : RecordMetaOf<T>().Fields) {
    nlohmann::json& slot = obj[std::string(field.Name)];
    field.Write(&value, slot);
  }
}

template <class T>
void WriteValue(const T& value, nlohmann::json& out) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    out = value;
  } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    if (value)
      WriteValue(*value, out);
    else
      out = nullptr;
  } else if constexpr (Record<T>) {
    WriteRecord(value, out);
  } else if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    out = value;
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(DeclaredEnum<T>, "declare the enum with ORVANE_ENUM");
    const EnumEntry* entry = EnumMetaOf<T>().FindValue(EnumValue(value));
    if (entry)
      out = std::string(entry->Name);
    else
      out = EnumValue(value);
  } else if constexpr (IsVector<T>::value) {
    out = nlohmann::json::array();
    auto& arr = out.get_ref<nlohmann::json::array_t&>();
    arr.resize(value.size());
    size_t i = 0;
    for (const typename T::value_type& e : value) WriteValue(e, arr[i++]);
  } else if constexpr (IsStringMap<T>::value) {
    out = nlohmann::json::object();
    auto& obj = out.get_ref<nlohmann::json::object_t&>();
    for (const auto& [k, v] : value) WriteValue(v, obj[k]);
  } else {
    static_assert(kAlwaysFalse<T>, "type not supported by the record layer (declare it with ORVANE_RECORD?)");
  }
}

template <auto Member>
void WriteMember(const void* record, nlohmann::json& out) {
  using Traits = MemberTraits<decltype(Member)>;
  WriteValue(static_cast<const typename Traits::Class*>(record)->*Member, out);
}

// ---------------------------------------------------------------------------------------------
// Writing JSON text

// Appends compact JSON text. Strings are escaped as JSON needs; bytes that are no valid UTF-8
// become U+FFFD; a number that is not finite is written as null.
class TextWriter {
 public:
  std::string Out;
  void Put(char c) { Out += c; }
  void Null() { Out += "null"; }
  void Bool(bool b) { Out += b ? "true" : "false"; }
  void Signed(int64_t v);
  void Unsigned(uint64_t v);
  void Real(double v);
  void String(std::string_view s);
  void Raw(const nlohmann::json& j);
};

template <class T>
void WriteText(TextWriter& w, const T& value);

template <Record T>
void WriteRecordText(TextWriter& w, const T& value) {
  w.Put('{');
  bool first = true;
  for (const FieldMeta& field : RecordMetaOf<T>().Fields) {
    if (!first) w.Put(',');
    first = false;
    w.String(field.Name);
    w.Put(':');
    field.WriteText(w, &value);
  }
  w.Put('}');
}

template <class T>
void WriteText(TextWriter& w, const T& value) {
  if constexpr (std::is_same_v<T, nlohmann::json>) {
    w.Raw(value);
  } else if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
    if (value)
      WriteText(w, *value);
    else
      w.Null();
  } else if constexpr (Record<T>) {
    WriteRecordText(w, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.Signed(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Unsigned(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Real(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(value);
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(DeclaredEnum<T>, "declare the enum with ORVANE_ENUM");
    const EnumEntry* entry = EnumMetaOf<T>().FindValue(EnumValue(value));
    if (entry)
      w.String(entry->Name);
    else
      w.Signed(EnumValue(value));
  } else if constexpr (IsVector<T>::value) {
    w.Put('[');
    bool first = true;
    for (const typename T::value_type& e : value) {
      if (!first) w.Put(',');
      first = false;
      WriteText(w, e);
    }
    w.Put(']');
  } else if constexpr (IsStringMap<T>::value) {
    w.Put('{');
    bool first = true;
    for (const auto& [k, v] : value) {
      if (!first) w.Put(',');
      first = false;
      w.String(k);
      w.Put(':');
      WriteText(w, v);
    }
    w.Put('}');
  } else {
    static_assert(kAlwaysFalse<T>, "type not supported by the record layer (declare it with ORVANE_RECORD?)");
  }
}

template <auto Member>
void WriteMemberText(TextWriter& w, const void* record) {
  using Traits = MemberTraits<decltype(Member)>;
  WriteText(w, static_cast<const typename Traits::Class*>(record)->*Member);
}

template <auto Member>
FieldMeta MakeField(std::string_view name) {
  return FieldMeta{name, &ReadMember<Member>, &ReadMemberText<Member>, &WriteMember<Member>,
                   &WriteMemberText<Member>};
}

// Fails unless only white space follows the value just read.
void ExpectEnd(TextReader& r);

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Public API

// Reads a value (a record, a list, an enum...) from parsed JSON into out, replacing its content.
// Throws ReadError.
template <class T>
void Read(const nlohmann::json& j, T& out) {
  detail::ReadValue(j, out, nullptr);
}

// Reads a value from parsed JSON. Throws ReadError.
template <class T>
T Read(const nlohmann::json& j) {
  T out{};
  detail::ReadValue(j, out, nullptr);
  return out;
}

// Reads JSON text into out, replacing its content. A syntax error is a ReadError too.
template <class T>
void Parse(std::string_view jsonText, T& out) {
  detail::TextReader reader(jsonText);
  detail::ReadText(reader, out, nullptr);
  detail::ExpectEnd(reader);
}

// Reads JSON text, without building a JSON tree. A syntax error is a ReadError too.
template <class T>
T Parse(std::string_view jsonText) {
  T out{};
  Parse(jsonText, out);
  return out;
}

// Parses JSON text into a tree; a syntax error is a ReadError.
nlohmann::json ParseJson(std::string_view jsonText);

// Writes a value as JSON: records as objects keyed by field name, empty optionals as null.
template <class T>
nlohmann::json Write(const T& value) {
  nlohmann::json out;
  detail::WriteValue(value, out);
  return out;
}

// Writes a value as compact JSON text, record fields in declaration order. Does not throw on
// strings that are no valid UTF-8: such bytes become U+FFFD.
template <class T>
std::string Dump(const T& value) {
  detail::TextWriter writer;
  detail::WriteText(writer, value);
  return std::move(writer.Out);
}

// The member name of an ORVANE_ENUM value ("Progress"); empty for a value that is no member.
template <class E>
std::string_view EnumName(E value) {
  const detail::EnumEntry* entry = detail::EnumMetaOf<E>().FindValue(detail::EnumValue(value));
  return entry ? entry->Name : std::string_view{};
}

// The member whose name equals name without regard to case.
template <class E>
std::optional<E> EnumFromName(std::string_view name) {
  const detail::EnumEntry* entry = detail::EnumMetaOf<E>().FindName(name);
  if (!entry) return std::nullopt;
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(entry->Value));
}

// Every member of an ORVANE_ENUM type, in declaration order.
template <class E>
std::vector<E> EnumMembers() {
  std::vector<E> out;
  for (const detail::EnumEntry& e : detail::EnumMetaOf<E>().Entries)
    out.push_back(static_cast<E>(static_cast<std::underlying_type_t<E>>(e.Value)));
  return out;
}

// The description text of a member (ORVANE_ENUM_DESCRIPTIONS), or its name when it has none.
template <class E>
std::string_view EnumDescription(E value) {
  if constexpr (detail::DescribedEnum<E>) {
    for (const detail::DescriptionEntry& d : orvane_rec_enum_descriptions(static_cast<const E*>(nullptr)))
      if (d.Value == detail::EnumValue(value)) return d.Text;
  }
  return EnumName(value);
}

// The member whose description text (or, lacking one, name) equals text exactly.
template <class E>
std::optional<E> EnumFromDescription(std::string_view text) {
  for (const detail::EnumEntry& e : detail::EnumMetaOf<E>().Entries) {
    const E member = static_cast<E>(static_cast<std::underlying_type_t<E>>(e.Value));
    if (EnumDescription(member) == text) return member;
  }
  return std::nullopt;
}

}  // namespace rec

// ---------------------------------------------------------------------------------------------
// Declaration macros

// Declares the fields of a record type (up to 64); place it in the type's namespace after the
// struct. For a nested type give its qualified name: ORVANE_RECORD(Outer::Inner, A, B).
#define ORVANE_RECORD(Type, ...)                                                                 \
  [[maybe_unused]] inline const ::rec::detail::RecordMeta& orvane_rec_record_meta(const Type*) { \
    static const ::rec::detail::FieldMeta fields[] = {                                           \
        ORVANE_REC_FOR_EACH(ORVANE_REC_FIELD_, Type, __VA_ARGS__)};                              \
    static const ::rec::detail::RecordMeta meta(#Type, fields);                                  \
    return meta;                                                                                 \
  }
#define ORVANE_REC_FIELD_(Type, Field) ::rec::detail::MakeField<&Type::Field>(#Field),

// Declares the members of an enum (up to 64); place it in the enum's namespace (for an enum
// nested in a struct: at namespace scope with the qualified name, ORVANE_ENUM(Outer::Kind, A, B)).
#define ORVANE_ENUM(Type, ...)                                                               \
  [[maybe_unused]] inline const ::rec::detail::EnumMeta& orvane_rec_enum_meta(const Type*) { \
    static const ::rec::detail::EnumMeta meta(                                               \
        #Type, {ORVANE_REC_FOR_EACH(ORVANE_REC_ENUM_ENTRY_, Type, __VA_ARGS__)});            \
    return meta;                                                                             \
  }
#define ORVANE_REC_ENUM_ENTRY_(Type, Member) \
  ::rec::detail::EnumEntry{::rec::detail::EnumValue(Type::Member), #Member, {}},

// Gives members of an ORVANE_ENUM type description texts, next to its ORVANE_ENUM:
//   ORVANE_ENUM_DESCRIPTIONS(BonusManaText, (Start, "Start Bonus"), (Draw, "Draw Bonus"))
#define ORVANE_ENUM_DESCRIPTIONS(Type, ...)                                                              \
  [[maybe_unused]] inline std::span<const ::rec::detail::DescriptionEntry> orvane_rec_enum_descriptions( \
      const Type*) {                                                                                     \
    static const ::rec::detail::DescriptionEntry entries[] = {                                           \
        ORVANE_REC_FOR_EACH(ORVANE_REC_DESC_ENTRY_, Type, __VA_ARGS__)};                                 \
    return entries;                                                                                      \
  }
#define ORVANE_REC_DESC_FIRST_(a, b) a
#define ORVANE_REC_DESC_SECOND_(a, b) b
#define ORVANE_REC_DESC_ENTRY_(Type, Pair)                                                     \
  ::rec::detail::DescriptionEntry{::rec::detail::EnumValue(Type::ORVANE_REC_DESC_FIRST_ Pair), \
                                  ORVANE_REC_DESC_SECOND_ Pair},
