// The opponent's side: the shared avatar panel, whose bubble also shows what the opponent is
// doing for as long as it lasts.
#pragma once

#include <optional>
#include <string>

#include "match/players/views/avatar_base_panel.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class OpponentPanel : public AvatarBasePanel {
 public:
  // One callback: an empty or absent text hides the bubble, any other shows it until the next call.
  tween::Sequence ShowOpponentBehaviorText(const std::optional<std::string>& behaviorText);

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Match::Players::Views
