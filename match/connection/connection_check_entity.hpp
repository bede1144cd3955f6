// One player's entry of an online match's liveness list in the "connection-check" database.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Common {

struct ConnectionCheckEntity {
  std::string UserId{};
  bool IsAlive = false;            // true when this player was the last to answer
  std::string StatusMessageKey{};  // localization key of what the player is doing; empty when nothing

  // The written form: exactly the keys "userId", "isAlive" and "StatusMessageKey".
  nlohmann::json MakeDictionary() const {
    return nlohmann::json{{"userId", UserId}, {"isAlive", IsAlive}, {"StatusMessageKey", StatusMessageKey}};
  }

  friend bool operator==(const ConnectionCheckEntity&, const ConnectionCheckEntity&) = default;
};
ORVANE_RECORD(ConnectionCheckEntity, UserId, IsAlive, StatusMessageKey)

}  // namespace Orvane::Scripts::Match::Common
