// The compact state of one match: fixed-size arrays only, so it is cheap to copy (the computer
// opponents simulate on copies) and allocation-free to play. Players are 0 and 1 (the order of the
// match's users); the snapshot layer gives them their ids.
#pragma once

#include <array>
#include <cstdint>

#include "server/rules/rng.hpp"
#include "server/rules/settings.hpp"
#include "server/rules/types.hpp"

namespace rules {

// Room for every card a match can hold: 11 numbers plus at most 8 replicated copies.
inline constexpr int kMaxCards = 24;
// Room for the spells one player casts in one game (each spell once, ReCast repeats one more).
inline constexpr int kMaxUsed = 24;
// Room for the actions of one game (far more than the rules allow to happen).
inline constexpr int kMaxLog = 160;
// An action or spell without a number.
inline constexpr int16_t kNoNumber = INT16_MIN;

// One spell cast in the current game.
struct UsedSpell {
  Spell Id = Spell::ReplicateHigh;
  int16_t Mana = 0;
  int16_t Argument = kNoNumber;  // the number it acted on, shown in place of "%N"
};

// One player's hand in the current game. Cards[0] is the face-down card dealt at the start; every
// later card is face up. (Spells keep this true: Replace puts its new card at 0 face down, and the
// spells that take or swap cards act on the last card of a hand of two or more.)
struct Hand {
  std::array<uint8_t, kMaxCards> Cards{};
  uint8_t Count = 0;
  bool IsStay = false;
  int16_t HealthBet = 0;
  int16_t NextDrawBonusMana = 0;
  uint8_t UsedCount = 0;
  SpellSet UsedMask = 0;
  std::array<UsedSpell, kMaxUsed> Used{};

  int Sum() const {
    int s = 0;
    for (int i = 0; i < Count; ++i) s += Cards[i];
    return s;
  }
  int Last() const { return Cards[Count - 1]; }
};

// One player's standing across the match.
struct PlayerStatus {
  int Level = 1;
  int Health = 0;
  int Mana = 0;
  int GainMana = 0;
  Bonus GainBonus = Bonus::None;
  int LeftOfSurrender = 0;
  SpellSet Spells = 0;  // the spell set of the player's character
};

// One logged action.
struct LogAction {
  uint8_t Player = 0;
  ActionKind Kind = ActionKind::Draw;
  Spell SpellId = Spell::ReplicateHigh;  // meaningful for ActionKind::Spell only
  int16_t Effect = kNoNumber;            // the number the action produced
};

struct MatchState {
  Settings Config;
  Rng Random;

  Phase Stage = Phase::Running;
  int GameCount = 0;       // the current game, from 1
  int8_t FirstPlayer = 0;  // who began the current game
  int8_t Turn = 0;         // whose turn it is

  std::array<PlayerStatus, 2> Players{};
  std::array<Hand, 2> Hands{};

  // The deck; the next card drawn is the last one (Deck[DeckCount - 1]).
  std::array<uint8_t, kMaxCards> Deck{};
  uint8_t DeckCount = 0;
  int Goal = 21;

  // The end of the current game (valid once GameSet).
  bool GameSet = false;
  bool DeckOut = false;
  int8_t GameWinner = kNobody;
  int8_t Surrenderer = kNobody;

  // The end of the match (valid once Stage is MatchOver).
  int8_t MatchWinner = kNobody;
  int8_t Retired = kNobody;
  RetireKind RetireReason = RetireKind::None;

  // The turn clock: off until the match starts (both players joined).
  bool ClockRunning = false;
  Millis TurnDeadline = 0;

  // A ReCast waiting to repeat its spell (shown as a snapshot of its own first); -1 when none.
  int8_t PendingRecast = -1;

  uint16_t LogCount = 0;
  std::array<LogAction, kMaxLog> Log{};

  int Opponent(int p) const { return 1 - p; }
};

}  // namespace rules
