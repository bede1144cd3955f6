// The game phase driven by the match screen's animations, and a game's result from the local side.
#pragma once

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Match::Common {

// Where the match screen stands within a game.
enum class GamePhase {
  Start = 0,     // a game is to be introduced (game start dialog)
  Progress = 1,  // the game is being played; every snapshot is shown as a move
  Result = 2,    // the game has ended; its result is being shown
  Damage = 3,    // the loser's health is being taken on screen
  Reset = 4,     // the screen is being cleared for the next game
  EndMatch = 5,  // the match result is to be shown
};
ORVANE_ENUM(GamePhase, Start, Progress, Result, Damage, Reset, EndMatch)

// The outcome of a game or match, always seen from the local player's side.
enum class Result { Win = 0, Lose = 1, Draw = 2 };
ORVANE_ENUM(Result, Win, Lose, Draw)

}  // namespace Orvane::Scripts::Match::Common
