// The match result: win, lose or draw, the player's avatar and name, the rating change, the
// reason of a retired match and the button back to the home screen. It stays until the screen
// is left.
#pragma once

#include <string>

#include "match/common/dialog_entities.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/avatar_image.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class MatchResultPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.5;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Image> BackgroundImage;
  ui::Ref<ui::Text> ResultText;
  ui::Ref<ui::Text> ReasonText;
  ui::Ref<ui::Text> PlayerNameText;
  ui::Ref<ui::Text> RatingText;
  ui::Ref<Scripts::Common::ButtonPanel> BackToHomeButton;
  ui::Ref<Scripts::Common::AvatarImage> AvatarImage;

  static MatchResultPanel& Create(ui::Node& parent, const std::string& name = "MatchResultPanel");

  // Fills the panel and fades it in (0.5 s); an empty sequence when the panel is shown already,
  // or when an earlier call's sequence is still to play.
  tween::Sequence Show(const MatchResultEntity& entity);

 protected:
  void Awake() override;

 private:
  bool _showRequested = false;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
