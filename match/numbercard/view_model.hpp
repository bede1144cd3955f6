// The number-card view model: turns the match manager's records into the hands, the goal, the
// deck's numbers, the last action and the show-deck contents that the number-card controller
// shows. Its handlers run synchronously when the manager publishes (main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/common/i_match_manager.hpp"
#include "platform/rx/collection.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::NumberCard {

// Every number the player cannot see, the goal, and the number that would reach it exactly.
struct ShowDeckViewEntity {
  std::vector<int32_t> FaceDownNumbers;  // ascending: the deck and the opponent's face-down cards
  int32_t Goal = 0;
  int32_t RainbowNumber = 0;  // Goal minus the player's total (0 or negative: no card matches)
};

class ViewModel {
 public:
  using NumberCardEntity = ::Orvane::Scripts::Match::Entities::NumberCardEntity;
  using UserActionEntity = ::Orvane::Scripts::Match::Entities::UserActionEntity;

  // Subscribes to the manager's records, then Reset().
  explicit ViewModel(::Orvane::Scripts::Match::Common::IMatchManager& matchManager);
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;
  ~ViewModel();

  rx::ReactiveProperty<bool> GameSet{false, rx::Notify::EverySet};
  rx::Subject<bool> DamagePhase;
  rx::ReactiveProperty<bool> ResetGame{false, rx::Notify::EverySet};
  rx::ReactiveProperty<int32_t> Goal{0, rx::Notify::OnChange};
  rx::ReactiveCollection<NumberCardEntity> PlayerCards;
  rx::ReactiveCollection<NumberCardEntity> OpponentCards;
  rx::ReactiveProperty<std::optional<UserActionEntity>> LastUserAction{std::nullopt, rx::Notify::EverySet};
  rx::Subject<NumberCard::ShowDeckViewEntity> ShowDeckViewEntity;
  rx::ReactiveProperty<std::vector<int32_t>> NumbersInDeck{{}, rx::Notify::EverySet};
  // The four manager subscriptions.
  rx::CompositeDisposable CompositeDisposable;

  // Total of all the player's cards, face down included.
  int32_t PlayerScore() const { return _playerScore; }
  // The player's gain and its label from the latest hand record of the player.
  int32_t GainMana() const { return _gainMana; }
  const std::optional<std::string>& BonusManaText() const { return _bonusManaText; }
  // Sum of OpponentCards: all cards with isAll, face-up ones only without.
  int32_t GetOpponentScore(bool isAll) const;

  // Empties both hands as a whole (one reset notification each, no per-card removals).
  void Reset();
  // Brings the hand's collection in line with newCards, growing and shrinking at the end.
  void UpdateNumberCard(const std::vector<NumberCardEntity>& newCards, bool isMine);
  // The player's hand only: the player's score becomes the sum of newCards.
  void UpdateScore(const std::vector<NumberCardEntity>& newCards, bool isMine);

 private:
  void Bind();

  int32_t _playerScore = 0;
  int32_t _gainMana = 0;
  std::optional<std::string> _bonusManaText;
  ::Orvane::Scripts::Match::Common::IMatchManager& _matchManager;
};

}  // namespace Orvane::Scripts::Match::NumberCard
