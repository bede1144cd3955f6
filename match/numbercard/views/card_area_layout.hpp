// The card area's objects on the 1080 x 1920 portrait design canvas, created by name: the band
// from y = 440 to y = 1540 (the opponent's area lies above it, the player's area and the action
// buttons below it). Opponent row at y = 1400, deck at y = 990, player row at y = 580; goal,
// scores and the show-deck button in the left column; the show-deck view covers the canvas.
#pragma once

#include <string>

#include "match/numbercard/views/numbers_main_panel.hpp"
#include "match/numbercard/views/show_deck_panel.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

struct CardArea {
  ui::Node* Root = nullptr;
  NumbersMainPanel* MainPanel = nullptr;
  ShowDeckPanel* ShowDeck = nullptr;
};

// Design-canvas geometry of the band.
inline constexpr float CardAreaBottom = 440;
inline constexpr float CardAreaTop = 1540;

// Builds the card area as the child rootName of parent (which should span the design canvas).
CardArea BuildNumberCardArea(ui::Node& parent, const std::string& rootName);

}  // namespace Orvane::Scripts::Match::NumberCard::Views
