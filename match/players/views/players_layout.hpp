// Builds the players area of the match screen on the 1080 x 1920 portrait canvas: the
// opponent's panel in the top band (y 1620 to 1920), the time limit just below it (y 1560 to
// 1610), the player's panel with the four action buttons in the bottom band (y 0 to 640), and
// the turn and level-up banners over the middle of the screen. The band from 640 to 1560 is
// left to the card area.
#pragma once

#include "match/players/players_controller.hpp"

namespace Orvane::Scripts::Match::Players::Views {

struct PlayersArea {
  ui::Node* Root = nullptr;  // "Players", stretched over its parent
  PlayersController* Controller = nullptr;
  Views::PlayersPanel* PlayersPanel = nullptr;
  Views::TurnChangePanel* TurnChangePanel = nullptr;
  Views::TimeLimitPanel* TimeLimitPanel = nullptr;
  Views::OpponentLevelUpPanel* LevelUpPanel = nullptr;
};

// Builds "Players" under parent (which should cover the whole canvas) with every panel and the
// controller wired to them. The two banners go under overlayParent when given (a node drawn
// above the card area), else under "Players". The controller finds the screen's match manager
// (the object "MatchManager") when it starts.
PlayersArea BuildPlayersArea(ui::Node& parent, ui::Node* overlayParent = nullptr);

}  // namespace Orvane::Scripts::Match::Players::Views
