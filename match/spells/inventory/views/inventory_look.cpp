// The inventory's shared sprite set and text helper.
#include "match/spells/inventory/views/inventory_look.hpp"

#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look {

std::shared_ptr<ui::SpriteSet> LabelSprites() {
  // Loaded once per process; the sprite cache keeps the picture while a label uses it.
  static std::weak_ptr<ui::SpriteSet> cached;
  if (auto set = cached.lock()) return set;
  auto set = ui::SpriteSet::Load({ManaSprite});
  set->names = {"mana"};
  cached = set;
  return set;
}

ui::Text& AddText(ui::Node& parent, const char* name, float fontSize, ui::Text::HAlign h, ui::Text::VAlign v) {
  ui::Node& node = parent.AddChild(name);
  node.Stretch();
  auto& text = node.AddComponent<ui::Text>("", fontSize);
  text.SetAlignment(h, v);
  text.SetRaycastTarget(false);
  text.SetSpriteSet(LabelSprites());
  return text;
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look
