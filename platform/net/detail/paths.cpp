// Database paths, addresses and the folding of partial listener events.
#include "platform/net/detail/paths.hpp"

#include <stdexcept>

namespace net::detail {

namespace {

// Turns database paths, percent-encoded text and server addresses into the forms requests need,
// and folds partial listener events into a cached JSON value. SplitPath is the base of the path
// half: NormalisePath checks the keys it yields, EncodePath encodes them, and Fold walks down the
// value by them. ParseUrl takes an address apart and leaves the host and port to SplitHostPort.
// Fold relies on MakeObject to open lists up on the way down and on ListBack to close them again
// on the way out. No state is shared between calls.
constexpr std::size_t kMaxKeyBytes = 768;

// The length is counted in bytes, not characters, and a key of exactly 768 bytes still passes. The
// whole path comes along just for the error text.
void CheckKey(std::string_view key, std::string_view path) {
  if (key.size() > kMaxKeyBytes)
    throw std::invalid_argument("database path '" + std::string(path) + "': a key is longer than 768 bytes");
  // The loop below would refuse the dots as well; testing first gives this case its own message.
  if (key == "..") throw std::invalid_argument("database path '" + std::string(path) + "': '..' is not a key");
  // Read as unsigned, the bytes of UTF-8 text are 0x80 and up and pass. As signed chars they would
  // be negative and fall under the 0x20 test.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f || c == '.' || c == '$' || c == '#' || c == '[' || c == ']')
      throw std::invalid_argument("database path '" + std::string(path) +
                                  "': keys may not hold . $ # [ ] or control characters");
  }
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '~';
}

}  // namespace

std::string NormalisePath(std::string_view path) {
  std::string out;
  // SplitPath yields no empty keys, so doubled, leading and trailing slashes vanish here and the
  // root comes out as "".
  for (const std::string& key : SplitPath(path)) {
    CheckKey(key, path);
    if (!out.empty()) out.push_back('/');
    out += key;
  }
  return out;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> keys;
  std::size_t i = 0;
  while (i <= path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    // An empty stretch between slashes adds no key: "/a//b/" gives "a" and "b", and both "" and
    // "/" give an empty list.
    if (end > i) keys.emplace_back(path.substr(i, end - i));
    if (slash == std::string_view::npos) break;
    i = slash + 1;
  }
  return keys;
}

// Works byte by byte, so a two-byte UTF-8 character becomes two escapes. A '/' is escaped too, as
// %2F, which is why EncodePath has to split the path before it encodes.
std::string EncodeComponent(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 within 0..15; a negative char would index outside the digit
  // table.
  for (unsigned char c : text) {
    if (IsUnreserved(c) || c == '.') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Each key gets a leading slash: "a b/c" becomes "/a%20b/c", while the root becomes "" and not
// "/".
std::string EncodePath(std::string_view path) {
  std::string out;
  for (const std::string& key : SplitPath(path)) {
    out.push_back('/');
    out += EncodeComponent(key);
  }
  return out;
}

// The returned Host is a view into authority, so the text behind it must outlive the result. The
// arguments what and text serve the error message alone.
HostPort SplitHostPort(std::string_view authority, std::string_view what, std::string_view text) {
  const auto fail = [&](const char* problem) {
    throw std::invalid_argument(std::string(what) + " '" + std::string(text) + "'" + problem);
  };
  HostPort out{authority, std::nullopt};
  // A port follows the last colon, unless the colon belongs to a bracketed IPv6 address.
  const auto colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  // In "[::1]:9000" the last colon comes after the bracket and starts a port; in "[::1]" it comes
  // before the bracket and belongs to the address.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    out.Host = authority.substr(0, colon);
    const std::string_view digits = authority.substr(colon + 1);
    unsigned long port = 0;
    // Five digits at most keep the sum below 100000, so it can't overflow before the range check.
    // fail throws, so nothing after it runs.
    if (digits.empty() || digits.size() > 5) fail(": bad port");
    for (char c : digits) {
      if (c < '0' || c > '9') fail(": bad port");
      port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (port == 0 || port > 65535) fail(": bad port");
    out.Port = static_cast<std::uint16_t>(port);
  }
  std::string_view& host = out.Host;
  // Brackets go after the port has been cut off, so "[::1]:9000" ends as host "::1" and port 9000.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) fail(" has no host");
  return out;
}

Url ParseUrl(std::string_view text) {
  Url u;
  const auto sep = text.find("://");
  if (sep == std::string_view::npos) throw std::invalid_argument("address '" + std::string(text) + "' has no scheme");
  u.Scheme = std::string(text.substr(0, sep));
  if (u.Scheme != "http" && u.Scheme != "https")
    throw std::invalid_argument("address '" + std::string(text) + "': the scheme must be http or https");
  std::string_view rest = text.substr(sep + 3);
  std::string_view query;
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  std::string_view authority = rest;
  u.Path = "/";
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    u.Path = std::string(rest.substr(slash));
  }
  const auto [host, port] = SplitHostPort(authority, "address", text);
  u.Port = port.value_or(u.Scheme == "https" ? 443 : 80);
  u.ExplicitPort = port.has_value();
  // Colons are allowed because an IPv6 host arrives here without its brackets. An '@' is not, so
  // an address with a user name in front of the host is refused.
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == ':' || c == '_';
    if (!ok) throw std::invalid_argument("address '" + std::string(text) + "': bad host");
  }
  u.Host = std::string(host);
  for (std::string_view q = query; !q.empty();) {
    const auto amp = q.find('&');
    const std::string_view pair = q.substr(0, amp);
    // The value is kept as written, with no percent-decoding, and the last ns= wins if there are
    // several.
    if (pair.substr(0, 3) == "ns=") u.Namespace = std::string(pair.substr(3));
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return u;
}

namespace {

// An object keyed exactly "0".."n-1" becomes an array, as the server hands such nodes out.
void ListBack(nlohmann::json& node) {
  if (!node.is_object() || node.empty()) return;
  // The n keys are distinct, so finding "0" to "n-1" among them proves there are no others.
  // {"0":a,"1":b} becomes [a,b]; {"0":a,"2":b} stays an object because "1" is missing.
  for (std::size_t i = 0; i < node.size(); ++i) {
    if (!node.contains(std::to_string(i))) return;
  }
  nlohmann::json list = nlohmann::json::array();
  // Entries are fetched by number because the object's own order is by text, where "10" comes
  // before "2".
  for (std::size_t i = 0; i < node.size(); ++i) list.push_back(std::move(node[std::to_string(i)]));
  node = std::move(list);
}

// An array becomes an object keyed by the indexes; anything else that is no object becomes {}.
void MakeObject(nlohmann::json& node) {
  if (node.is_object()) return;
  nlohmann::json asObject = nlohmann::json::object();
  if (node.is_array()) {
    for (std::size_t i = 0; i < node.size(); ++i) asObject[std::to_string(i)] = std::move(node[i]);
  }
  node = std::move(asObject);
}

}  // namespace

// Works in three steps: walk down to the named node, write the data there, then prune and restore
// lists back up the chain. An empty path means whole itself.
void Fold(nlohmann::json& whole, std::string_view path, const nlohmann::json& data, bool merge) {
  const std::vector<std::string> keys = SplitPath(path);
  // The node the event names, created on the way down as objects where needed.
  nlohmann::json* at = &whole;
  std::vector<nlohmann::json*> chain;
  for (const std::string& key : keys) {
    // chain[i] is the node that holds keys[i]; the pruning below depends on this pairing.
    chain.push_back(at);
    MakeObject(*at);  // lists arrive as arrays; a deeper event addresses an entry by its index
    at = &(*at)[key];
  }
  if (merge && data.is_object()) {
    MakeObject(*at);
    for (const auto& [k, v] : data.items()) {
      // In a patch, null deletes the child; children the patch does not name are left alone.
      if (v.is_null()) {
        at->erase(k);
      } else {
        (*at)[k] = v;
      }
    }
    ListBack(*at);
  } else {
    *at = data;
  }
  // Empty objects left behind are absent nodes, as the server would read them.
  std::size_t live = chain.size();  // chain entries still in the tree
  // Climbs from the deepest key while the child is null or {}. Putting null at "a/b" in
  // {"a":{"b":1}} removes b, then the emptied a, and whole ends as null.
  for (std::size_t i = keys.size(); i-- > 0;) {
    nlohmann::json* parent = chain[i];
    nlohmann::json& child = (*parent)[keys[i]];
    if (!child.is_null() && !(child.is_object() && child.empty())) break;
    parent->erase(keys[i]);
    // Erasing keys[i] destroys the node chain[i + 1] pointed to, so from here on only the entries
    // up to i may be used.
    live = i + 1;
    if (!parent->empty()) break;
  }
  if (whole.is_object() && whole.empty()) whole = nullptr;
  // Lists are restored after pruning, which needs string keys, and from the deepest up: turning a
  // parent into an array moves its children and would leave deeper chain pointers dangling.
  for (std::size_t i = live; i-- > 0;) ListBack(*chain[i]);
}

}  // namespace net::detail
