// One spell of the inventory's list: its picture, name and cost on a tappable background, an
// overlay that marks it inactive (and takes its taps), and the tutorial's highlight loop.
#pragma once

#include <string>

#include "match/spells/views/spell_icon.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {

class SpellInventoryCell : public ui::Component {
 public:
  ui::Ref<Spells::Views::SpellIcon> SpellIcon;
  ui::Ref<ui::Text> SpellNameText;
  ui::Ref<ui::Text> ManaText;
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::Image> InactivePanel;
  ui::Ref<ui::Image> BackgroundImage;

  // Builds the standard look under parent (the list's cell template).
  static SpellInventoryCell& Create(ui::Node& parent, const std::string& name);

  // The spell shown (null before one is set).
  const std::shared_ptr<const ViewEntity>& GetViewEntity() const;
  bool GetInteractable() const { return _interactable; }
  // False shows the inactive overlay over the cell; the overlay takes the cell's taps.
  void SetInteractable(bool interactable);
  // Name after a margin that keeps it clear of the picture; cost after the mana gem.
  void setMana();
  // The tutorial's highlight: the background pulses purple and white, or stays white.
  void StartColorChangeAnimation();
  void StopColorChangeAnimation();
  bool IsHighlighting() const { return _colorSequence.IsPlaying(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool _interactable = true;
  tween::Sequence _colorSequence;  // built when the cell awakes, stopped
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views
