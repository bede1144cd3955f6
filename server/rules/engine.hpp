// The rules of a match: dealing, every player action, every spell, the end of a game and of the
// match, and the turn clock. Each action checks everything first and changes nothing when refused.
// Time is an argument (milliseconds of the caller's clock), randomness comes from the state's Rng.
#pragma once

#include <array>
#include <cstdint>

#include "server/rules/state.hpp"

namespace rules {

// A new match with game 1 dealt. `spellSets` are the players' character spell sets. `firstPlayer`
// begins game 1 (0 or 1), or -1 for a random choice. The turn clock is off until StartClock.
MatchState NewMatch(const Settings& settings, const std::array<SpellSet, 2>& spellSets, uint64_t seed,
                    int firstPlayer = -1);

// Starts the turn clock (both players are in); the first turn gets the match and game allowances.
void StartClock(MatchState& s, Millis now);

// Player actions. `p` is 0 or 1.
Result Draw(MatchState& s, int p, Millis now);
Result Stay(MatchState& s, int p, Millis now);
Result Surrender(MatchState& s, int p, Millis now);
Result LevelUp(MatchState& s, int p, Millis now);
// Casts `spell`. A ReCast leaves PendingRecast set: show the state, then call ResolvePending.
Result CastSpell(MatchState& s, int p, Spell spell, Millis now);
// Applies a pending ReCast's repeated spell; does nothing when none is pending.
void ResolvePending(MatchState& s, Millis now);
// `p` leaves the match for good; the other player wins.
Result Retire(MatchState& s, int p);
// Ends the match because `absent` has stopped answering; the other player wins. (Whether the player
// really has stopped answering is for the caller to establish.)
Result ForceEnd(MatchState& s, int absent);

// When the turn's time (limit plus allowances) has run out at `now`, the player whose turn it is
// stays. Returns true when it did.
bool ExpireTurn(MatchState& s, Millis now);

// Deals the next game after a game has ended without deciding the match.
Result StartNextGame(MatchState& s, Millis now);

// Queries used by the functions and the computer opponents.
Result CheckDraw(const MatchState& s, int p);
Result CheckStay(const MatchState& s, int p);
Result CheckSurrender(const MatchState& s, int p);
Result CheckLevelUp(const MatchState& s, int p);
Result CheckCast(const MatchState& s, int p, Spell spell);
// The player may still draw: the hand's sum is below the goal.
inline bool CanDraw(const MatchState& s, int p) { return s.Hands[p].Sum() < s.Goal; }
// The winner of the game as the hands stand now (kNobody for a drawn game).
int8_t JudgeWinner(const MatchState& s);
// The mana that the start of a game gives at `level`.
inline int StartBonusAt(const Settings& c, int level) { return c.DrawBonusMana * level; }

}  // namespace rules
