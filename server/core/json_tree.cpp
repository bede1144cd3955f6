// Paths and the stored form of the realtime JSON tree.
#include "server/core/json_tree.hpp"

#include <charconv>
#include <cmath>

namespace srv {
namespace {

using nlohmann::json;

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      // A stray continuation byte (0x80 to 0xBF) or a lead of 0xF8 and above cannot start a
      // sequence.
      return false;
    }
    // A sequence cut off by the end of the text is rejected here, which also keeps the reads of
    // s[i + k] in bounds.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Each length has a smallest code point it may carry. The bytes C0 80 decode to 0 with n == 1,
    // which is below 0x80 and so an overlong form.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The index that `key` spells in canonical decimal ("0", "1", ... no leading zeros), or -1.
long ListIndex(const std::string& key) {
  // Nine digits at most keeps the value under 1,000,000,000, so it cannot overflow even a 32-bit
  // long.
  if (key.empty() || key.size() > 9 || (key.size() > 1 && key[0] == '0')) return -1;
  long v = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

void CheckKey(std::string_view key) {
  if (key.empty()) throw TreeError("a key may not be empty");
  if (key == "..") throw TreeError("the path segment \"..\" is not allowed");
  // The limit counts bytes, not characters, so non-ASCII keys reach it with fewer letters.
  if (key.size() > kMaxKeyBytes) throw TreeError("a key is longer than 768 bytes");
  for (char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) throw TreeError("a key may not contain control characters");
    switch (ch) {
      case '.': case '$': case '#': case '[': case ']': case '/':
        throw TreeError("a key may not contain . $ # [ ] or /");
      default: break;
    }
  }
  if (!IsUtf8(key)) throw TreeError("a key is not valid UTF-8");
}

// Empty segments are skipped, so "/a//b/" gives {a, b}, and both "" and "/" give the empty path,
// which stands for the root.
Path ParsePath(std::string_view text) {
  Path path;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) {
      std::string_view key = text.substr(start, end - start);
      CheckKey(key);
      path.emplace_back(key);
      if (path.size() > kMaxDepth) throw TreeError("the path is deeper than 32 keys");
    }
    // When no slash is left, end is text.size(), so start moves one past it and the loop ends.
    start = end + 1;
  }
  return path;
}

// Splits on '/' before decoding, so an escaped slash (%2F) lands inside a key and CheckKey refuses
// it instead of it becoming a separator. A '+' is kept as it is.
Path ParseUrlPath(std::string_view raw) {
  Path path;
  std::size_t start = 0;
  while (start <= raw.size()) {
    std::size_t end = raw.find('/', start);
    if (end == std::string_view::npos) end = raw.size();
    if (end > start) {
      std::string key;
      for (std::size_t i = start; i < end; ++i) {
        if (raw[i] == '%') {
          // Both hex digits must lie within the same segment: in "a%4" the escape starts at 1, and
          // 1 + 2 reaches end.
          if (i + 2 >= end) throw TreeError("the path has a broken percent escape");
          const int hi = HexValue(raw[i + 1]), lo = HexValue(raw[i + 2]);
          if (hi < 0 || lo < 0) throw TreeError("the path has a broken percent escape");
          key.push_back(static_cast<char>(hi * 16 + lo));
          i += 2;
        } else {
          key.push_back(raw[i]);
        }
      }
      // The check runs on the decoded bytes, so escaped control characters are caught and a
      // character spread over several escapes is validated as a whole.
      CheckKey(key);
      path.push_back(std::move(key));
      if (path.size() > kMaxDepth) throw TreeError("the path is deeper than 32 keys");
    }
    start = end + 1;
  }
  return path;
}

std::string JoinPath(const Path& path) {
  std::string out;
  for (const auto& key : path) {
    // An empty out marks the first key, which works because parsed keys are not empty. The root
    // path gives "".
    if (!out.empty()) out.push_back('/');
    out += key;
  }
  return out;
}

// Arrays become objects keyed by decimal index, and nulls and empty containers vanish: [null, "a",
// {}] is stored as {"1": "a"}. The depth argument is the number of keys already above this value.
json ToStored(const json& value, std::size_t depth) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return nullptr;
    case json::value_t::string:
      if (!IsUtf8(value.get_ref<const std::string&>())) throw TreeError("a text is not valid UTF-8");
      return value;
    case json::value_t::boolean:
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return value;
    case json::value_t::number_float:
      if (!std::isfinite(value.get<double>())) throw TreeError("a number is not finite");
      return value;
    case json::value_t::binary:
      throw TreeError("binary values are not supported");
    case json::value_t::array: {
      json out = json::object();
      for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i].is_null()) continue;
        if (depth + 1 > kMaxDepth) throw TreeError("the value reaches deeper than 32 keys");
        json child = ToStored(value[i], depth + 1);
        if (!child.is_null()) out[std::to_string(i)] = std::move(child);
      }
      // Becoming null when nothing is left lets the parent drop this value too, so {"a": {"b":
      // null}} collapses to null as a whole.
      return out.empty() ? json(nullptr) : out;
    }
    case json::value_t::object: {
      json out = json::object();
      for (const auto& [key, child] : value.items()) {
        // The key is checked before the null test, so a bad key is an error even when its value
        // would be dropped.
        CheckKey(key);
        if (child.is_null()) continue;
        if (depth + 1 > kMaxDepth) throw TreeError("the value reaches deeper than 32 keys");
        json stored = ToStored(child, depth + 1);
        if (!stored.is_null()) out[key] = std::move(stored);
      }
      return out.empty() ? json(nullptr) : out;
    }
  }
  return nullptr;
}

// Gives the same result as the const overload but reuses the strings and objects of the input. An
// error partway leaves the input partly converted, so callers should not use it afterwards.
json ToStored(json&& value, std::size_t depth) {
  if (value.is_string()) {
    if (!IsUtf8(value.get_ref<const std::string&>())) throw TreeError("a text is not valid UTF-8");
    return std::move(value);
  }
  if (value.is_array()) {
    json out = json::object();
    auto& items = value.get_ref<json::array_t&>();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].is_null()) continue;
      if (depth + 1 > kMaxDepth) throw TreeError("the value reaches deeper than 32 keys");
      json child = ToStored(std::move(items[i]), depth + 1);
      if (!child.is_null()) out[std::to_string(i)] = std::move(child);
    }
    return out.empty() ? json(nullptr) : out;
  }
  if (!value.is_object()) return ToStored(static_cast<const json&>(value), depth);
  auto& members = value.get_ref<json::object_t&>();
  for (auto it = members.begin(); it != members.end();) {
    CheckKey(it->first);
    if (!it->second.is_null()) {
      if (depth + 1 > kMaxDepth) throw TreeError("the value reaches deeper than 32 keys");
      it->second = ToStored(std::move(it->second), depth + 1);
    }
    // Erasing returns the next member, so the loop must not advance again in that case.
    it = it->second.is_null() ? members.erase(it) : std::next(it);
  }
  return members.empty() ? json(nullptr) : std::move(value);
}

// Turns an object back into an array when its keys are exactly 0 to n-1. Keys are unique, so n
// canonical indexes all below n must fill every slot. {"0": x, "2": y} has n = 2 and index 2, so
// it stays an object.
json ToClient(const json& stored) {
  if (!stored.is_object()) return stored;
  bool isList = !stored.empty();
  const auto n = static_cast<long>(stored.size());
  for (const auto& [key, child] : stored.items()) {
    const long index = ListIndex(key);
    if (index < 0 || index >= n) {
      isList = false;
      break;
    }
  }
  if (isList) {
    json out = json::array();
    // Sizing the array first allows writes by index, which is needed because keys iterate in text
    // order, with "10" before "2".
    out.get_ref<json::array_t&>().resize(stored.size());
    for (const auto& [key, child] : stored.items()) out[static_cast<std::size_t>(ListIndex(key))] = ToClient(child);
    return out;
  }
  json out = json::object();
  for (const auto& [key, child] : stored.items()) out[key] = ToClient(child);
  return out;
}

// The result points into the given tree, so it is valid only until that node is changed or
// removed. Keys before `from` are taken as already walked.
const json* FindNode(const json& node, const Path& path, std::size_t from) {
  const json* at = &node;
  for (std::size_t i = from; i < path.size(); ++i) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(path[i]);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at->is_null() ? nullptr : at;
}

// Writes the value at the path, or deletes what is there when the value is null. The value is
// stored as given, so it should have gone through ToStored first.
void ApplyNode(json& node, const Path& path, std::size_t from, json value) {
  if (from == path.size()) {
    node = std::move(value);
    return;
  }
  if (!node.is_object()) {
    // Deleting below a scalar or a missing node changes nothing, while a real write replaces the
    // scalar with an object.
    if (value.is_null()) return;
    node = json::object();
  }
  auto it = node.find(path[from]);
  if (it == node.end()) {
    if (value.is_null()) return;
    // The null placeholder is filled by the recursive call below, which turns it into an object or
    // the final value.
    it = node.emplace(path[from], nullptr).first;
  }
  ApplyNode(*it, path, from + 1, std::move(value));
  // Parents emptied by a delete are removed as the recursion unwinds: deleting a/b from {"a":
  // {"b": 1}} removes "a" as well. The topmost node is left as an empty object.
  if (it->is_null() || (it->is_object() && it->empty())) node.erase(it);
}

json ParseJsonBody(std::string_view text, std::size_t maxDepth) {
  bool tooDeep = false;
  json::parser_callback_t limit = [&](int depth, json::parse_event_t event, json&) {
    // The outermost container starts at depth 0, so with maxDepth 2 the text [[1]] passes and the
    // third bracket of [[[1]]] fails. Throwing here stops the parse before the deeper levels are
    // built.
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        static_cast<std::size_t>(depth) >= maxDepth) {
      tooDeep = true;
      throw TreeError("the JSON is nested too deeply");
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), limit);
  } catch (const TreeError&) {
    throw;
  } catch (const json::exception&) {
    if (tooDeep) throw TreeError("the JSON is nested too deeply");
    throw TreeError("the body is not valid JSON");
  }
}

}  // namespace srv
