// The result of one game and the mana it gained, which flies to the player's mana display.
#pragma once

#include <string>

#include "match/common/game_phase.hpp"
#include "match/dialog/views/gain_mana_badge.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

class GameResultPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.25;
  static constexpr double _intervalDuration = 1.5;
  static constexpr double _cardTransitionTime = 0.5;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> ResultText;
  ui::Ref<ui::Node> GainManaAreaPanel;
  // The template of the mana gain (kept at alpha 0); each result shows a copy of it.
  ui::Ref<Views::GainManaPanel> GainManaPanel;

  static GameResultPanel& Create(ui::Node& parent, const std::string& name = "GameResultPanel");

  // 2.25 s. The copy of the mana gain is made now (when bonusMana is not 0); the win and lose
  // sounds play when the sequence starts.
  tween::Sequence ShowResult(Common::Result result, const std::string& message, int bonusMana,
                             const std::string& bonusManaText, ui::Vec3 manaPanelPosition);

  // The copy made for the latest result (null before the first with a bonus).
  Views::GainManaPanel* ReplicatedManaPanel() const { return _replicatedManaPanel.Get(); }

 protected:
  void Awake() override;

 private:
  ui::Ref<Views::GainManaPanel> _replicatedManaPanel;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
