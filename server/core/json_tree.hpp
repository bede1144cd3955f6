// Paths and the stored form of the realtime JSON tree: validation, list conversion, replace with pruning.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace srv {

// A node path as its keys, root first; empty for the root.
using Path = std::vector<std::string>;

// Hard limits of the tree.
inline constexpr std::size_t kMaxDepth = 32;       // keys from the root to the deepest leaf
inline constexpr std::size_t kMaxKeyBytes = 768;   // bytes of one key (UTF-8)

// Thrown for a path or a value that the tree does not accept; the message says why.
struct TreeError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Checks one key; throws TreeError naming the problem.
void CheckKey(std::string_view key);

// Parses "a/b/c" (leading, trailing and doubled slashes ignored) and checks every key.
Path ParsePath(std::string_view text);

// Parses the path of a URL ("/a/b%20c"): splits on '/', percent-decodes each key, then checks it.
Path ParseUrlPath(std::string_view raw);

// "a/b/c"; "" for the root.
std::string JoinPath(const Path& path);

// The stored form of `value` for a node at depth `depth`: arrays become objects keyed "0", "1", ...,
// null members are dropped and an object left empty is null. Throws TreeError on an invalid key,
// a non-finite number, binary data or a value that would reach deeper than kMaxDepth.
nlohmann::json ToStored(const nlohmann::json& value, std::size_t depth);
// The same, converting `value` in place where it can (texts and objects are moved, not copied).
nlohmann::json ToStored(nlohmann::json&& value, std::size_t depth);

// The client form of a stored value: every object whose keys are exactly "0".."n-1" becomes an array.
nlohmann::json ToClient(const nlohmann::json& stored);

// The node at `path[from..]` below `node`, or nullptr when absent.
const nlohmann::json* FindNode(const nlohmann::json& node, const Path& path, std::size_t from = 0);

// Sets the node at `path[from..]` below `node` to the stored value `value` (null deletes), creating
// parent objects (a scalar parent is replaced) and removing parents that become empty.
void ApplyNode(nlohmann::json& node, const Path& path, std::size_t from, nlohmann::json value);

// Parses a request body as JSON, refusing nesting deeper than `maxDepth` (so no later walk can
// overflow the stack). Throws TreeError with a readable message.
nlohmann::json ParseJsonBody(std::string_view text, std::size_t maxDepth);

}  // namespace srv
