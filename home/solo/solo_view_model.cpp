// Solo match making.
#include "home/solo/solo_view_model.hpp"

#include <spdlog/spdlog.h>

#include "platform/net/errors.hpp"
#include "shell/global/global_variables.hpp"

namespace Orvane::Scripts::Home::Solo {

// Requests a solo match and turns the answer into one of two signals. A usable match path is
// stored globally and raises CanJoinSingleMatch; an empty path or an error is logged and goes out
// on SingleMatchFailed.
void ViewModel::SingleMatchMaking(const std::string& difficultyId) {
  // The callbacks hold a weak reference, so a pending request does not keep the view model alive.
  std::weak_ptr<ViewModel> weak = weak_from_this();
  _model.SingleMatchMake(SingleMatchType, difficultyId)
      .Subscribe(
          [weak, difficultyId](const SingleMatchResponse& response) {
            if (response.matchPath.empty()) {
              // The match screen could open nothing: a failure, not a match.
              spdlog::error("solo match making for '{}' answered no match path", difficultyId);
              if (auto vm = weak.lock()) vm->SingleMatchFailed.OnNext("no match path in the answer");
              return;
            }
            // Stored before the flag is raised, so whoever reacts to CanJoinSingleMatch already
            // finds the match information.
            Scripts::Common::GlobalVariables::SetMatchInfo(Scripts::Common::MatchInfoEntity::SoloMatch(response.matchPath));
            if (auto vm = weak.lock()) vm->CanJoinSingleMatch.SetValue(true);
          },
          [weak, difficultyId](std::exception_ptr error) {
            const std::string why = error ? net::ErrorText(error) : "unknown failure";
            spdlog::error("solo match making for '{}' failed: {}", difficultyId, why);
            if (auto vm = weak.lock()) vm->SingleMatchFailed.OnNext(why);
          });
}

}  // namespace Orvane::Scripts::Home::Solo
