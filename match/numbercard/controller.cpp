// The number-card controller: bindings from the view model to the card area's panels.
#include "match/numbercard/controller.hpp"

#include <spdlog/spdlog.h>

#include <charconv>

#include "match/entities/enum_extensions.hpp"
#include "match/numbercard/views/card_area_layout.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/ui/stage.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::NumberCard {
namespace {

namespace MatchCommon = ::Orvane::Scripts::Match::Common;
using ::Orvane::Scripts::Common::MessageBroker;
using ::Orvane::Scripts::Match::Connection::BehaviorStatus;
using ::Orvane::Scripts::Match::Dialog::BehaviorStatusMessage;
using ::Orvane::Scripts::Common::EnumExtensions;
using ::Orvane::Scripts::Match::Tutorial::TutorialCloseShowDeckMessage;
using ::Orvane::Scripts::Match::Tutorial::TutorialEndSpellEffectMessage;
using UserActionNames = ::Orvane::Scripts::Match::Entities::UserActionEntity::UserActionNames;

::Common::CommandQueue& Queue() { return ::Common::CommandQueue::Instance(); }

// The whole text must be one decimal number that fits an int: "12" gives 12, while "", "12a", "+3"
// and an overflowing number give none.
std::optional<int> ParseNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  const auto [ptr, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

void PublishEndSpellEffect() { MessageBroker::Default().Publish(TutorialEndSpellEffectMessage{}); }

// Runs work now when on the main thread, else posts it there. The manager publishes on the main
// thread, so the card area queues its animations inside the snapshot's handling, in the order
// the manager published, between those of the other controllers of the screen.
void OnMainThread(std::function<void()> work) {
  if (rx::MainLoop::Current().IsMainThread()) {
    work();
  } else {
    rx::MainLoop::Current().Post(std::move(work));
  }
}

// The source's values handed on at once on the main thread, posted there from any other.
template <class T>
rx::Observable<T> OnMainThread(const rx::Observable<T>& source) {
  // Each subscription to the result subscribes to source again, and disposing it ends that inner
  // subscription. Only values change thread; errors and completion are passed on wherever the
  // source raises them.
  return rx::Observable<T>([source](rx::Observer<T> o) {
    return source.Subscribe(rx::Observer<T>{[o](const T& v) {
                                              // The observer and the value are captured by copy
                                              // because posted work can run after the source's
                                              // reference has ended.
                                              OnMainThread([o, v] {
                                                if (o.OnNext) o.OnNext(v);
                                              });
                                            },
                                            o.OnError, o.OnCompleted});
  });
}

}  // namespace

Controller& Controller::Create(ui::Node& parent) {
  const Views::CardArea area = Views::BuildNumberCardArea(parent, ObjectName);
  auto& controller = area.Root->AddComponent<Controller>();
  // Bind looks at both panels when it attaches the button handlers, so they have to be set before
  // Start runs.
  controller.NumbersMainPanel = area.MainPanel;
  controller.ShowDeckPanel = area.ShowDeck;
  return controller;
}

// Keeps a manager that was set beforehand; otherwise it takes the first component on the manager's
// stage object that implements IMatchManager.
void Controller::Start() {
  if (!_matchManager) {
    if (ui::Node* node = GetStage().FindObject(MatchManagerObjectName)) {
      for (const auto& component : node->GetComponentList()) {
        if (auto* manager = dynamic_cast<MatchCommon::IMatchManager*>(component.get())) {
          _matchManager = manager;
          break;
        }
      }
    }
  }
  if (!_matchManager) {
    spdlog::error("NumberCard::Controller: no match manager on '{}'", MatchManagerObjectName);
    // Without a manager there is no view model and nothing is bound, which is why OnDestroy tests
    // _viewModel.
    return;
  }
  // Bind dereferences the view model, so it has to exist first.
  _viewModel = std::make_unique<ViewModel>(*_matchManager);
  Bind();
}

void Controller::OnDestroy() {
  // The controller's own bindings go first, so nothing the view model does while it is being
  // disposed can reach the panels through them.
  _compositeDisposable.Dispose();
  if (_viewModel) _viewModel->CompositeDisposable.Dispose();
}

// The common way into the shared queue for animations that must wait their turn. The link ties the
// sequence to this controller; views that react to a click use PlayInstantly instead.
void Controller::Enqueue(tween::Sequence sequence, std::function<void()> onComplete) {
  sequence.SetLink(*this);
  Queue().Enqueue(std::move(sequence), std::move(onComplete));
}

// Gives none both when there has been no action and when the latest action carries no spell id.
// The kind of the action is not checked.
std::optional<std::string> Controller::LastSpellId() const {
  const auto& action = _viewModel->LastUserAction.Value();
  return action ? action->SpellId : std::nullopt;
}

ui::Vec3 Controller::ManaPosition() const {
  if (ManaPanel) return ManaPanel->GetPosition();
  return ui::Vec3{160, 260, 0};  // where the player's area keeps its mana display
}

std::function<void()> Controller::ShowDeckAction() {
  // The returned callback is handed to animations and may run much later, so it holds a guarded
  // reference instead of this and does nothing once the controller is gone.
  ui::Ref<Controller> self(this);
  return [self] {
    if (self) self->ShowDeck();
  };
}

void Controller::ShowDeck() {
  if (!ShowDeckPanel) return;
  // Bypasses the queue so that the view opens even while card animations are waiting. The
  // CardNavigation status published next is set back to None by the background button.
  Queue().PlayInstantly(ShowDeckPanel->ShowAnimation().SetLink(*this));
  MessageBroker::Default().Publish(BehaviorStatusMessage{BehaviorStatus::CardNavigation});
}

// A removal event does not say why the card left, so the id of the last spell picks the animation.
// The end message is passed as the completion callback and therefore follows the animation. Any
// other id, or none, logs an error and queues nothing.
void Controller::RemovedNumberCard(const std::optional<std::string>& lastCastSpellId, bool isMine, int number,
                                   int score) {
  const std::string id = lastCastSpellId.value_or("");
  if (!NumbersMainPanel) return;
  if (id == "Return" || id == "Remove") {
    Enqueue(NumbersMainPanel->ReturnAnimation(isMine, number, score), PublishEndSpellEffect);
  } else if (id == "Burn") {
    Enqueue(NumbersMainPanel->BurnAnimation(isMine, number, score), PublishEndSpellEffect);
  } else {
    spdlog::error("Undefined Spell");
  }
}

void Controller::OnLastUserAction(const std::optional<ViewModel::UserActionEntity>& action) {
  // Name holds description text, so it is compared with the description of Spell. Draws, stays and
  // spells without an Effect stop here.
  if (!action || action->Name != EnumExtensions::GetDescription(UserActionNames::Spell) || !action->Effect) return;
  tween::Sequence sequence;
  std::function<void()> onComplete;
  const std::string id = action->SpellId.value_or("");
  // An Effect that is not a plain number counts as 0; the three draw effects below do not use it.
  const int n = ParseNumber(action->Effect).value_or(0);
  Views::NumbersMainPanel& panel = *NumbersMainPanel;
  if (id == "ReplicateHigh" || id == "ReplicateMiddle" || id == "ReplicateLow") {
    sequence = panel.ReplicateAnimation(n);
  } else if (id == "EliminateHigh" || id == "EliminateMiddle" || id == "EliminateLow") {
    sequence = panel.EliminateAnimation(n);
    // Among the effects chosen here, only the eliminations report their end. Spells that take a
    // card out of a hand report it from RemovedNumberCard.
    onComplete = PublishEndSpellEffect;
  } else if (id == "Replace") {
    // Shows just the elimination half of Replace; the swap itself is queued by the hand's replace
    // binding, which also opens the deck view.
    sequence = panel.EliminateAnimation(n);
  } else if (id == "DrawLow") {
    sequence = panel.PlayDrawLowEffect();
  } else if (id == "DrawHigh") {
    sequence = panel.PlayDrawHighEffect();
  } else if (id == "PerfectDraw") {
    sequence = panel.PlayPerfectDrawEffect();
  }
  // An id not listed above still reaches this call, with an empty sequence and no callback.
  Enqueue(sequence, std::move(onComplete));
}

void Controller::OnGoal(int goal, const std::optional<std::string>& spellId) {
  Views::NumbersAreaPanel* area = NumbersMainPanel->AreaPanel.Get();
  if (!area) return;
  // An absent spell id compares unequal, so a goal that no spell caused takes the plain ShowGoal
  // path.
  if (spellId == std::optional<std::string>("ChangeTheGoal")) {
    Enqueue(area->ChangeTheGoalEffect(goal));
  } else {
    Enqueue(area->ShowGoal(goal));
  }
}

// An exchange swaps one card of each hand, so it shows as a replacement in each hand whose old
// and new numbers mirror each other. The two hands' latest replacements are paired whenever
// either hand reports one; a pair is shown as one exchange when it is such a mirror and neither
// of its replacements has been shown yet. In a run of exchanges that is every second pair, and
// the very first pair of the match (what the counter counts); a replacement left over from a
// Replace spell in the other hand is never paired with an exchange by mistake.
void Controller::OnReplacement(bool isMine, int oldNumber, int newNumber,
                               const std::optional<std::string>& spellId) {
  (isMine ? _playerReplacement : _opponentReplacement) = Replacement{oldNumber, newNumber, false};
  // In the first exchange of a match the hand that reports first stops here, and the second report
  // completes the pair.
  if (!_playerReplacement || !_opponentReplacement) return;
  // The replacement has already been recorded above, so other spells update their hand's latest
  // entry without showing an exchange.
  if (spellId != std::optional<std::string>("Exchange")) return;
  Replacement& mine = *_playerReplacement;
  Replacement& theirs = *_opponentReplacement;
  // If the player's card goes from 3 to 8 and the opponent's from 8 to 3, then 3 equals 3 and 8
  // equals 8, a mirror. If the player next goes from 8 to 5, that is compared with the opponent's
  // old 8 to 3 and fails, until the opponent reports 5 to 8.
  const bool mirror = mine.OldNumber == theirs.NewNumber && mine.NewNumber == theirs.OldNumber;
  // The Shown flags matter when the same swap happens twice: a new 3 to 8 would mirror the
  // opponent's earlier 8 to 3 and play before the opponent's own event arrived.
  if (!mirror || mine.Shown || theirs.Shown) {
    // Counts the pairs passed over since the last exchange shown; the decision above does not
    // depend on it.
    ++_exchangeReplacementCount;
    return;
  }
  // Marks both entries as used up. A hand's next replacement overwrites its entry with Shown
  // false.
  mine.Shown = theirs.Shown = true;
  _exchangeReplacementCount = 0;
  Enqueue(NumbersMainPanel->ExchangeAnimation(mine.OldNumber, theirs.OldNumber, _viewModel->PlayerScore(),
                                              _viewModel->GetOpponentScore(false)));
}

// For events whose animation depends on the spell that caused them. The spell id is read when the
// event fires, not when the posted work runs, so a later action cannot change it. This relies on
// LastUserAction already holding the causing action when the view model changes a card or the
// goal.
template <class T, class F>
rx::Subscription Controller::BindWithSpell(const rx::Observable<T>& source, F fn) {
  ui::Ref<Controller> self(this);
  return source.Subscribe([self, fn](const T& value) {
    if (!self) return;
    std::optional<std::string> spellId = self->LastSpellId();
    OnMainThread([self, fn, value, spellId] {
      // Checked a second time because the controller may be destroyed between posting and running.
      if (self) fn(*self, value, spellId);
    });
  });
}

// Connects each stream of the view model to one panel animation and puts the subscription in the
// bag that OnDestroy disposes. Sources that need the causing spell go through BindWithSpell, the
// others through OnMainThread with the guard. It is meant to run once, from Start, since a second
// call would subscribe everything again and queue each animation twice.
void Controller::Bind() {
  ViewModel& vm = *_viewModel;
  auto& bag = _compositeDisposable;
  ui::Ref<Controller> self(this);
  // Every binding reaches the controller through this guard, so nothing runs once it is gone.
  auto guard = [self](auto fn) {
    return [self, fn](const auto& value) {
      if (self) fn(*self, value);
    };
  };

  // 1. The deck's show-deck button.
  if (NumbersMainPanel && NumbersMainPanel->AreaPanel && NumbersMainPanel->AreaPanel->DeckView) {
    // The button is looked up once, now; a deck view attached later would not get this handler.
    if (ui::Button* button = NumbersMainPanel->AreaPanel->DeckView->ShowDeckButton.Get()) {
      button->OnClickAsObservable()
          .Subscribe(guard([](Controller& c, const rx::Unit&) { c.ShowDeck(); }))
          .AddTo(bag);
    }
  }
  // 2. The show-deck view's background closes it.
  if (ShowDeckPanel && ShowDeckPanel->BackgroundButton) {
    ShowDeckPanel->BackgroundButton->OnClickAsObservable()
        .Subscribe(guard([](Controller& c, const rx::Unit&) {
          // Played at once, like the opening, so closing does not wait behind queued card
          // animations.
          Queue().PlayInstantly(c.ShowDeckPanel->HideAnimation().SetLink(c));
          MessageBroker::Default().Publish(BehaviorStatusMessage{BehaviorStatus::None});
        }))
        .AddTo(bag);
  }
  // 3. The deck's order.
  OnMainThread(vm.NumbersInDeck.AsObservable())
      .Subscribe(guard([](Controller& c, const std::vector<int32_t>& numbers) {
        // Queued, so a new deck order appears after the animations already waiting.
        c.Enqueue(c.NumbersMainPanel->SetDeckOrder(numbers));
      }))
      .AddTo(bag);
  // 4. The show-deck contents, at once.
  OnMainThread(vm.ShowDeckViewEntity.AsObservable())
      .Subscribe(guard([](Controller& c, const ShowDeckViewEntity& view) {
        if (!c.ShowDeckPanel) return;
        // The room left before the goal is passed. With goal 21 and score 15 it is 6: a 6 lands
        // exactly on the goal and counts as safe, a 7 as bust. Once the score is above the goal
        // the room is negative and every positive card is bust.
        const int room = view.Goal - c._viewModel->PlayerScore();
        std::vector<int> safe;
        std::vector<int> bust;
        for (int n : view.FaceDownNumbers) (n <= room ? safe : bust).push_back(n);
        c.ShowDeckPanel->AddCards(safe, bust, view.RainbowNumber);
      }))
      .AddTo(bag);
  // 5. The spell's effect.
  OnMainThread(vm.LastUserAction.AsObservable())
      .Subscribe(guard([](Controller& c, const std::optional<ViewModel::UserActionEntity>& action) {
        c.OnLastUserAction(action);
      }))
      .AddTo(bag);
  // 6. The game result.
  OnMainThread(vm.GameSet.AsObservable())
      .Subscribe(guard([](Controller& c, const bool& set) {
        // The stream carries false as well, and only true calls for the result.
        if (!set) return;
        ViewModel& m = *c._viewModel;
        // Scores and goal are read while the event is handled, not when the queue reaches the
        // animation, so a later change of the view model does not alter the result shown.
        c.Enqueue(c.NumbersMainPanel->ShowGameResult(m.PlayerScore(), m.GetOpponentScore(true), m.Goal.Value()));
      }))
      .AddTo(bag);
  // 7. The reset of the card area; the next game starts once the fresh deck is dealt.
  OnMainThread(vm.ResetGame.AsObservable())
      .Subscribe(guard([](Controller& c, const bool& reset) {
        if (!reset) return;
        // The area's reset is queued ahead of ResetAll, and the next game is requested from the
        // completion of ResetAll. Asking earlier could bring new cards while the old ones are
        // still being cleared.
        if (Views::NumbersAreaPanel* area = c.NumbersMainPanel->AreaPanel.Get()) c.Enqueue(area->Reset());
        // The callback outlives this handler, so it carries a guarded reference rather than c.
        ui::Ref<Controller> ref(&c);
        c.Enqueue(c.NumbersMainPanel->ResetAll(), [ref] {
          if (ref && ref->_matchManager) ref->_matchManager->StartGame();
        });
      }))
      .AddTo(bag);
  // 8. The goal.
  BindWithSpell(vm.Goal.AsObservable(), [](Controller& c, const int32_t& goal, const std::optional<std::string>& spell) {
    c.OnGoal(goal, spell);
  }).AddTo(bag);
  // 9-11. The player's hand.
  OnMainThread(vm.PlayerCards.ObserveAdd())
      .Subscribe(guard([](Controller& c, const rx::CollectionAddEvent<ViewModel::NumberCardEntity>& e) {
        ViewModel& m = *c._viewModel;
        // Score, mana gain and bonus text are taken from the view model at the moment the card is
        // added, so they belong to this draw even if the animation has to wait.
        c.Enqueue(c.NumbersMainPanel->PlayerDrawAnimation(e.Value.Number, e.Value.IsFace, m.Goal.Value(),
                                                          m.PlayerScore(), c.ManaPosition(), m.GainMana(),
                                                          m.BonusManaText()));
      }))
      .AddTo(bag);
  using Card = ViewModel::NumberCardEntity;
  using Spell = std::optional<std::string>;
  // Needs the spell id because RemovedNumberCard chooses between the return and burn animations by
  // it.
  BindWithSpell(vm.PlayerCards.ObserveRemove(),
                [](Controller& c, const rx::CollectionRemoveEvent<Card>& e, const Spell& spell) {
                  c.RemovedNumberCard(spell, true, e.Value.Number, c._viewModel->PlayerScore());
                })
      .AddTo(bag);
  BindWithSpell(vm.PlayerCards.ObserveReplace(),
                [](Controller& c, const rx::CollectionReplaceEvent<Card>& e, const Spell& spell) {
                  // Replace and Exchange both arrive as a replaced card. Replace is animated here
                  // for one hand alone, then the deck view opens through the callback.
                  if (spell == Spell("Replace")) {
                    c.Enqueue(c.NumbersMainPanel->ReplaceAnimation(true, e.OldValue.Number, e.NewValue.Number,
                                                                   c._viewModel->PlayerScore(), c.ShowDeckAction()));
                  }
                  // Called for every replacement so that the hand's latest entry stays current; it
                  // queues something only for Exchange, so no card is animated twice.
                  c.OnReplacement(true, e.OldValue.Number, e.NewValue.Number, spell);
                })
      .AddTo(bag);
  // 12-14. The opponent's hand.
  OnMainThread(vm.OpponentCards.ObserveAdd())
      .Subscribe(guard([](Controller& c, const rx::CollectionAddEvent<ViewModel::NumberCardEntity>& e) {
        // Unlike the player's draw, this one takes no goal or mana values but receives the
        // callback that opens the deck view.
        c.Enqueue(c.NumbersMainPanel->OpponentDrawAnimation(e.Value.Number, e.Value.IsFace,
                                                            c._viewModel->GetOpponentScore(false),
                                                            c.ShowDeckAction()));
      }))
      .AddTo(bag);
  BindWithSpell(vm.OpponentCards.ObserveRemove(),
                [](Controller& c, const rx::CollectionRemoveEvent<Card>& e, const Spell& spell) {
                  // The false marks the opponent's hand, and the score passed along is the
                  // opponent's to match.
                  c.RemovedNumberCard(spell, false, e.Value.Number, c._viewModel->GetOpponentScore(false));
                })
      .AddTo(bag);
  BindWithSpell(vm.OpponentCards.ObserveReplace(),
                [](Controller& c, const rx::CollectionReplaceEvent<Card>& e, const Spell& spell) {
                  if (spell == Spell("Replace")) {
                    c.Enqueue(c.NumbersMainPanel->ReplaceAnimation(false, e.OldValue.Number, e.NewValue.Number,
                                                                   c._viewModel->GetOpponentScore(false),
                                                                   c.ShowDeckAction()));
                  }
                  // Mirrors the player's binding: an exchange raises one event in each hand, and
                  // whichever comes second finds the pair complete.
                  c.OnReplacement(false, e.OldValue.Number, e.NewValue.Number, spell);
                })
      .AddTo(bag);
  // 16. The tutorial closes the show-deck view.
  OnMainThread(MessageBroker::Default().Receive<TutorialCloseShowDeckMessage>())
      .Subscribe(guard([](Controller& c, const TutorialCloseShowDeckMessage&) {
        // Hides the view without publishing a BehaviorStatus, unlike the background button, which
        // also publishes None.
        if (c.ShowDeckPanel) Queue().PlayInstantly(c.ShowDeckPanel->HideAnimation().SetLink(c));
      }))
      .AddTo(bag);
}

}  // namespace Orvane::Scripts::Match::NumberCard
