// The game service's own records (users and running matches) and the helpers its parts share:
// argument reading, refusals and the conversions between the rules' codes and function statuses.
#pragma once

#include <array>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/game/service.hpp"
#include "server/rules/rng.hpp"
#include "server/rules/types.hpp"

namespace game {

// One user, as stored in "users/<uid>".
struct Service::User {
  std::string Id;
  std::string Name;
  int Rating = 1500;
  int Gold = 0;
  bool DidTutorial = false;
  std::string AvatarImageName = "0";
  std::string CharacterId;           // the character of the latest match making
  std::vector<std::string> Cleared;  // the solo difficulties beaten
};

// One running match.
struct Service::Run {
  std::mutex Mutex;  // guards everything below except the liveness fields
  std::string Type;  // "matches" or "single-matches"
  std::string Id;    // the match node's key
  std::string Key;   // Type + "/" + Id
  rules::MatchState State;
  rules::SnapshotInfo Info;
  bool Online = true;
  bool Started = false;  // both players have joined (solo matches start at once)
  bool Over = false;     // finished or abandoned; nothing more happens
  rules::Millis CreatedAt = 0;
  rules::Millis JoinDeadline = 0;
  rules::Millis NextGameAt = 0;  // when the next game is dealt (0: none pending)
  rules::Millis ComputerAt = 0;  // when the computer acts next (0: not its turn)
  int Computer = -1;             // the computer's player index in a solo match
  rules::Strategy Play = rules::Strategy::Novice;
  std::string DifficultyId;
  rules::Rng Ai;

  // Liveness of an online match, from the connection-check node (guarded by LiveMutex alone).
  std::mutex LiveMutex;
  std::array<std::optional<rules::Millis>, 2> NotAliveSince;
  std::optional<size_t> WatchId;

  int IndexOf(const std::string& uid) const {
    for (int i = 0; i < 2; ++i)
      if (Info.Users[i].Id == uid) return i;
    return -1;
  }
};

namespace detail {

// The refusals of the functions. A reason (a key of server/rules/reasons.hpp) goes to the caller as
// the error's details, {"reason": KEY}; parameter errors carry none.
inline nlohmann::json ReasonDetails(const char* reason) {
  return reason && *reason ? nlohmann::json{{"reason", reason}} : nlohmann::json();
}
[[noreturn]] inline void Invalid(const std::string& msg, const char* reason = "") {
  throw srv::FunctionError("INVALID_ARGUMENT", msg, ReasonDetails(reason));
}
[[noreturn]] inline void Refused(const std::string& msg, const char* reason = "") {
  throw srv::FunctionError("FAILED_PRECONDITION", msg, ReasonDetails(reason));
}
[[noreturn]] inline void NotFound(const std::string& msg, const char* reason = "") {
  throw srv::FunctionError("NOT_FOUND", msg, ReasonDetails(reason));
}
[[noreturn]] inline void Denied(const std::string& msg, const char* reason = "") {
  throw srv::FunctionError("PERMISSION_DENIED", msg, ReasonDetails(reason));
}

// The call's parameters: an object (null counts as no parameters).
inline const nlohmann::json& Params(const nlohmann::json& data) {
  static const nlohmann::json empty = nlohmann::json::object();
  if (data.is_null()) return empty;
  if (!data.is_object()) Invalid("The parameters must be an object.");
  return data;
}

inline std::string Text(const nlohmann::json& data, const char* key) {
  const nlohmann::json& p = Params(data);
  auto it = p.find(key);
  if (it == p.end() || !it->is_string()) Invalid(std::string("\"") + key + "\" must be a text.");
  return it->get<std::string>();
}

inline std::optional<std::string> OptionalText(const nlohmann::json& data, const char* key) {
  const nlohmann::json& p = Params(data);
  auto it = p.find(key);
  if (it == p.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) Invalid(std::string("\"") + key + "\" must be a text or null.");
  return it->get<std::string>();
}

inline int Int32(const nlohmann::json& data, const char* key) {
  const nlohmann::json& p = Params(data);
  auto it = p.find(key);
  if (it == p.end() || !it->is_number_integer() || it->get<int64_t>() < INT32_MIN ||
      it->get<int64_t>() > INT32_MAX)
    Invalid(std::string("\"") + key + "\" must be a whole number.");
  return it->get<int>();
}

// Throws the refusal of a rules answer.
inline void Check(const rules::Result& r) {
  if (r.ok()) return;
  if (r.Status == rules::Code::InvalidArgument) Invalid(r.Message, r.Reason);
  Refused(r.Message, r.Reason);
}

inline nlohmann::json Done() { return {{"message", "Success"}}; }

}  // namespace detail
}  // namespace game
