// The deck and hands panel: which card object is where (the deck list and the two hand lists),
// the look-up of a card by its number, the rebuild of the deck for every game, the deck's order,
// and every card animation of the match (draws, replace, exchange, return, burn, replicate,
// eliminate, the drawing spells' effects, the reset and the game result).
//
// Every animation method works in two stages: when it is called it updates the card lists at
// once and reads the positions it needs; the sequence it returns (stopped) only moves objects
// when the command queue plays it. Later animations are thus built against the lists as the
// earlier, not yet played, ones left them. A card object is in at most one list; a card on its
// way out of the game is in none and is destroyed in the last step of its own animation.
//
// Sections: lists and look-ups; deck; draws, replace, exchange; spell effects; reset and result.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "match/numbercard/views/numbers_area_panel.hpp"
#include "match/numbercard/views/result_panel.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class NumbersMainPanel : public ui::Component {
 public:
  static constexpr int NumberOfInitialCardsInDeck = 11;
  static constexpr int BackZIndex = 1;
  static constexpr int FrontZIndex = 2;

  ui::Ref<NumbersAreaPanel> AreaPanel;
  ui::Ref<Views::ResultPanel> ResultPanel;
  ui::Ref<ui::Node> DeckInPoint;
  ui::Ref<ui::ParticleSystem> FlameParticle;
  // A stopped particle template; each exchange makes two copies of it.
  ui::Ref<ui::Node> ExchangeExplosion;

  // --- lists and look-ups
  const CardList& CardsInDeck() const { return _cardsInDeck; }
  const CardList& MyCards() const { return _myCards; }
  const CardList& OpponentCards() const { return _opponentCards; }
  NumberCardView* PlayerDealtCard() const { return _playerDealtCard.Get(); }
  NumberCardView* OpponentDealtCard() const { return _opponentDealtCard.Get(); }
  // A new card object for number under the deck view, at DeckInPoint, face down, blue; in no list.
  NumberCardView* CreateCardObject(int number);
  // The first deck card with number, taken out of the deck list; null when none.
  NumberCardView* GetDrawableCard(int number);
  // The last card of cards with number, left in the list; null when none.
  static NumberCardView* GetCardFromCards(const CardList& cards, int number);

  // --- deck
  // The fresh deck 1 to 11, each card flying in from DeckInPoint 0.1 s after the one before.
  tween::Sequence InitializeCardObject();
  // Puts the deck list into the order of numbersInDeck (see SetDeckOrder).
  void SortDeck(const std::vector<int>& numbersInDeck);
  // SortDeck, then the deck row in that order. A number without a card object gets a new card
  // (flying in from DeckInPoint), and a card object the deck no longer names is destroyed when
  // the sequence plays, so the row on screen always shows the snapshot's deck.
  tween::Sequence SetDeckOrder(const std::vector<int>& numbersInDeck);
  // 1.5 s: the card area cleared and a fresh deck dealt in.
  tween::Sequence ResetAll();

  // --- draws, replace, exchange
  tween::Sequence PlayerDrawAnimation(int number, bool isFaceUp, int goal, int score, ui::Vec3 manaMoveTo,
                                      int gainMana, const std::optional<std::string>& bonusManaText);
  tween::Sequence OpponentDrawAnimation(int number, bool isFaceUp, int score, std::function<void()> action);
  // The hand's face-down card back into the deck and newNumber in its place. When the deck on
  // screen holds no card newNumber, a new card object is made for it, so the hand still shows
  // the snapshot's number.
  tween::Sequence ReplaceAnimation(bool isMine, int oldNumber, int newNumber, int score,
                                   std::function<void()> action);
  // One card of each hand swapped: the player's card number1 (else number2) with the opponent's
  // card number2 (else number1). When a hand holds neither number, nothing changes and the
  // sequence is empty.
  tween::Sequence ExchangeAnimation(int number1, int number2, int playerScore, int opponentScore);

  // --- spell effects
  tween::Sequence ReturnAnimation(bool isMine, int number, int score);
  tween::Sequence BurnAnimation(bool isMine, int number, int score);
  tween::Sequence ReplicateAnimation(int number);
  tween::Sequence EliminateAnimation(int number);
  tween::Sequence PlayDrawLowEffect();
  tween::Sequence PlayDrawHighEffect();
  tween::Sequence PlayPerfectDrawEffect();

  // --- result
  tween::Sequence ShowGameResult(int playerScore, int opponentScore, int goal);

 private:
  Views::DeckView* Deck() const;
  NumbersPosition* Row(bool isMine) const;
  CardList& Hand(bool isMine) { return isMine ? _myCards : _opponentCards; }
  // Every card of the hand to its slot (calculated now for the hand's count) in h, scale 1.
  void LayOutRow(bool isMine);
  tween::Sequence ShowScore(bool isMine, tween::Sequence s, int score);
  tween::Sequence DrawEffect(bool low, bool high);
  void PrepareOpponentFaceDown(NumberCardView& card, const std::function<void()>& action);

  CardList _cardsInDeck;
  CardList _myCards;
  CardList _opponentCards;
  ui::Ref<NumberCardView> _playerDealtCard;
  ui::Ref<NumberCardView> _opponentDealtCard;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
