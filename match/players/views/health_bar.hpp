// A health bar: the health left as a lower layer, the health left after this game's stake as an
// upper layer (the strip between them is the health at stake), divider marks one default bet
// apart, the numbers, and a red and yellow warning loop on the strip when the stake would take
// all that is left.
#pragma once

#include <optional>
#include <vector>

#include "match/players/players_view_entities.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class HealthBar : public ui::Component {
 public:
  static constexpr double animationDuration = 0.5;

  ui::Ref<ui::Text> CurrentHealthText;
  ui::Ref<ui::Text> MaxHealthText;
  ui::Ref<ui::Image> HealthBetImage;  // lower layer, filled to the current health
  ui::Ref<ui::Image> HealthImage;     // upper layer, filled to the current health minus the bet
  ui::Ref<ui::Node> LeftPoint;
  ui::Ref<ui::Node> RightPoint;
  ui::Ref<ui::Node> ScalePanel;  // the divider mark that is copied
  ui::Ref<ui::Node> BaseBar;     // the parent of the marks

  // Places maxHealth / defaultHealthBet - 1 marks evenly between the ends (none for a bet of 0
  // or less, or fewer than 2 parts) and shows the full health. Marks of an earlier call go.
  void InitBar(int maxHealth, int defaultHealthBet);
  // A game in progress: counts the health and fills both layers from the last record shown.
  // The warning loop starts or stops at once, when the sequence is built.
  tween::Sequence SetHealth(const HealthBarViewEntity& newViewEntity);
  // A lost game: counts the health down and empties the strip at stake.
  tween::Sequence TakeDamage(const HealthBarViewEntity& newViewEntity);
  // A won game: covers the strip at stake again.
  tween::Sequence RecoverBet(const HealthBarViewEntity& newViewEntity);

  // Inspection (tests, screenshots).
  const std::optional<HealthBarViewEntity>& Shown() const { return _healthViewEntity; }
  const std::vector<ui::Ref<ui::Node>>& Marks() const { return _marks; }
  bool IsWarning() const { return _colorSequence.IsPlaying(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  static float Share(int part, int whole);

  std::optional<HealthBarViewEntity> _healthViewEntity;
  tween::Sequence _colorSequence;
  std::vector<ui::Ref<ui::Node>> _marks;
};

}  // namespace Orvane::Scripts::Match::Players::Views
