// The game-start dialog: the game's number, the health at stake and the mana bonus, which flies
// in an arc to the player's mana display and shrinks.
#pragma once

#include <string>

#include "match/common/dialog_entities.hpp"
#include "match/dialog/views/gain_mana_badge.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class GameStartPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.3;
  static constexpr double _intervalDuration = 0.5;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> GameCountText;
  ui::Ref<ui::Text> HealthBetText;
  ui::Ref<Views::GainManaPanel> GainManaPanel;

  static GameStartPanel& Create(ui::Node& parent, const std::string& name = "GameStartPanel");

  // 1.45 s; moveToPosition is the world position of the player's mana display.
  tween::Sequence Show(const GameStartEntity& entity, ui::Vec3 moveToPosition);

 protected:
  void Awake() override;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
