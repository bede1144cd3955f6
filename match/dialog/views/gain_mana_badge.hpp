// The mana-gain badge of the game-start and game-result dialogs: the players area's
// GainManaPanel (a bonus text over a mana amount), built in the dialogs' look.
#pragma once

#include <string>

#include "match/players/views/mana_panel.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using GainManaPanel = Players::Views::GainManaPanel;

// Builds the badge (320 x 150, with its own fading group) under parent at the given position.
GainManaPanel& BuildGainManaBadge(ui::Node& parent, const std::string& name, ui::Vec2 position);

}  // namespace Orvane::Scripts::Match::Dialog::Views
