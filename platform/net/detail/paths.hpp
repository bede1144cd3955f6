// Internal: database paths (validation, normalising, percent-encoding), addresses of databases,
// and folding a deeper put or patch back into a node's whole value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace net::detail {

// "a/b/c" from "/a//b/c/" ("" for the root). Throws std::invalid_argument for a key that is
// empty after trimming is not, holds . $ # [ ] or control characters, or is longer than 768 bytes.
std::string NormalisePath(std::string_view path);
// The keys of a normalised path.
std::vector<std::string> SplitPath(std::string_view path);
// Percent-encodes a path for a URL target (each key encoded, '/' kept).
std::string EncodePath(std::string_view path);
// Percent-encodes a form or query value.
std::string EncodeComponent(std::string_view text);

// The host of an address's "host[:port]" part, without the brackets of an IPv6 host, and the
// port when one is given.
struct HostPort {
  std::string_view Host;
  std::optional<std::uint16_t> Port;
};
// Throws std::invalid_argument "<what> '<text>': bad port" or "<what> '<text>' has no host".
HostPort SplitHostPort(std::string_view authority, std::string_view what, std::string_view text);

// A parsed http(s) address: "https://orvane-matches.example/?ns=x".
struct Url {
  std::string Scheme;
  std::string Host;
  std::uint16_t Port = 0;  // the scheme's when the address gives none
  bool ExplicitPort = false;
  std::string Path;        // "/" at least
  std::string Namespace;   // the ?ns= value, empty when absent
};
// Throws std::invalid_argument naming what is wrong.
Url ParseUrl(std::string_view text);

// Applies a listener's put (replace) or patch (merge the children) at path below the node.
void Fold(nlohmann::json& whole, std::string_view path, const nlohmann::json& data, bool merge);

}  // namespace net::detail
