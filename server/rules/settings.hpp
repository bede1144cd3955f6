// The numbers of a match: its configuration as the players see it, spell costs and levels, and the
// server-side timing allowances of the turn clock.
#pragma once

#include <array>

#include "server/rules/types.hpp"

namespace rules {

// One spell's rule: the level from which it can be cast and its mana cost.
struct SpellRule {
  int Level = 1;
  int Mana = 0;
};

struct Settings {
  // What the snapshot's MatchConfig shows.
  int TimeLimit = 30;         // seconds a player has for one turn
  int MaxHealth = 60;         // full health, also each player's starting health
  int HealthBet = 20;         // each player's bet at the start of a game
  int StartBonusMana = 10;    // mana at the start of the match
  int DrawBonusMana = 10;     // unit of the draw bonus and of the game-start bonus
  int GoalBonusMana = 30;     // mana for ending a game exactly on the goal
  int StayBonusMana = 10;     // mana for staying
  int NumberOfSurrender = 2;  // surrenders allowed per match

  // Rules that the snapshot does not show.
  int Goal = 21;                                      // the goal of every new game
  int MaxLevel = 4;                                   // the highest level
  std::array<int, 3> LevelUpMana = {30, 50, 70};      // cost of reaching level 2, 3 and 4
  int BetUpStep = 10;                                 // how much BetUp raises each bet
  std::array<int, 4> GoalChoices = {17, 21, 24, 27};  // the goals ChangeTheGoal can pick from
  std::array<SpellRule, kSpellCount> Spells{};        // per spell, indexed by Spell

  // The turn clock of the server: a turn ends by a forced stay once TimeLimit plus these allowances
  // have passed without the player acting. They cover the client's animations and network delays.
  int GraceSeconds = 10;         // every turn
  int GameStartAllowance = 12;   // added to the first turn of each game (result and start dialogs)
  int MatchStartAllowance = 10;  // added to the first turn of the match (the match start dialog)

  // The cost of the next level-up at `level` (0 at the highest level).
  int LevelUpCost(int level) const {
    return level >= 1 && level < MaxLevel && level - 1 < static_cast<int>(LevelUpMana.size())
               ? LevelUpMana[level - 1]
               : 0;
  }
  const SpellRule& Rule(Spell s) const { return Spells[static_cast<size_t>(s)]; }
};

}  // namespace rules
