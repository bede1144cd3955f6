// The answers of the match-making functions: the player's queue entry (online) and the new solo
// match.
#pragma once

#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Home::Online {

// matchQueuePath: the player's entry in the "match-queues" database.
struct MatchQueueResponse {
  std::string matchQueuePath;
  friend bool operator==(const MatchQueueResponse&, const MatchQueueResponse&) = default;
};
ORVANE_RECORD(MatchQueueResponse, matchQueuePath)

}  // namespace Orvane::Scripts::Home::Online

namespace Orvane::Scripts::Home::Solo {

// matchPath: the new solo match's node in the "single-matches" database.
struct SingleMatchResponse {
  std::string matchPath;
  friend bool operator==(const SingleMatchResponse&, const SingleMatchResponse&) = default;
};
ORVANE_RECORD(SingleMatchResponse, matchPath)

}  // namespace Orvane::Scripts::Home::Solo
