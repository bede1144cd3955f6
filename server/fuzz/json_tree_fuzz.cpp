// The JSON tree and path parser: the first line is a path, the rest a JSON body. What the tree accepts
// must convert to the client form and back unchanged, and be found again where it was put.
#include "server/core/json_tree.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nlohmann::json;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view pathText = input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  srv::Path path;
  try {
    path = srv::ParseUrlPath(pathText);
    if (srv::ParsePath(srv::JoinPath(path)) != path) std::abort();  // a checked path reads back as itself
  } catch (const srv::TreeError&) {
    try {
      path = srv::ParsePath(pathText);
    } catch (const srv::TreeError&) {
      path.clear();
    }
  }
  json stored;
  try {
    const json value = srv::ParseJsonBody(body, srv::kMaxDepth + 1);
    stored = srv::ToStored(value, path.size());
  } catch (const srv::TreeError&) {
    return 0;
  }
  const json client = srv::ToClient(stored);
  if (srv::ToStored(client, path.size()) != stored) std::abort();
  json tree = json::object();
  srv::ApplyNode(tree, path, 0, stored);
  const json* found = srv::FindNode(tree, path);
  if (stored.is_null() ? found != nullptr : (!found || *found != stored)) std::abort();
  srv::ApplyNode(tree, path, 0, nullptr);
  if (srv::FindNode(tree, path) != nullptr) std::abort();
  return 0;
}
