// A real server with the game service for the game tests, and a scripted client that calls the
// functions and reads the nodes over HTTP like the phone client does.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/game/install.hpp"
#include "tests/server/core/support/test_server.hpp"

namespace gametest {

using nlohmann::json;

// Settings that make the service fast and repeatable: the computer acts at once, the next game is
// dealt at once, fixed seeds, and time limits checked only when the test calls Tick().
inline json TestConfig(json overrides = json::object()) {
  json config = {{"ComputerPace", 0}, {"NextGameDelaySeconds", 0}, {"SweepIntervalMs", 0}, {"Seed", 7}};
  for (auto& [key, value] : overrides.items()) config[key] = value;
  return config;
}

class GameServer {
 public:
  explicit GameServer(json config = TestConfig())
      : Server([this, config](srv::ServerOptions& o) {
          o.GameConfig = config;
          o.Install = [this](srv::Services& s) { Service = game::Install(s); };
        }) {}

  // The game service of the running server (replaced by Restart).
  std::shared_ptr<game::Service> Service;
  srvtest::TestServer Server;
};

// The answer of one function call.
struct Answer {
  int Http = 0;
  json Result;          // the "result" of a success
  std::string Status;   // the error status of a failure ("FAILED_PRECONDITION"...)
  std::string Message;  // the error message
  bool Ok() const { return Http == 200; }
};

// One signed-in player.
class Client {
 public:
  explicit Client(srvtest::TestServer& server) : _server(server), Tokens(server.SignUp()) {}

  const std::string& Id() const { return Tokens.Uid; }

  Answer Call(const std::string& name, const json& data = json::object()) {
    srvtest::HttpClient http(_server.Port());
    const srvtest::HttpResult res = http.Call(name, data, Tokens.IdToken);
    Answer a;
    a.Http = res.Status;
    const json body = json::parse(res.Body, nullptr, false);
    if (res.Status == 200) {
      a.Result = body.value("result", json());
    } else if (body.is_object() && body.contains("error") && body["error"].is_object()) {
      a.Status = body["error"].value("status", "");
      a.Message = body["error"].value("message", "");
    }
    return a;
  }

  // The value of a node as this player may read it (null when absent or not readable).
  json Get(const std::string& db, const std::string& path) {
    srvtest::HttpClient http(_server.Port());
    const srvtest::HttpResult res = http.Get(db, path, Tokens.IdToken);
    return res.Status == 200 ? json::parse(res.Body) : json();
  }
  int GetStatus(const std::string& db, const std::string& path) {
    srvtest::HttpClient http(_server.Port());
    return http.Get(db, path, Tokens.IdToken).Status;
  }
  int Put(const std::string& db, const std::string& path, const json& value) {
    srvtest::HttpClient http(_server.Port());
    return http.Put(db, path, value, Tokens.IdToken).Status;
  }
  std::unique_ptr<srvtest::EventStreamClient> Listen(const std::string& db, const std::string& path) {
    return std::make_unique<srvtest::EventStreamClient>(_server.Port(), db, path, Tokens.IdToken);
  }

  // A game function on a match.
  Answer Act(const std::string& name, const std::string& type, const std::string& path,
             json extra = json::object()) {
    json data = {{"matchType", type}, {"matchPath", path}};
    for (auto& [k, v] : extra.items()) data[k] = v;
    return Call(name, data);
  }

 private:
  srvtest::TestServer& _server;

 public:
  srvtest::Tokens Tokens;
};

// Helpers on snapshots.
inline const json& HandOf(const json& match, const std::string& uid) {
  for (const json& h : match["Game"]["Statuses"])
    if (h["UserId"] == uid) return h;
  throw std::runtime_error("no hand for " + uid);
}
inline const json& StatusOf(const json& match, const std::string& uid) {
  for (const json& s : match["Statuses"])
    if (s["UserId"] == uid) return s;
  throw std::runtime_error("no status for " + uid);
}
inline int SumOf(const json& hand) {
  int sum = 0;
  for (const json& c : hand["NumberCards"]) sum += c["Number"].get<int>();
  return sum;
}
inline bool MatchOver(const json& match) {
  if (match.contains("RetiredUserId")) return true;
  for (const json& s : match["Statuses"])
    if (s["CurrentHealth"].get<int>() < 1) return true;
  return false;
}

// Queues two players for an online match and returns the match path written into their queue
// entries; with `join` both players join, which starts the match.
inline std::string PairUp(Client& a, Client& b, bool join = true) {
  for (Client* c : {&a, &b}) {
    const Answer r = c->Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}});
    if (!r.Ok()) throw std::runtime_error("match making failed: " + r.Message);
  }
  const json entry = a.Get("match-queues", a.Id());
  if (!entry.is_object() || !entry.contains("matchPath")) throw std::runtime_error("no match found");
  const std::string path = entry["matchPath"];
  if (join)
    for (Client* c : {&a, &b}) {
      const Answer r = c->Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}});
      if (!r.Ok()) throw std::runtime_error("join failed: " + r.Message);
    }
  return path;
}

}  // namespace gametest
