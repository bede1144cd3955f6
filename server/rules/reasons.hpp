// The stable reason keys of the rules' refusals. They travel to the client beside the refusal's
// sentence (the function error's details, {"reason": KEY}), so a screen can show its own text
// for each; a key never changes its meaning once it is used. The list is documented in
// docs/rules.md and docs/backend-protocol.md.
#pragma once

namespace rules::reason {

// The match and the game.
inline constexpr const char* MatchOver = "matchOver";              // the match has ended
inline constexpr const char* MatchNotStarted = "matchNotStarted";  // both players have not joined yet
inline constexpr const char* GameOver = "gameOver";                // between two games
inline constexpr const char* GameNotOver = "gameNotOver";          // the next game is dealt only after one ends
inline constexpr const char* SpellInProgress = "spellInProgress";  // a ReCast's repeated spell is pending
inline constexpr const char* NotYourTurn = "notYourTurn";
inline constexpr const char* AlreadyStayed = "alreadyStayed";
inline constexpr const char* UnknownPlayer = "unknownPlayer";
inline constexpr const char* UnknownAction = "unknownAction";

// Drawing, surrendering, levelling up.
inline constexpr const char* DeckEmpty = "deckEmpty";
inline constexpr const char* AtGoal = "atGoal";  // the total has reached the goal: no more drawing
inline constexpr const char* NoSurrendersLeft = "noSurrendersLeft";
inline constexpr const char* CannotSurrender = "cannotSurrender";  // only while the player may draw
inline constexpr const char* MaxLevel = "maxLevel";
inline constexpr const char* NotEnoughMana = "notEnoughMana";

// Spells.
inline constexpr const char* UnknownSpell = "unknownSpell";
inline constexpr const char* SpellNotInSet = "spellNotInSet";
inline constexpr const char* LevelTooLow = "levelTooLow";
inline constexpr const char* SpellAlreadyCast = "spellAlreadyCast";
inline constexpr const char* SpellNoTarget = "spellNoTarget";  // no fitting card for Return, Remove, Burn, Exchange
inline constexpr const char* NoOtherGoal = "noOtherGoal";
inline constexpr const char* BetAtCap = "betAtCap";
inline constexpr const char* NothingToRecast = "nothingToRecast";
inline constexpr const char* WrongSpellMana = "wrongSpellMana";  // the call named another cost than the rules'

// The game service around the rules.
inline constexpr const char* NotAPlayer = "notAPlayer";
inline constexpr const char* NoSuchMatch = "noSuchMatch";
inline constexpr const char* NotOnline = "notOnline";  // a forced end is for online matches only
inline constexpr const char* OpponentStillAnswering = "opponentStillAnswering";

}  // namespace rules::reason
