// What the server harnesses share: a store in a temporary file and the server's request context, with two players
// of an online match "m1" and its connection-check list, on a fixed clock so that their id tokens are
// the same in every run (an input may name them as "TOKEN_A" and "TOKEN_B").
#pragma once

#include "server/core/access_rules.hpp"
#include "server/core/auth.hpp"
#include "server/core/context.hpp"
#include "server/core/database.hpp"
#include "server/core/log.hpp"
#include "server/core/storage.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace fuzz {

inline const char* kPlayerA = "playerAAAAAAAAAAAAAAAAAAAAAA";
inline const char* kPlayerB = "playerBBBBBBBBBBBBBBBBBBBBBB";
inline const char* kOutsider = "outsiderCCCCCCCCCCCCCCCCCCCC";

// The liveness list the server creates for m1.
inline nlohmann::json StartList() {
  return nlohmann::json::array({{{"userId", kPlayerA}, {"isAlive", false}, {"StatusMessageKey", ""}},
                                {{"userId", kPlayerB}, {"isAlive", false}, {"StatusMessageKey", ""}}});
}

struct World {
  World() {
    srv::Log().set_level(spdlog::level::off);
    const srv::Clock now = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000)); };
    for (const char* uid : {kPlayerA, kPlayerB, kOutsider}) Store.InsertUser(uid, 0, std::string("refresh-") + uid);
    Authority = std::make_unique<srv::Auth>(Store, "a fixed secret for fuzzing only", "orvane", std::chrono::seconds(3600), now);
    Dbs.Get("matches").Write("m1", {{"Id", "m1"}, {"Users", {{{"Id", kPlayerA}}, {{"Id", kPlayerB}}}}});
    Dbs.Get("connection-check").Write("m1", StartList());
    Dbs.Get("ranking").Write("", nlohmann::json::array({{{"Id", kPlayerA}, {"Rating", 1500}}}));
    Options.MaxBodyBytes = 64 << 10;
    Ctx = std::make_unique<srv::Context>(Options, Io, Pool, Dbs, Registry, *Authority, Rules, now, "{}");
    TokenA = Authority->IssueIdToken(kPlayerA);
    TokenB = Authority->IssueIdToken(kPlayerB);
    TokenOutsider = Authority->IssueIdToken(kOutsider);
  }

  // The store keeps a second, read-only connection, which cannot see an in-memory database: a
  // file of the process's own in the temporary folder, removed when the world goes.
  struct StoreFile {
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 ("orvane-fuzz-" + std::to_string(::getpid()) + ".sqlite");
    StoreFile() { Remove(); }
    ~StoreFile() { Remove(); }
    void Remove() const {
      std::error_code ec;
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(Path.string() + suffix, ec);
    }
  } File;
  srv::Storage Store{File.Path, false};
  srv::Databases Dbs{Store, [](srv::DatabaseImpl& db) { srv::AccessRules::Prepare(db); }};
  srv::AccessRules Rules{Dbs};
  srv::Functions Registry;
  std::unique_ptr<srv::Auth> Authority;
  srv::ServerOptions Options;
  boost::asio::io_context Io;
  boost::asio::thread_pool Pool{1};
  std::unique_ptr<srv::Context> Ctx;
  std::string TokenA, TokenB, TokenOutsider;
};

// Replaces every "TOKEN_A", "TOKEN_B" and "TOKEN_C" in `text` with the players' and the outsider's tokens.
inline std::string WithTokens(std::string text, const World& w) {
  const std::pair<const char*, const std::string*> names[] = {{"TOKEN_A", &w.TokenA}, {"TOKEN_B", &w.TokenB},
                                                              {"TOKEN_C", &w.TokenOutsider}};
  for (const auto& [name, token] : names)
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + token->size()))
      text.replace(at, 7, *token);
  return text;
}

}  // namespace fuzz
