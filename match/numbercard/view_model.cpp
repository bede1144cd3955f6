// The number-card view model.
#include "match/numbercard/view_model.hpp"

#include <algorithm>

namespace Orvane::Scripts::Match::NumberCard {

namespace MatchCommon = ::Orvane::Scripts::Match::Common;

// Reset comes after Bind, so both hands are empty when the constructor returns, even if a
// subscription hands over a record while it is being made.
ViewModel::ViewModel(MatchCommon::IMatchManager& matchManager) : _matchManager(matchManager) {
  Bind();
  Reset();
}

// Ends the manager subscriptions, whose handlers hold this and must not outlive the object.
ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

void ViewModel::Bind() {
  _matchManager.GamePhase()
      .Subscribe([this](const MatchCommon::GamePhase& phase) {
        switch (phase) {
          case MatchCommon::GamePhase::Result:
            // The value stays true after the first result, so subscribers have to react to the
            // notification itself, not to a change of value; ResetGame works the same way.
            GameSet.SetValueAndForceNotify(true);
            break;
          case MatchCommon::GamePhase::Damage:
            DamagePhase.OnNext(true);
            break;
          case MatchCommon::GamePhase::Reset:
            ResetGame.SetValueAndForceNotify(true);
            // The hands are emptied after the ResetGame notification, so a handler that runs at
            // once still finds the old cards.
            Reset();
            break;
          default:
            break;
        }
      })
      .AddTo(CompositeDisposable);
  _matchManager.NumberCardsFieldEntity()
      .Subscribe([this](const NumberCardsFieldEntity& field) {
        Goal.SetValue(field.Goal);
        UpdateScore(field.NumberCards, field.IsMine);
        if (field.IsMine) {
          _gainMana = field.GainMana;
          _bonusManaText = field.BonusManaText;
        }
        UpdateNumberCard(field.NumberCards, field.IsMine);
      })
      .AddTo(CompositeDisposable);
  _matchManager.LastActionEffectEntity()
      .Subscribe([this](const UserActionEntity& action) { LastUserAction.SetValue(action); })
      .AddTo(CompositeDisposable);
  _matchManager.NumberCardShowDeckEntity()
      .Subscribe([this](const NumberCardShowDeckEntity& record) {
        NumbersInDeck.SetValue(record.Deck);
        NumberCard::ShowDeckViewEntity view;
        view.FaceDownNumbers = record.Deck;
        for (const auto& card : record.OpponentNumberCards) {
          // With 9 and 3 in the deck and the opponent holding a face-down 7 and a face-up 5, the
          // sorted list is 3, 7, 9.
          if (!card.IsFace) view.FaceDownNumbers.push_back(card.Number);
        }
        std::sort(view.FaceDownNumbers.begin(), view.FaceDownNumbers.end());
        view.Goal = Goal.Value();
        int32_t total = 0;
        for (const auto& card : record.PlayerNumberCards) total += card.Number;
        // The goal is the one from the latest field record. At 21, with player cards 10 and 6, the
        // number is 5.
        view.RainbowNumber = view.Goal - total;
        ShowDeckViewEntity.OnNext(view);
      })
      .AddTo(CompositeDisposable);
}

int32_t ViewModel::GetOpponentScore(bool isAll) const {
  int32_t sum = 0;
  for (const auto& card : OpponentCards) {
    if (isAll || card.IsFace) sum += card.Number;
  }
  return sum;
}

void ViewModel::Reset() {
  PlayerCards.Clear();
  OpponentCards.Clear();
}

void ViewModel::UpdateScore(const std::vector<NumberCardEntity>& newCards, bool isMine) {
  if (!isMine) return;
  int32_t sum = 0;
  for (const auto& card : newCards) sum += card.Number;
  _playerScore = sum;
}

void ViewModel::UpdateNumberCard(const std::vector<NumberCardEntity>& newCards, bool isMine) {
  const auto& cards = isMine ? PlayerCards : OpponentCards;
  const std::size_t before = cards.Count();
  if (newCards.size() > before) {
    for (std::size_t i = before; i < newCards.size(); ++i) cards.Add(newCards[i]);
  } else if (newCards.size() < before) {
    // Walks down from the last index so that the remaining indices stay valid: going from 4 cards
    // to 2, it removes index 3, then 2.
    for (std::size_t i = before; i-- > newCards.size();) cards.RemoveAt(i);
  } else {
    for (std::size_t i = 0; i < newCards.size(); ++i) {
      // A card whose number is unchanged raises no event, so a repeated record of the same hand is
      // silent.
      if (cards[i].Number != newCards[i].Number) cards.Set(i, newCards[i]);
    }
  }
}

}  // namespace Orvane::Scripts::Match::NumberCard
