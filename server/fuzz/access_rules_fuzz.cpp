// The access rules: a client's write to the connection-check database (first byte: who writes; first
// line: the path; the rest: the JSON body). Whatever is accepted, the list must stay one a reader can
// trust: the same two entries in order, each with its own user id and each field spelled once, a
// boolean isAlive and a known status key.
#include "server/fuzz/fuzz_world.hpp"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Aborts unless `list` is a list a reader can trust.
void CheckList(const nlohmann::json& list) {
  if (!list.is_array() || list.size() != 2) std::abort();
  const char* users[] = {fuzz::kPlayerA, fuzz::kPlayerB};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& entry = list[i];
    if (!entry.is_object()) std::abort();
    int userIds = 0;
    for (const auto& [key, value] : entry.items()) {
      if (SameNoCase(key, "userId")) {
        ++userIds;
        if (value != users[i]) std::abort();
      } else if (SameNoCase(key, "isAlive")) {
        if (!value.is_boolean()) std::abort();
        for (const auto& [other, ignored] : entry.items())
          if (other != key && SameNoCase(other, "isAlive")) std::abort();
      } else if (SameNoCase(key, "StatusMessageKey")) {
        if (value != "" && value != "matchSpeechCheckingCards" && value != "matchSpeechCheckingSpells") std::abort();
        for (const auto& [other, ignored] : entry.items())
          if (other != key && SameNoCase(other, "StatusMessageKey")) std::abort();
      } else {
        std::abort();
      }
    }
    if (userIds != 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using nlohmann::json;
  static fuzz::World& world = *new fuzz::World();
  if (size == 0) return 0;
  const char* writers[] = {fuzz::kPlayerA, fuzz::kPlayerB, fuzz::kOutsider, ""};
  const std::string uid = writers[data[0] % 4];
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto newline = input.find('\n');
  const std::string_view pathText = input.substr(0, newline);
  const std::string_view body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  srv::DatabaseImpl& db = world.Dbs.Get("connection-check").Impl();
  try {
    const srv::Path path = srv::ParseUrlPath(pathText);
    try {
      world.Rules.CheckRead("connection-check", path, uid);
    } catch (const srv::AccessDenied&) {
    }
    const json value = body.empty() ? json() : srv::ParseJsonBody(body, srv::kMaxDepth + 1);
    world.Rules.Write("connection-check", path, value, uid);
    if (uid != fuzz::kPlayerA && uid != fuzz::kPlayerB) std::abort();  // only the players may write
  } catch (const srv::AccessDenied&) {
  } catch (const srv::TreeError&) {
  }
  const json now = db.Read(srv::Path{"m1"});
  CheckList(now);
  if (db.Read(srv::Path{}).size() != 1) std::abort();  // no other match's list appeared
  if (now != fuzz::StartList()) db.Write(srv::Path{"m1"}, fuzz::StartList());
  return 0;
}
