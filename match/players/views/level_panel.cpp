// The level pips.
#include "match/players/views/level_panel.hpp"

#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::OrvaneColor;

// Lights the level pips. Start colours the first one at once, while SetLevel picks a pip and its
// colour when called and applies them only when its sequence reaches the callback.
void LevelPanel::Start() {
  if (auto* pip = Level1Image.Get()) pip->SetColor(OrvaneColor::Level1);
}

tween::Sequence LevelPanel::SetLevel(int level) {
  tween::Sequence s;
  ui::Ref<ui::Image> pip;
  tween::Color color;
  switch (level) {
    case 2:
      pip = Level2Image;
      color = OrvaneColor::Level2;
      break;
    case 3:
      pip = Level3Image;
      color = OrvaneColor::Level3;
      break;
    case 4:
      pip = Level4Image;
      color = OrvaneColor::Level4;
      break;
    // The pip stays unset here, so the callback finds no image and does nothing.
    default:
      break;
  }
  s.AppendCallback([pip, color] {
    if (auto* image = pip.Get()) image->SetColor(color);
  });
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
