// The tutorial's stand-in for the backend: builds the tutorial match and applies each action to it.
//
// Every operation is a static function that changes the one tutorial match in place and returns the
// same object, so the tutorial manager can push it again as the next snapshot. Card lists, the deck,
// the action log and the used spells are replaced by fresh lists on every change, so a list that a
// receiver copied or kept earlier never changes afterwards.
//
// Sections: constants; building the match; player and opponent actions; the end of a game and of the
// match; the single rule steps the actions are made of.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/entities/match_entities.hpp"

namespace Orvane::Scripts::Match::Tutorial {

namespace Entities = Orvane::Scripts::Match::Entities;

// The tutorial's one match, shared between the tutorial manager and the snapshots it pushes.
using TutorialMatch = std::shared_ptr<Entities::MatchEntity>;

// Builds and changes the tutorial match by the game's rules; has no state of its own.
// Every operation taking a match throws std::invalid_argument when it is null or has no game.
class TutorialDataGenerator {
public:
  // ---- Constants ----
  static constexpr std::string_view UserId = "you";
  static constexpr std::string_view UserName = "You";
  static constexpr std::string_view OpponentId = "opponent";
  static constexpr std::string_view OpponentName = "Mentor Sorcerer";
  static constexpr int32_t MaxHealth = 60;
  static constexpr int32_t OpponentStartHealth = 40;
  static constexpr int32_t NumberOfSurrender = 2;

  // ---- Building the match ----
  // A new tutorial match: game 1 of three, both players at level 1 with 10 mana.
  static TutorialMatch GenerateTutorialData();

  // ---- Actions ----
  // "you" draws the deck's first number; the turn passes to "opponent". No-op when the deck is empty.
  static TutorialMatch PlayerDraw(const TutorialMatch& matchEntity);
  // "opponent" draws the deck's first number; the turn passes to "you". No-op when the deck is empty.
  static TutorialMatch OpponentDraw(const TutorialMatch& matchEntity);
  // "you" stays (10 mana); the turn passes to "opponent" unless both have stayed.
  static TutorialMatch PlayerStay(const TutorialMatch& matchEntity);
  // "opponent" stays (no mana); the turn passes to "you" unless both have stayed.
  static TutorialMatch OpponentStay(const TutorialMatch& matchEntity);
  // "you" casts `spellId` for `spellMana`: "EliminateHigh" and "Return" act, any other is only recorded.
  // `spellArg` is not used by the tutorial's spells.
  static TutorialMatch CastSpell(const TutorialMatch& matchEntity, const std::string& spellId,
                                 const std::optional<std::string>& spellArg, int32_t spellMana);
  // "you" pays `LevelUpMana` and goes up one level; the next level-up costs 50.
  static TutorialMatch LevelUp(const TutorialMatch& matchEntity);
  // "you" surrenders the game: half the bet is lost and "opponent" wins it.
  static TutorialMatch Surrender(const TutorialMatch& matchEntity);

  // ---- End of a game, end of the match, next game ----
  // Marks the game as set once both players have stayed.
  static TutorialMatch SetGameIfNeeded(const TutorialMatch& matchEntity);
  // Decides the game's winner, takes the health and gives the goal bonus.
  static TutorialMatch SetGame(const TutorialMatch& matchEntity);
  // Decides the match for "you".
  static TutorialMatch SetMatch(const TutorialMatch& matchEntity);
  // Starts the next game of the tutorial (games 2 and 3) with its start bonus; after game 3 the
  // finished game stays in place.
  static TutorialMatch CreateNewGame(const TutorialMatch& matchEntity);

  // ---- Rule steps (public so each rule can be checked on its own) ----
  // `playerId` draws the deck's first number. Returns false, changing nothing, when the deck is empty.
  static bool Draw(Entities::MatchEntity& matchEntity, std::string_view playerId);
  // Appends one action to the game's log, joining the player's run when the player acted last.
  static void AddActionLog(Entities::GameEntity& gameEntity, std::string_view playerId,
                           Entities::UserActionEntity::UserActionNames name, int32_t effect,
                           const std::optional<std::string>& spellId);
  // Appends a spell without argument to the player's used spells of the current game.
  static void AddUsedSpell(Entities::MatchEntity& matchEntity, const std::string& spellId, int32_t mana,
                           std::string_view playerId);
  // Removes every 9 from the deck and charges "you" (also when no 9 is left).
  static void CastEliminateHigh(Entities::MatchEntity& matchEntity, const std::string& spellId, int32_t spellMana);
  // Puts the last card of "you" back at the end of the deck and charges "you".
  static void CastReturn(Entities::MatchEntity& matchEntity, const std::string& spellId, int32_t spellMana);
  // Takes the health of the game: the loser loses its bet, a drawn game costs each half its bet.
  static void CalculateHealth(Entities::MatchEntity& matchEntity);
  // The winner of the game by its hands: closest to the goal without going over; none when drawn.
  static std::optional<std::string> GetWinnerId(const Entities::GameEntity& gameEntity);
  // Gives the goal bonus to each player whose hand ends exactly on the goal; clears the others' gain.
  static void AddGoalBonus(Entities::MatchEntity& matchEntity);
  // A new game of 21 with the given deck and face-down cards, `startPlayer` to move.
  static Entities::GameEntity CreateGame(std::string_view startPlayer, std::vector<int32_t> deck,
                                         int32_t playerCardNumber, int32_t opponentCardNumber);
  // A new hand holding one face-down card, with a bet of 20 and a first draw worth 10.
  static Entities::GameStatusEntity CreateGameStatus(std::string_view playerId, int32_t cardNumber);

  // The sum of a hand's numbers, its face-down card included.
  static int32_t SumOf(const Entities::GameStatusEntity& gameStatus);
};

}  // namespace Orvane::Scripts::Match::Tutorial
