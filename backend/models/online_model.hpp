// The online lobby's match-making functions.
#pragma once

#include <string>

#include "backend/entities/match_making_responses.hpp"
#include "backend/entities/simple_message_response.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Home::Online {

class Model {
 public:
  static constexpr const char* MatchMakeFunction = "v1_matchMakingOnline";
  static constexpr const char* JoinMatchFunction = "v1_matchMakingJoin";
  static constexpr const char* CancelMatchMakingFunction = "v1_matchMakingCancel";

  // Puts the player in the queue: "v1_matchMakingOnline" with "matchType" (always "matches") and
  // "characterId".
  rx::Observable<MatchQueueResponse> MatchMake(const std::string& matchType, const std::string& characterId) const;
  // Joins the match found in the queue entry: "v1_matchMakingJoin" with "matchType", "matchPath".
  rx::Observable<Scripts::Common::SimpleMessageResponse> JoinMatch(const std::string& matchType,
                                                                   const std::string& matchPath) const;
  // Leaves the queue: "v1_matchMakingCancel", no parameters.
  rx::Observable<Scripts::Common::SimpleMessageResponse> CancelMatchMaking() const;
};

}  // namespace Orvane::Scripts::Home::Online
