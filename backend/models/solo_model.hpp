// The solo match-making function (the one function without the "v1_" prefix).
#pragma once

#include <string>

#include "backend/entities/match_making_responses.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Home::Solo {

class Model {
 public:
  static constexpr const char* SingleMatchMakeFunction = "matchMakingSingle";

  // Makes a solo match: "matchMakingSingle" with "matchType" (always "single-matches") and
  // "difficultyId".
  rx::Observable<SingleMatchResponse> SingleMatchMake(const std::string& matchType, const std::string& difficultyId) const;
};

}  // namespace Orvane::Scripts::Home::Solo
