// Basic vocabulary of the game rules: spells, actions, mana gains, results and refusals.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "server/rules/reasons.hpp"

namespace rules {

// Every spell of the game. The numeric order is internal only; ids travel as text.
enum class Spell : uint8_t {
  ReplicateHigh,
  ReplicateMiddle,
  ReplicateLow,
  EliminateHigh,
  EliminateMiddle,
  EliminateLow,
  Replace,
  DrawLow,
  DrawHigh,
  PerfectDraw,
  Return,
  Remove,
  Burn,
  Exchange,
  ChangeTheGoal,
  BetUp,
  ReCast,
};
inline constexpr int kSpellCount = 17;

// The spell ids as they travel in snapshots, function calls and master data.
inline constexpr std::array<std::string_view, kSpellCount> kSpellIds = {
    "ReplicateHigh", "ReplicateMiddle", "ReplicateLow",  "EliminateHigh", "EliminateMiddle", "EliminateLow",
    "Replace",       "DrawLow",         "DrawHigh",      "PerfectDraw",   "Return",          "Remove",
    "Burn",          "Exchange",        "ChangeTheGoal", "BetUp",         "ReCast"};

// The id text of a spell ("EliminateHigh").
constexpr std::string_view SpellId(Spell s) { return kSpellIds[static_cast<size_t>(s)]; }

// The spell whose id is exactly `id` (case-sensitive), or none.
constexpr std::optional<Spell> ParseSpell(std::string_view id) {
  for (size_t i = 0; i < kSpellIds.size(); ++i)
    if (kSpellIds[i] == id) return static_cast<Spell>(i);
  return std::nullopt;
}

// A set of spells as a bit mask (bit i = Spell i).
using SpellSet = uint32_t;
constexpr SpellSet SpellBit(Spell s) { return SpellSet{1} << static_cast<unsigned>(s); }

// The kinds of logged actions; their texts are the snapshot's action names.
enum class ActionKind : uint8_t { Draw, Stay, Spell, LevelUp, Surrender, Retire };
constexpr std::string_view ActionName(ActionKind k) {
  constexpr std::array<std::string_view, 6> names = {"Draw",     "Stay",      "Spell",
                                                     "Level Up", "Surrender", "Retire"};
  return names[static_cast<size_t>(k)];
}

// The source of a player's latest mana gain; None when the latest event gave nothing.
enum class Bonus : uint8_t { None, Start, Draw, Stay, Goal };
// The snapshot label of a gain ("Draw Bonus"); empty for None.
constexpr std::string_view BonusText(Bonus b) {
  constexpr std::array<std::string_view, 5> texts = {"", "Start Bonus", "Draw Bonus", "Stay Bonus",
                                                     "Goal Bonus"};
  return texts[static_cast<size_t>(b)];
}

// Why an action was refused. Ok means it was applied.
enum class Code : uint8_t { Ok, InvalidArgument, FailedPrecondition };

// The answer of every rules operation: Ok, or a refusal with a sentence for the caller. A refused
// action changes nothing.
// Reason is a stable key of reasons.hpp for clients that show their own text.
struct Result {
  Code Status = Code::Ok;
  const char* Message = "";
  const char* Reason = "";

  bool ok() const { return Status == Code::Ok; }
  static Result Ok() { return {}; }
  static Result Invalid(const char* reason, const char* msg) { return {Code::InvalidArgument, msg, reason}; }
  static Result Refused(const char* reason, const char* msg) { return {Code::FailedPrecondition, msg, reason}; }
};

// Where a match stands.
enum class Phase : uint8_t {
  Running,   // a game is being played
  GameOver,  // the current game has ended; the next one has not been dealt yet
  MatchOver  // the match is over (by health, retirement or a forced end)
};

// How a match ended early.
enum class RetireKind : uint8_t { None, Retired, StoppedAnswering };

// The computer opponents' ways of playing, from the weakest.
enum class Strategy : uint8_t { Novice, Adept, Master };

// Milliseconds on the caller's clock (the server's time, or a test's virtual time).
using Millis = int64_t;

// No player (a drawn game or match, nobody surrendered...).
inline constexpr int8_t kNobody = -1;

}  // namespace rules
