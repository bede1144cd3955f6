// The look of the spell inventory: where it sits on the match screen, its sizes, colours and the
// inline sprite set of its labels. Shared by its panels and by the home screen's character detail.
#pragma once

#include <memory>

#include "platform/ui/math.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look {

// The inventory covers the screen above this band, where the action buttons it is opened from
// stay visible and tappable (design units from the bottom of the 1080 x 1920 canvas).
inline constexpr float ActionBandHeight = 400;

// The window holding the list: its width and its margins inside the inventory's area.
inline constexpr float WindowWidth = 1020;
inline constexpr float WindowTop = 150;     // below the top of the screen (the opponent's avatar row)
inline constexpr float WindowBottom = 30;   // above the action band
inline constexpr float TitleHeight = 90;

// A group: header height and the height of one row of two cells (the list's layout heights).
inline constexpr float HeaderHeight = 100;
inline constexpr float RowHeight = 100;
inline constexpr float CellWidth = 470;
inline constexpr float CellHeight = 90;
inline constexpr float CellSpacingX = 16;

inline constexpr float CellNameFont = 30;
inline constexpr float CellManaFont = 30;
inline constexpr float TitleFont = 44;
inline constexpr float BodyFont = 36;

// Resource paths of the inventory's own pictures.
inline constexpr const char* ManaSprite = "Sprites/Match/Spells/UI/mana";
inline constexpr const char* LockSprite = "Sprites/Match/Spells/UI/lock";

// The sprite set of every inventory label: sprite 0 is the mana gem.
std::shared_ptr<ui::SpriteSet> LabelSprites();

// A text under parent stretched over it with the insets (left, bottom, right, top), taking no taps.
ui::Text& AddText(ui::Node& parent, const char* name, float fontSize, ui::Text::HAlign h = ui::Text::HAlign::Left,
                  ui::Text::VAlign v = ui::Text::VAlign::Middle);

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look
