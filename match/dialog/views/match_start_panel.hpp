// The match-start dialog: the two players face each other, the player below, the opponent above.
#pragma once

#include <string>

#include "match/dialog/players_entity.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/avatar_image.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class MatchStartPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.25;
  static constexpr double _intervalDuration = 1.5;
  // How long the side panels take to slide in and fade in.
  static constexpr double _slideDuration = 0.5;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<Scripts::Common::AvatarImage> PlayerAvatar;
  ui::Ref<Scripts::Common::AvatarImage> OpponentAvatar;
  ui::Ref<ui::Text> PlayerNameText;
  ui::Ref<ui::Text> PlayerRatingText;
  ui::Ref<ui::Text> OpponentNameText;
  ui::Ref<ui::Text> OpponentRatingText;
  // The two halves, each with its own fading group; the layout places them off centre, and the
  // show slides them to the panel's x.
  ui::Ref<ui::CanvasGroup> PlayerPanel;
  ui::Ref<ui::CanvasGroup> OpponentPanel;

  // Builds the standard look filling parent (hidden).
  static MatchStartPanel& Create(ui::Node& parent, const std::string& name = "MatchStartPanel");

  // 2.25 s: fade in while the halves slide in, hold 1.5 s, fade out.
  tween::Sequence Show(const PlayersEntity& playersEntity);

 protected:
  void Awake() override;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
