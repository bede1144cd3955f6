// The deck and hands panel: lists, look-ups, deck, reset and result.
#include "match/numbercard/views/numbers_main_panel.hpp"

#include <algorithm>

#include "match/numbercard/views/card_sound.hpp"
#include "platform/ui/stage.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

// ---------------------------------------------------------------------------------------------
// Lists and look-ups

Views::DeckView* NumbersMainPanel::Deck() const { return AreaPanel ? AreaPanel->DeckView.Get() : nullptr; }

// Null when the area panel or the row is missing; the animations treat that as nothing to do and
// return an empty sequence.
NumbersPosition* NumbersMainPanel::Row(bool isMine) const {
  if (!AreaPanel) return nullptr;
  return isMine ? AreaPanel->MyNumbersView.Get() : AreaPanel->OpponentNumbersView.Get();
}

// Makes a face-down card as a child of the deck view, at DeckInPoint if there is one. It joins no
// list: the caller must store it, or ResetAll will not find it to destroy it.
NumberCardView* NumbersMainPanel::CreateCardObject(int number) {
  Views::DeckView* deck = Deck();
  if (!deck || !deck->NumberCardTemplate) return nullptr;
  ui::Node& node = GetStage().Instantiate(*deck->NumberCardTemplate, deck->GetNode());
  node.SetName("NumberCard");
  if (DeckInPoint) node.SetPosition(DeckInPoint->GetPosition());
  node.SetLocalEulerAngles({0, 180, 0});
  node.SetLocalScale({1, 1, 1});
  node.SetActive(true);
  auto* card = node.GetComponent<NumberCardView>();
  if (!card) return nullptr;
  card->SetNumber(number);
  if (ui::CanvasGroup* group = card->CanvasGroup.Get()) group->SetAlpha(1);
  card->SetBaseColor();
  return card;
}

// Takes the first match out of the deck list and hands it over, so the caller must put it
// somewhere or destroy it. With 3, 5, 3 in the deck, asking for 3 leaves 5, 3. Entries whose card
// is gone are passed over.
NumberCardView* NumbersMainPanel::GetDrawableCard(int number) {
  for (auto it = _cardsInDeck.begin(); it != _cardsInDeck.end(); ++it) {
    NumberCardView* card = it->Get();
    if (card && card->Number() == number) {
      _cardsInDeck.erase(it);
      return card;
    }
  }
  return nullptr;
}

// Searches from the end and removes nothing: in a hand of 4, 7, 4 a search for 4 returns the last
// card. ReplaceAnimation therefore checks the first card itself before it falls back to this.
NumberCardView* NumbersMainPanel::GetCardFromCards(const CardList& cards, int number) {
  for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
    NumberCardView* card = it->Get();
    if (card && card->Number() == number) return card;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Deck

tween::Sequence NumbersMainPanel::InitializeCardObject() {
  tween::Sequence s;
  Views::DeckView* deck = Deck();
  // The cards exist and are listed as soon as this is called; just their slide to the deck point
  // waits for the sequence.
  for (int number = 1; number <= NumberOfInitialCardsInDeck; ++number) {
    NumberCardView* card = CreateCardObject(number);
    if (!card) continue;
    _cardsInDeck.emplace_back(card);
    ui::Ref<NumberCardView> ref(card);
    ui::Ref<Views::DeckView> deckRef(deck);
    // Card 1 leaves at 0.1 s, card 2 at 0.2 s, and a slide takes 0.3 s, so neighbours overlap. The
    // slide is a tween of its own, not part of s, so s ends with the last start and not with the
    // last arrival.
    s.InsertCallback(number * 0.1, [ref, deckRef] {
      if (!ref || !deckRef) return;
      tween::DOMove(ref->GetNode(), deckRef->DeckPoint(), 0.3);
      PlaySE(SEType::CardSlide);
    });
  }
  return s;
}

// Pairs each number with one card and takes that card out of the pool, so two equal numbers get
// two different cards. Numbers without a card are skipped. Cards left over drop out of the deck
// list but stay on screen, which is why SetDeckOrder keeps a copy of the old list.
void NumbersMainPanel::SortDeck(const std::vector<int>& numbersInDeck) {
  CardList old = std::move(_cardsInDeck);
  // A moved-from vector has no guaranteed content, so it is emptied before it is filled again.
  _cardsInDeck.clear();
  for (int number : numbersInDeck) {
    auto it = std::find_if(old.begin(), old.end(), [number](const ui::Ref<NumberCardView>& c) {
      return c && c->Number() == number;
    });
    if (it == old.end()) continue;
    _cardsInDeck.push_back(*it);
    old.erase(it);
  }
}

// Brings the cards into line with the given numbers. With cards 1, 2, 3 and numbers 3, 4, 1,
// sorting leaves 3, 1, card 2 becomes a stray, and a new 4 goes between them, giving 3, 4, 1. The
// list changes at once, the screen when the sequence plays.
tween::Sequence NumbersMainPanel::SetDeckOrder(const std::vector<int>& numbersInDeck) {
  CardList before = _cardsInDeck;
  SortDeck(numbersInDeck);
  // Cards the deck no longer names leave the screen when this plays.
  CardList strays;
  for (const auto& ref : before) {
    // Compares the references, not the numbers, so with two cards of one number and just one still
    // named, the surplus card is the stray.
    if (std::find(_cardsInDeck.begin(), _cardsInDeck.end(), ref) == _cardsInDeck.end()) strays.push_back(ref);
  }
  // Numbers without a card: a new card takes its place in the row, so the row matches the deck.
  CardList rebuilt;
  // A working copy that shrinks as cards are used, so a repeated number cannot claim one card
  // twice.
  CardList available = _cardsInDeck;
  for (int number : numbersInDeck) {
    auto it = std::find_if(available.begin(), available.end(), [number](const ui::Ref<NumberCardView>& c) {
      return c && c->Number() == number;
    });
    if (it != available.end()) {
      rebuilt.push_back(*it);
      available.erase(it);
    } else if (NumberCardView* card = CreateCardObject(number)) {
      rebuilt.emplace_back(card);
    }
  }
  _cardsInDeck = std::move(rebuilt);

  tween::Sequence s;
  if (!strays.empty()) {
    s.InsertCallback(0, [strays] {
      for (const auto& ref : strays) {
        // The card is looked up again when this plays, since it may have been destroyed in the
        // meantime.
        if (NumberCardView* card = ref.Get()) card->GetNode().Destroy();
      }
    });
  }
  Views::DeckView* deck = Deck();
  if (!deck) return s;
  return deck->SetDeckOrder(s, _cardsInDeck);
}

// ---------------------------------------------------------------------------------------------
// Draws, replace, exchange

void NumbersMainPanel::LayOutRow(bool isMine) {
  NumbersPosition* row = Row(isMine);
  if (!row) return;
  const CardList& hand = Hand(isMine);
  // The row is told the hand size before its slots are read, so the positions below are for the
  // hand as it is now.
  row->SetCount(static_cast<int>(hand.size()));
  const double h = row->CardTransitionTime / 2;
  for (std::size_t i = 0; i < hand.size(); ++i) {
    NumberCardView* card = hand[i].Get();
    if (!card) continue;
    // These tweens start at once and belong to no sequence. The draw animations therefore call
    // this from a callback at the moment the row should close up. The scale tween also undoes the
    // 1.3 swelling of a drawn card.
    tween::DOMove(card->GetNode(), row->GetPosition(static_cast<int>(i)), h);
    tween::DOScale(card->GetNode(), 1.0f, h);
  }
}

tween::Sequence NumbersMainPanel::ShowScore(bool isMine, tween::Sequence s, int score) {
  if (!AreaPanel) return s;
  // Callers drop the returned sequence and go on using their own s. They rely on copies of a
  // Sequence sharing one timeline, as do the calls to the deck and row steps below.
  return isMine ? AreaPanel->ShowPlayerScore(std::move(s), score) : AreaPanel->ShowOpponentScore(std::move(s), score);
}

tween::Sequence NumbersMainPanel::PlayerDrawAnimation(int number, bool isFaceUp, int goal, int score,
                                                      ui::Vec3 manaMoveTo, int gainMana,
                                                      const std::optional<std::string>& bonusManaText) {
  tween::Sequence s;
  NumbersPosition* row = Row(true);
  // The row is checked first, so a missing row does not take a card out of the deck. From here on
  // the card counts as part of the hand, before anything has moved.
  NumberCardView* card = row ? GetDrawableCard(number) : nullptr;
  if (!card) return s;
  _playerDealtCard = card;
  _myCards.emplace_back(card);

  ui::Ref<ui::CanvasGroup> badge;
  ui::Ref<ui::Node> badgeNode;
  if (ui::Node* own = card->GainManaPanel.Get()) {
    // The badge is switched on while it is copied, so the copy is made from an active node, then
    // off again. The copy is what fades and flies off; the card's own badge stays in place for
    // another draw.
    own->SetActive(true);
    card->SetGainMana(bonusManaText, gainMana);
    ui::Node& copy = GetStage().Instantiate(*own, card->GetNode());
    copy.SetName("GainManaBadge");
    badgeNode = copy;
    badge = copy.GetComponent<ui::CanvasGroup>();
    if (badge) badge->SetAlpha(0);
    own->SetActive(false);
  }

  const double ctt = row->CardTransitionTime;
  const double h = ctt / 2;
  // With goal 21, a score of 21 plays JustGoal, 22 plays Bust and 20 the plain slide.
  const SEType sound = score == goal ? SEType::JustGoal : score > goal ? SEType::Bust : SEType::CardSlide;
  ui::Ref<NumberCardView> ref(card);
  s.InsertCallback(0, [ref, sound, isFaceUp] {
    if (!ref) return;
    ref->GetNode().SetAsFirstSibling();
    PlaySE(sound);
    if (!isFaceUp) {
      ref->ShowBackNumber(true);
    }
  });
  ui::Node& node = card->GetNode();
  // Without a draw point the target is the card's own position, so it swells where it lies and the
  // timing stays the same.
  s.Insert(0, tween::DOMove(node, row->DrawPoint ? row->DrawPoint->GetPosition() : node.GetPosition(), h));
  s.Insert(0, tween::DOScale(node, 1.3f, h));
  // The drawn card is already in the hand, so a size above 1 means the first card shows no badge.
  // A label must be present, though it may be empty, and the mana must not be 0.
  const bool showBadge = bonusManaText.has_value() && gainMana != 0 && _myCards.size() > 1 && badge;
  if (isFaceUp) {
    // With a transition time of 0.4, a face-up card moves and swells from 0 to 0.2 and turns from
    // 0.2 to 0.4; the score then counts from 0.4 to 1.4. A face-down card skips the turn, so its
    // badge fades in during the move and the count starts at 0.2.
    s.Insert(h, tween::DORotate(node, {0, 0, 0}, h));
    if (showBadge) s.Insert(h, tween::DOFade(*badge, 1, h));
  } else if (showBadge) {
    s.Insert(0, tween::DOFade(*badge, 1, h));
  }
  ShowScore(true, s, score);
  ui::Ref<NumbersMainPanel> self(this);
  // Inserted at a fixed time, 0.8 for a transition time of 0.4, so the row closes up while the
  // score is still counting. The badge's flight starts with it.
  s.InsertCallback(2 * ctt, [self, badge, manaMoveTo, ctt] {
    if (!self) return;
    self->LayOutRow(true);
    if (badge) {
      tween::DOFade(*badge, 0, ctt);
      tween::DOMove(badge->GetNode(), manaMoveTo, ctt);
    }
  });
  s.AppendCallback([badgeNode] {
    if (badgeNode) badgeNode->SetActive(false);
  });
  return s;
}

void NumbersMainPanel::PrepareOpponentFaceDown(NumberCardView& card, const std::function<void()>& action) {
  card.StartGlowing();
  if (ui::Button* button = card.BackButton.Get()) {
    // ReplaceAnimation switches this button off on cards it gives to the player. Such a card may
    // come back through the deck, so the button is switched on again here.
    button->GetNode().SetActive(true);
    button->GetNode().SetLocalEulerAngles({0, 180, 0});
    if (action) button->OnClick().Add(action);
  }
}

tween::Sequence NumbersMainPanel::OpponentDrawAnimation(int number, bool isFaceUp, int score,
                                                        std::function<void()> action) {
  tween::Sequence s;
  NumbersPosition* row = Row(false);
  NumberCardView* card = row ? GetDrawableCard(number) : nullptr;
  if (!card) return s;
  _opponentDealtCard = card;
  _opponentCards.emplace_back(card);
  const bool first = _opponentCards.size() == 1;
  const double ctt = row->CardTransitionTime;
  const double h = ctt / 2;
  ui::Ref<NumberCardView> ref(card);
  ui::Node& node = card->GetNode();
  s.InsertCallback(0, [ref] {
    if (!ref) return;
    ref->GetNode().SetAsFirstSibling();
    PlaySE(SEType::CardSlide);
  });
  // The time at which the row closes up. It starts at 0 for a first card, which goes straight to
  // its slot, and at half a transition for later ones, which visit the draw point first.
  double t = 0;
  if (first) {
    ui::Text* text = AreaPanel ? AreaPanel->OpponentScoreText.Get() : nullptr;
    if (text) {
      // The opponent's first card counts the score down to 0 over one second before any turn.
      // Without the text an interval of the same length keeps the timing.
      s.Append(tween::DOTextInt(*text, NumbersAreaPanel::ReadNumber(text), 0, 1.0).SetEase(tween::Ease::OutExpo));
    } else {
      s.AppendInterval(1.0);
    }
  } else {
    s.Append(tween::DOMove(node, row->DrawPoint ? row->DrawPoint->GetPosition() : node.GetPosition(), h));
    s.Join(tween::DOScale(node, 1.3f, h));
    t = h;
  }
  if (isFaceUp) {
    s.Append(tween::DORotate(node, {0, 0, 0}, h));
    ShowScore(false, s, score);
    // For a later card with a transition time of 0.4 this gives 0.2 + 0.6 = 0.8, two transitions
    // after the start, the same moment as in the player's draw.
    t += 1.5 * ctt;
  } else {
    ui::Ref<NumbersMainPanel> self(this);
    // A face-down card leaves the shown score alone; it glows and takes the click action instead.
    s.AppendCallback([self, ref, action] {
      if (self && ref) self->PrepareOpponentFaceDown(*ref, action);
    });
  }
  ui::Ref<NumbersMainPanel> self(this);
  s.InsertCallback(t, [self] {
    if (self) self->LayOutRow(false);
  });
  return s;
}

tween::Sequence NumbersMainPanel::ReplaceAnimation(bool isMine, int oldNumber, int newNumber, int score,
                                                   std::function<void()> action) {
  tween::Sequence s;
  NumbersPosition* row = Row(isMine);
  Views::DeckView* deck = Deck();
  CardList& hand = Hand(isMine);
  // The replaced card is the hand's face-down first card; with the number twice in the hand the
  // first entry is the one that goes back.
  NumberCardView* back = nullptr;
  if (row && deck) {
    back = !hand.empty() && hand[0] && hand[0]->Number() == oldNumber ? hand[0].Get() : GetCardFromCards(hand, oldNumber);
  }
  if (!back) return s;
  back->StopGlowing();
  const bool deckHeldCards = !_cardsInDeck.empty();
  // Copied before the new card is taken out, so that card scatters with the rest. The returning
  // card is not in the copy, as it still lies in the hand.
  const CardList scattered = _cardsInDeck;
  NumberCardView* next = GetDrawableCard(newNumber);
  // If the deck holds no such number, a new card is made, so the replacement still goes ahead.
  if (!next) next = CreateCardObject(newNumber);
  if (!next) return s;
  hand.erase(std::find(hand.begin(), hand.end(), ui::Ref<NumberCardView>(back)));
  // The new card goes to the front whatever place the old one had, which is why it moves to slot 0
  // below.
  hand.insert(hand.begin(), ui::Ref<NumberCardView>(next));
  _cardsInDeck.emplace_back(back);
  const ui::Vec3 slot0 = row->GetPosition(0);
  const double ctt = row->CardTransitionTime;
  // With a transition time of 0.4 the heap scatters from 0 to 0.3, the old card returns until 0.7,
  // the new one arrives at 1.1 and the deck gathers until 1.3. An empty deck has nothing to
  // scatter, so the moves start at 0.
  const double start = deckHeldCards ? DeckView::ScatterDuration : 0.0;

  if (deckHeldCards) deck->ScatterCards(s, scattered);
  s.InsertCallback(start, [] { PlaySE(SEType::CardSlide); });
  s.Insert(start, tween::DOMove(back->GetNode(), deck->DeckPoint(), ctt));
  ui::Ref<NumberCardView> backRef(back);
  ui::Ref<NumberCardView> nextRef(next);
  ui::Ref<NumbersMainPanel> self(this);
  // Runs when the old card has reached the deck point, so its number does not vanish on the way.
  // The player sees the number on the new card's back and its button is switched off; an
  // opponent's card glows and takes the action instead.
  s.InsertCallback(start + ctt, [self, backRef, nextRef, isMine, action] {
    if (backRef) backRef->ShowBackNumber(false);
    if (!nextRef) return;
    if (isMine) {
      nextRef->ShowBackNumber(true);
      if (ui::Button* b = nextRef->BackButton.Get()) b->GetNode().SetActive(false);
    } else if (self) {
      self->PrepareOpponentFaceDown(*nextRef, action);
    }
  });
  s.Insert(start + ctt, tween::DORotate(next->GetNode(), {0, 180, 0}, ctt));
  s.Insert(start + ctt, tween::DOMove(next->GetNode(), slot0, ctt));
  // By now the list holds the returned card and no longer the new one, so the gather turns the
  // former face down and leaves the latter in the hand.
  deck->GatherCards(s, _cardsInDeck);
  ShowScore(isMine, s, score);
  return s;
}

tween::Sequence NumbersMainPanel::ExchangeAnimation(int number1, int number2, int playerScore, int opponentScore) {
  tween::Sequence s;
  NumberCardView* mine = GetCardFromCards(_myCards, number1);
  // Together with the fallback for theirs, this accepts the two numbers in either order. If the
  // player holds 4 and the opponent 9, a call with 9 and 4 still finds both cards.
  if (!mine) mine = GetCardFromCards(_myCards, number2);
  // number1 is the player's card and number2 the opponent's; the opponent may hold number1 too.
  NumberCardView* theirs = GetCardFromCards(_opponentCards, number2);
  if (!theirs) theirs = GetCardFromCards(_opponentCards, number1);
  NumbersPosition* myRow = Row(true);
  NumbersPosition* opponentRow = Row(false);
  if (!mine || !theirs || !myRow || !opponentRow) return s;
  auto mineAt = std::find(_myCards.begin(), _myCards.end(), ui::Ref<NumberCardView>(mine));
  auto theirsAt = std::find(_opponentCards.begin(), _opponentCards.end(), ui::Ref<NumberCardView>(theirs));
  const int myIndex = static_cast<int>(mineAt - _myCards.begin());
  const int opponentIndex = static_cast<int>(theirsAt - _opponentCards.begin());
  // Both slots are read before the entries are swapped. Hand sizes do not change, so the rows need
  // no new layout.
  const ui::Vec3 mySlot = myRow->GetPosition(myIndex);
  const ui::Vec3 opponentSlot = opponentRow->GetPosition(opponentIndex);
  *mineAt = ui::Ref<NumberCardView>(theirs);
  *theirsAt = ui::Ref<NumberCardView>(mine);

  std::vector<ui::Ref<ui::Node>> explosions;
  if (ExchangeExplosion) {
    // Each card gets its own copy as a child, so the explosion goes along when the card jumps to
    // the other hand. It is stopped here so that it waits for the callback at 0.
    for (NumberCardView* card : {mine, theirs}) {
      ui::Node& copy = GetStage().Instantiate(*ExchangeExplosion, card->GetNode());
      copy.SetAnchoredPosition({0, 0});
      copy.SetActive(true);
      if (auto* p = copy.GetComponent<ui::ParticleSystem>()) p->Stop(true);
      explosions.emplace_back(copy);
    }
  }
  s.InsertCallback(0, [explosions] {
    for (const auto& e : explosions) {
      if (!e) continue;
      if (auto* p = e->GetComponent<ui::ParticleSystem>()) p->Play();
    }
    PlaySE(SEType::SpellExchangeExplosion);
  });
  // Zero duration: the cards change places in one step as the explosions begin.
  s.Insert(0, tween::DOMove(mine->GetNode(), opponentSlot, 0));
  s.Insert(0, tween::DOMove(theirs->GetNode(), mySlot, 0));
  s.AppendInterval(0.2);
  // The counts are appended one after the other: the player's from 0.2 to 1.2, the opponent's from
  // 1.2 to 2.2. The explosion copies are removed after that.
  ShowScore(true, s, playerScore);
  ShowScore(false, s, opponentScore);
  s.AppendCallback([explosions] {
    for (const auto& e : explosions) {
      if (e) e->Destroy();
    }
  });
  return s;
}

// ---------------------------------------------------------------------------------------------
// Spell effects

tween::Sequence NumbersMainPanel::ReturnAnimation(bool isMine, int number, int score) {
  tween::Sequence s;
  NumbersPosition* row = Row(isMine);
  Views::DeckView* deck = Deck();
  CardList& hand = Hand(isMine);
  NumberCardView* card = row && deck ? GetCardFromCards(hand, number) : nullptr;
  if (!card) return s;
  card->StopGlowing();
  // Scatters the deck as it is without the returning card. That card joins the list after the row
  // step has been added, so it is part of the gather but not of the scatter.
  deck->ScatterCards(s, _cardsInDeck);
  // Erased first because the row step is given the hand that remains.
  hand.erase(std::find(hand.begin(), hand.end(), ui::Ref<NumberCardView>(card)));
  row->ReturnAnimation(s, *card, hand, deck->DeckPoint());
  _cardsInDeck.emplace_back(card);
  deck->GatherCards(s, _cardsInDeck);
  ShowScore(isMine, s, score);
  return s;
}

tween::Sequence NumbersMainPanel::BurnAnimation(bool isMine, int number, int score) {
  tween::Sequence s;
  NumbersPosition* row = Row(isMine);
  CardList& hand = Hand(isMine);
  NumberCardView* card = row ? GetCardFromCards(hand, number) : nullptr;
  if (!card) return s;
  card->StopGlowing();
  // From here the card is in no list, so ResetAll could not find it. The callback appended below
  // is what destroys it.
  hand.erase(std::find(hand.begin(), hand.end(), ui::Ref<NumberCardView>(card)));
  const ui::Vec3 gateway =
      AreaPanel && AreaPanel->GatewayPoint ? AreaPanel->GatewayPoint->GetPosition() : card->GetNode().GetPosition();
  row->BurnAnimation(s, *card, hand, gateway, FlameParticle.Get());
  ui::Ref<NumberCardView> ref(card);
  // Appended before the score, so the card is gone when the count begins.
  s.AppendCallback([ref] {
    if (ref) ref->GetNode().Destroy();
  });
  ShowScore(isMine, s, score);
  return s;
}

tween::Sequence NumbersMainPanel::ReplicateAnimation(int number) {
  tween::Sequence s;
  Views::DeckView* deck = Deck();
  if (!deck) return s;
  NumberCardView* card = CreateCardObject(number);
  if (!card) return s;
  const ui::Vec3 gateway =
      AreaPanel && AreaPanel->GatewayPoint ? AreaPanel->GatewayPoint->GetPosition() : deck->DeckPoint();
  deck->Replicate(s, *card, gateway);
  // The new card is not in the list yet, so just the old deck scatters and gathers around it,
  // while MoveToDeck brings the new one in between. It is listed last, ready for the next deck
  // step.
  deck->ScatterCards(s, _cardsInDeck);
  deck->MoveToDeck(s, *card);
  deck->GatherCards(s, _cardsInDeck);
  _cardsInDeck.emplace_back(card);
  return s;
}

tween::Sequence NumbersMainPanel::EliminateAnimation(int number) {
  Views::DeckView* deck = Deck();
  if (!deck) return tween::Sequence();
  // Removes the card from the deck list at once, before the sequence plays. The rest of the deck
  // is neither scattered nor gathered here.
  NumberCardView* card = GetDrawableCard(number);
  if (!card) return tween::Sequence();
  const ui::Vec3 gateway =
      AreaPanel && AreaPanel->GatewayPoint ? AreaPanel->GatewayPoint->GetPosition() : deck->DeckPoint();
  tween::Sequence s = deck->Eliminate(*card, gateway);
  ui::Ref<NumberCardView> ref(card);
  s.AppendCallback([ref] {
    if (ref) ref->GetNode().Destroy();
  });
  return s;
}

tween::Sequence NumbersMainPanel::DrawEffect(bool low, bool high) {
  tween::Sequence s;
  Views::DeckView* deck = Deck();
  // An empty reference stands for a side that is not wanted or a missing deck. The sound and the
  // one-second wait happen in either case, so the timing stays the same.
  ui::Ref<ui::ParticleSystem> lowParticle = deck && low ? deck->DrawLowParticle : ui::Ref<ui::ParticleSystem>();
  ui::Ref<ui::ParticleSystem> highParticle = deck && high ? deck->DrawHighParticle : ui::Ref<ui::ParticleSystem>();
  s.InsertCallback(0, [lowParticle, highParticle] {
    for (const auto& p : {lowParticle, highParticle}) {
      if (!p) continue;
      p->GetNode().SetActive(true);
      p->Play();
    }
    PlaySE(SEType::SpellDraw);
  });
  s.AppendInterval(1.0);
  s.AppendCallback([lowParticle, highParticle] {
    for (const auto& p : {lowParticle, highParticle}) {
      if (p) p->Stop();
    }
  });
  return s;
}

tween::Sequence NumbersMainPanel::PlayDrawLowEffect() { return DrawEffect(true, false); }
tween::Sequence NumbersMainPanel::PlayDrawHighEffect() { return DrawEffect(false, true); }
tween::Sequence NumbersMainPanel::PlayPerfectDrawEffect() { return DrawEffect(true, true); }

// ---------------------------------------------------------------------------------------------
// Reset and result

tween::Sequence NumbersMainPanel::ResetAll() {
  tween::Sequence s;
  ui::Ref<NumbersMainPanel> self(this);
  s.InsertCallback(0, [self] {
    if (!self) return;
    if (self->ResultPanel) self->ResultPanel->GetNode().SetSiblingIndex(BackZIndex);
    if (self->AreaPanel) self->AreaPanel->GetNode().SetSiblingIndex(FrontZIndex);
  });
  // The steps at 0 depend on their order: this one needs the lists still filled to find the cards,
  // and the later callback empties them and deals the new deck. Swapping the two would destroy the
  // new cards or leave the old ones on screen.
  s.InsertCallback(0, [self] {
    if (!self) return;
    for (const CardList* list : {&self->_cardsInDeck, &self->_myCards, &self->_opponentCards}) {
      for (const auto& ref : *list) {
        if (NumberCardView* card = ref.Get()) card->GetNode().Destroy();
      }
    }
  });
  if (ResultPanel) s.Insert(0, ResultPanel->Hide(_myCards, _opponentCards));
  s.InsertCallback(0, [self] {
    if (!self) return;
    self->_cardsInDeck.clear();
    self->_myCards.clear();
    self->_opponentCards.clear();
    self->_playerDealtCard = nullptr;
    self->_opponentDealtCard = nullptr;
    // Called inside the callback so the new cards are created at play time, after the old ones
    // were destroyed. It runs as a sequence of its own, tied to this panel.
    self->InitializeCardObject().SetLink(*self).Play();
  });
  // Holds the caller while the deck is dealt. Card n lands at 0.1 n + 0.3 s, so card 12 lands just
  // at 1.5 s.
  s.AppendInterval(1.5);
  return s;
}

tween::Sequence NumbersMainPanel::ShowGameResult(int playerScore, int opponentScore, int goal) {
  tween::Sequence s;
  ui::Ref<NumbersMainPanel> self(this);
  // Brings the result panel in front of the area panel; ResetAll swaps them back.
  s.InsertCallback(0, [self] {
    if (!self) return;
    if (self->AreaPanel) self->AreaPanel->GetNode().SetSiblingIndex(BackZIndex);
    if (self->ResultPanel) self->ResultPanel->GetNode().SetSiblingIndex(FrontZIndex);
  });
  if (!ResultPanel) return s;
  return ResultPanel->ShowResult(s, _myCards, playerScore, _opponentCards, opponentScore, goal);
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
