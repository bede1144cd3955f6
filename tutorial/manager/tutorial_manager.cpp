// The tutorial's match manager.
#include "tutorial/manager/tutorial_manager.hpp"

#include <spdlog/spdlog.h>

#include <functional>
#include <map>
#include <utility>

#include "match/spells/inventory/views/spell_list_panel.hpp"
#include "platform/ui/device.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"
#include "tutorial/views/tutorial_views.hpp"

namespace Orvane::Scripts::Match::Tutorial {

namespace {

using Gen = TutorialDataGenerator;
using Scripts::Common::MessageBroker;

// Runs a scripted match locally. Player actions and OpponentStay change the one shared match,
// _cachedMatch, through the generator, and Push hands a copy of each step to the base manager.
// Traffic with the overlay goes both ways: its stages call entry points by name through a table,
// while turn changes, results and tutorial messages go back to it as named events. The constructor
// must build the match before it binds the core, and the overlay manager must be set before
// BindOverlay. The first push waits for StartTutorial.
overlay::OverlayManager* FindOverlayManager(ui::Node& screenRoot) {
  ui::Node* node = screenRoot.Find(TutorialManager::OverlayManagerName);
  overlay::OverlayManager* found = node ? node->GetComponent<overlay::OverlayManager>() : nullptr;
  if (!found) spdlog::error("TutorialManager: no overlay manager named '{}' in the screen", TutorialManager::OverlayManagerName);
  return found;
}

}  // namespace

// The lookup runs before any member of this object exists, so it is a free function. A null result
// is passed on as it is.
TutorialManager::TutorialManager(ui::Node& screenRoot) : TutorialManager(FindOverlayManager(screenRoot)) {}

// With a null overlay manager just the language step is skipped; the match, the core, the message
// subscriptions and the spells are still set up.
TutorialManager::TutorialManager(overlay::OverlayManager* overlayManager) {
  // 1. The overlay facility's manager (the screen object holding this manager makes it the
  //    screen's match manager).
  OverlayManager = overlayManager;
  // 2. The overlay's language follows the device.
  if (overlayManager)
    overlayManager->SetLanguage(static_cast<int>(ui::Device::IsSystemLanguageJapanese() ? Language::Japanese
                                                                                         : Language::English));
  // 3. The local player.
  _myId = std::string(Gen::UserId);
  // 4. The match description of the tutorial.
  Scripts::Common::GlobalVariables::SetMatchInfo(Scripts::Common::MatchInfoEntity::Tutorial());
  // 5. The tutorial match; nothing is pushed yet.
  _cachedMatch = Gen::GenerateTutorialData();
  // 6. The core.
  Bind();
  // 7. What the match screen's parts tell the script.
  MessageBroker& bus = MessageBroker::Default();
  // Each of these subscriptions drops the message's content and raises a plain event, which
  // BindOverlay forwards to the overlay. The handlers capture this, so they must end with
  // _messageSubscriptions before the manager goes.
  bus.Receive<TutorialTapSpellMessage>()
      .ObserveOnMainThread()
      .Subscribe([this](const TutorialTapSpellMessage&) { TappedSpellButtonEvent.OnNext(rx::Unit{}); })
      .AddTo(_messageSubscriptions);
  bus.Receive<TutorialTapLevelUpButtonMessage>()
      .ObserveOnMainThread()
      .Subscribe([this](const TutorialTapLevelUpButtonMessage&) { TappedLevelUpButtonEvent.OnNext(rx::Unit{}); })
      .AddTo(_messageSubscriptions);
  bus.Receive<TutorialEndSpellEffectMessage>()
      .ObserveOnMainThread()
      .Subscribe([this](const TutorialEndSpellEffectMessage&) { EndSpellEffectEvent.OnNext(rx::Unit{}); })
      .AddTo(_messageSubscriptions);
  bus.Receive<TutorialEndActionButtonControl>()
      .ObserveOnMainThread()
      .Subscribe([this](const TutorialEndActionButtonControl&) { EndButtonsControlEvent.OnNext(rx::Unit{}); })
      .AddTo(_messageSubscriptions);
  // 8. The tutorial's own spells.
  _tutorialSpellViewEntityFactory.Load();
}

TutorialManager::~TutorialManager() {
  // Done first, while the subjects that the handlers use still exist.
  _messageSubscriptions.Dispose();
  // The arrow listener captures this without the lifetime check that the entry points have, so it
  // has to be removed from an overlay that is still alive. An id of 0 means that none was added.
  if (overlay::OverlayManager* o = OverlayManager.Get(); o && _arrowListener) o->OnArrowTargetFound().Remove(_arrowListener);
}

// _cachedMatch stays the working match for later generator calls, so the core gets a separate
// MatchEntity instead of the pointer itself.
void TutorialManager::Push() { PushMatch(std::make_shared<const Entities::MatchEntity>(*_cachedMatch)); }

// The actions do their work before they build this answer. Subscribing to it neither starts nor
// repeats an action, and ignoring it cancels nothing.
rx::Observable<Common::SimpleMessageResponse> TutorialManager::CreateObservable() {
  return rx::Return(Common::SimpleMessageResponse{"Success"});
}

// --- actions
// ---------------------------------------------------------------------------------------------

std::shared_ptr<const Spells::MasterEntity> TutorialManager::GetMasterEntity(std::string_view spellId) {
  // The constructor loads this catalogue as its last step, after Bind, so a lookup made earlier
  // gets nullptr.
  return _tutorialSpellViewEntityFactory.GetMasterEntity(spellId);
}

rx::Observable<Common::SimpleMessageResponse> TutorialManager::Draw() {
  Gen::PlayerDraw(_cachedMatch);
  // Pushed before the opponent's draw so that the core receives the two draws as two snapshots; a
  // single push at the end would merge them.
  Push();
  // The opponent answers every draw with one of its own.
  Gen::OpponentDraw(_cachedMatch);
  Push();
  return CreateObservable();
}

rx::Observable<Common::SimpleMessageResponse> TutorialManager::Stay() {
  Gen::PlayerStay(_cachedMatch);
  Push();
  return CreateObservable();
}

rx::Observable<Common::SimpleMessageResponse> TutorialManager::Surrender() {
  Gen::Surrender(_cachedMatch);
  // The surrendered state has to be pushed before CreateNewGame changes the match, or the core
  // would never be given it.
  Push();
  Gen::CreateNewGame(_cachedMatch);
  Push();
  return CreateObservable();
}

rx::Observable<Common::SimpleMessageResponse> TutorialManager::CastSpell(const std::string& spellId,
                                                                         const std::optional<std::string>&,
                                                                         int32_t spellMana) {
  // The caller's spell argument is ignored: the generator gets nullopt for every cast.
  Gen::CastSpell(_cachedMatch, spellId, std::nullopt, spellMana);
  Push();
  return CreateObservable();
}

rx::Observable<Common::SimpleMessageResponse> TutorialManager::LevelUp() {
  Gen::LevelUp(_cachedMatch);
  Push();
  // Sent after the push, so the levelled-up match is handed over before the message about the
  // spell is published.
  MessageBroker::Default().Publish(TutorialSpellInteractableMessage{"Return"});
  return CreateObservable();
}

// Answers success without changing the match or pushing a snapshot, as Retire does.
rx::Observable<Common::SimpleMessageResponse> TutorialManager::ForceEndMatch() { return CreateObservable(); }

rx::Observable<Common::SimpleMessageResponse> TutorialManager::Retire() { return CreateObservable(); }

// --- phases
// ---------------------------------------------------------------------------------------------

void TutorialManager::StartGame() {
  // The count restarts with each game, which makes the first turn of every game the player's.
  _startTurnCount = 0;
  // Games count from 1 and tutorials from 0: GameCount 2 gives tutorial 1, GameCount 3 gives
  // tutorial 2.
  const int number = _cachedMatch->GameCount - 1;
  // A tutorial that the overlay already begins with is not started again. With a begin value of 0,
  // game 1 gives number 0 and skips this call.
  if (overlay::OverlayManager* o = OverlayManager.Get(); o && o->GetBeginWith() != number) o->StartTutorial(number);
  MatchManagerBase::StartGame();
}

void TutorialManager::StartTurn() {
  MatchManagerBase::StartTurn();
  // The buttons go off before the turn event is raised, so a stage that answers the event can
  // switch on the one it needs. In the other order that button would be switched off again.
  DisableAllActionButton();
  ++_startTurnCount;
  // Odd counts are the player's turns and even ones the opponent's: 1 and 3 raise the player
  // event, 2 and 4 the opponent event.
  if (_startTurnCount % 2 == 1) {
    StartPlayerTurnEvent.OnNext(rx::Unit{});
  } else {
    StartOpponentTurnEvent.OnNext(rx::Unit{});
  }
}

void TutorialManager::ResetGame() {
  // Game 1 has no earlier result to explain, so the base reset runs at once. Later games wait
  // until a stage calls StartNextGame.
  if (_cachedMatch->GameCount == 1) {
    MatchManagerBase::ResetGame();
    return;
  }
  // After a game: the script explains the result, then starts the next game itself.
  EndShowResultEvent.OnNext(rx::Unit{});
}

// Raises the same event as ResetGame. The base's end of the match runs when a stage calls
// StartMatchResult.
void TutorialManager::EndMatch() { EndShowResultEvent.OnNext(rx::Unit{}); }

// --- script entry points
// ---------------------------------------------------------------------------------------------

void TutorialManager::StartTutorial() { Push(); }

void TutorialManager::OpponentStay() {
  Gen::OpponentStay(_cachedMatch);
  Push();
  Gen::SetGameIfNeeded(_cachedMatch);
  // While the game goes on, the method ends here after two pushes. A finished game gets three: the
  // stay, the set game, and then either the set match or the new game.
  if (!_cachedMatch->Game || !_cachedMatch->Game->IsGameSet) {
    Push();
    return;
  }
  Gen::SetGame(_cachedMatch);
  Push();
  if (_cachedMatch->IsMatchSet()) {
    Gen::SetMatch(_cachedMatch);
  } else {
    Gen::CreateNewGame(_cachedMatch);
  }
  Push();
}

// Calls the base version directly. The override would just raise EndShowResultEvent again for any
// game after the first.
void TutorialManager::StartNextGame() { MatchManagerBase::ResetGame(); }

// Goes past the override for the same reason as StartNextGame.
void TutorialManager::StartMatchResult() { MatchManagerBase::EndMatch(); }

// Every message carries all four flags, so enabling one button also disables the other three, and
// no earlier state has to be undone.
void TutorialManager::SendButtons(bool drawable, bool stayable, bool spellable, bool surrenderable) {
  MessageBroker::Default().Publish(TutorialButtonInteractableMessage{drawable, stayable, spellable, surrenderable});
}

void TutorialManager::ActiveDrawButton() { SendButtons(true, false, false, false); }
void TutorialManager::ActiveStayButton() { SendButtons(false, true, false, false); }
void TutorialManager::ActiveSpellButton() { SendButtons(false, false, true, false); }
void TutorialManager::StartTapSpellsButtonInstruction() { ActiveSpellButton(); }
void TutorialManager::ActiveSurrenderButton() { SendButtons(false, false, false, true); }
void TutorialManager::StartTapSurrenderButtonInstruction() { ActiveSurrenderButton(); }
void TutorialManager::DisableAllActionButton() { SendButtons(false, false, false, false); }

void TutorialManager::StartTapEliminateInstruction() {
  MessageBroker::Default().Publish(TutorialSpellInteractableMessage{"EliminateHigh"});
}

void TutorialManager::StartCastSpellInstruction() { MessageBroker::Default().Publish(TutorialOpenCastPanelMessage{}); }

void TutorialManager::StartLevelUpInstruction() {
  MessageBroker::Default().Publish(TutorialLevelupInteractableMessage{2});
}

void TutorialManager::EndShowDeckInstruction() { MessageBroker::Default().Publish(TutorialCloseShowDeckMessage{}); }

void TutorialManager::SetOverlay() {
  Views::TutorialOverlay* layer = TutorialOverlay.Get();
  overlay::OverlayManager* o = OverlayManager.Get();
  if (!layer) {
    spdlog::error("TutorialManager: SetOverlay without a tutorial overlay");
    return;
  }
  // Without an overlay manager both lists are empty, which hides the layer below.
  const std::vector<overlay::PopupModule*> popups = o ? o->GetActivePopups() : std::vector<overlay::PopupModule*>{};
  const std::vector<overlay::ArrowModule*> arrows = o ? o->GetActiveArrows() : std::vector<overlay::ArrowModule*>{};
  if (popups.empty() && arrows.empty()) {
    layer->Hide();
    return;
  }
  layer->Show();
  // Pop-ups alone dim the whole screen, with no hole.
  if (arrows.empty()) {
    layer->HideCutOut();
    return;
  }
  // Just the first arrow shapes the hole; further arrows have no effect on it.
  ui::Node* target = arrows.front()->GetTarget();
  if (!target) {
    // Without a target (a panel still fading in) the whole screen stays dimmed rather than a stale
    // hole showing; the cut-out comes when the target appears.
    spdlog::debug("TutorialManager: the first arrow of the stage has no target yet; no cut-out");
    layer->HideCutOut();
    return;
  }
  layer->ShowCutOut();
  layer->FitCutOut(*target);
}

// Both failures are logged under the name in what and leave the arrow's current target as it was.
// SetOverlay runs in each case, so the layer is brought in line with the active stage.
void TutorialManager::PointFirstArrowAt(ui::Node* target, const char* what) {
  overlay::OverlayManager* o = OverlayManager.Get();
  const std::vector<overlay::ArrowModule*> arrows = o ? o->GetActiveArrows() : std::vector<overlay::ArrowModule*>{};
  if (arrows.empty()) {
    spdlog::error("TutorialManager: {}: the active stage has no arrow", what);
  } else if (!target) {
    spdlog::error("TutorialManager: {}: no such element in the spell list", what);
  } else {
    arrows.front()->SetTarget(target);
  }
  SetOverlay();
}

// Both indices count from 0. A missing list, group or cell, or an index out of range, leaves
// target null, and PointFirstArrowAt logs it.
void TutorialManager::SetUnmaskOnSpell(int groupIndex, int spellIndex) {
  ui::Node* target = nullptr;
  if (Spells::Inventory::Views::SpellListPanel* list = SpellListPanel.Get()) {
    const auto& groups = list->GroupPanelObjects;
    if (groupIndex >= 0 && static_cast<std::size_t>(groupIndex) < groups.size()) {
      if (auto* group = groups[static_cast<std::size_t>(groupIndex)].Get()) {
        const auto& cells = group->CellObjects;
        if (spellIndex >= 0 && static_cast<std::size_t>(spellIndex) < cells.size()) {
          if (auto* cell = cells[static_cast<std::size_t>(spellIndex)].Get()) target = &cell->GetNode();
        }
      }
    }
  }
  PointFirstArrowAt(target, "SetUnmaskOnSpell");
}

// The fourth cell of the fourth group.
void TutorialManager::SetUnmaskOnEliminateHigh() { SetUnmaskOnSpell(3, 3); }

void TutorialManager::SetUnmaskOnReturn() { SetUnmaskOnSpell(2, 0); }

void TutorialManager::SetUnmaskOnLevelUp2() {
  ui::Node* target = nullptr;
  if (Spells::Inventory::Views::SpellListPanel* list = SpellListPanel.Get()) {
    const auto& groups = list->GroupPanelObjects;
    // Index 2 needs at least three groups. It is the same group that SetUnmaskOnReturn takes its
    // cell from.
    if (groups.size() > 2) {
      if (auto* group = groups[2].Get()) {
        if (ui::Button* button = group->ShowLevelUpPanelButton.Get()) target = &button->GetNode();
      }
    }
  }
  PointFirstArrowAt(target, "SetUnmaskOnLevelUp2");
}

// --- binding to the overlay
// ---------------------------------------------------------------------------------------------

namespace {

using EntryPoint = void (TutorialManager::*)();

// The single source for both the names that stage settings are checked against and the calls that
// BindOverlay binds, so a new entry point needs a row here. SetUnmaskOnSpell has none because its
// arguments don't fit EntryPoint.
const std::vector<std::pair<std::string, EntryPoint>>& EntryPoints() {
  static const std::vector<std::pair<std::string, EntryPoint>> table = {
      {"StartTutorial", &TutorialManager::StartTutorial},
      {"OpponentStay", &TutorialManager::OpponentStay},
      {"StartNextGame", &TutorialManager::StartNextGame},
      {"StartMatchResult", &TutorialManager::StartMatchResult},
      {"ActiveDrawButton", &TutorialManager::ActiveDrawButton},
      {"ActiveStayButton", &TutorialManager::ActiveStayButton},
      {"ActiveSpellButton", &TutorialManager::ActiveSpellButton},
      {"StartTapSpellsButtonInstruction", &TutorialManager::StartTapSpellsButtonInstruction},
      {"ActiveSurrenderButton", &TutorialManager::ActiveSurrenderButton},
      {"StartTapSurrenderButtonInstruction", &TutorialManager::StartTapSurrenderButtonInstruction},
      {"DisableAllActionButton", &TutorialManager::DisableAllActionButton},
      {"StartTapEliminateInstruction", &TutorialManager::StartTapEliminateInstruction},
      {"StartCastSpellInstruction", &TutorialManager::StartCastSpellInstruction},
      {"StartLevelUpInstruction", &TutorialManager::StartLevelUpInstruction},
      {"EndShowDeckInstruction", &TutorialManager::EndShowDeckInstruction},
      {"SetOverlay", &TutorialManager::SetOverlay},
      {"SetUnmaskOnEliminateHigh", &TutorialManager::SetUnmaskOnEliminateHigh},
      {"SetUnmaskOnReturn", &TutorialManager::SetUnmaskOnReturn},
      {"SetUnmaskOnLevelUp2", &TutorialManager::SetUnmaskOnLevelUp2},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& TutorialManager::EntryPointNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // Taken from the table, so the names can't drift from what is bound.
    for (const auto& [name, fn] : EntryPoints()) out.push_back(name);
    return out;
  }();
  return names;
}

void TutorialManager::BindOverlay() {
  overlay::OverlayManager* o = OverlayManager.Get();
  if (!o) {
    spdlog::error("TutorialManager: no overlay manager to bind");
    return;
  }
  // The overlay may outlive the manager while the screen is torn down: calls then do nothing.
  std::weak_ptr<int> alive = _lifetime;
  for (const auto& [name, fn] : EntryPoints()) {
    // The check of alive comes before any use of this. It expires with the manager, whose
    // _lifetime is the owner.
    o->BindEntryPoint(name, [this, alive, fn = fn] {
      if (!alive.expired()) (this->*fn)();
    });
  }
  const std::pair<const char*, rx::Subject<rx::Unit>*> events[] = {
      {"StartPlayerTurnEvent", &StartPlayerTurnEvent},       {"StartOpponentTurnEvent", &StartOpponentTurnEvent},
      {"TappedSpellButtonEvent", &TappedSpellButtonEvent},   {"EndSpellEffectEvent", &EndSpellEffectEvent},
      {"TappedLevelUpButtonEvent", &TappedLevelUpButtonEvent}, {"EndShowResultEvent", &EndShowResultEvent},
      {"EndButtonsControlEvent", &EndButtonsControlEvent},
  };
  // A stage's first arrow whose target appears late (a panel still fading in) gets its cut-out then.
  if (_arrowListener) o->OnArrowTargetFound().Remove(_arrowListener);
  // Index 0 is the first arrow, the one that SetOverlay cuts the hole for; a late target of
  // another arrow changes nothing.
  _arrowListener = o->OnArrowTargetFound().Add([this](std::size_t index) {
    if (index == 0) SetOverlay();
  });
  // Held as a Ref and looked up again at each event, so an event raised after the overlay is gone
  // is dropped.
  ui::Ref<overlay::OverlayManager> target = o;
  for (const auto& [name, subject] : events) {
    const std::string eventName = name;
    subject->AsObservable()
        .Subscribe([target, eventName](const rx::Unit&) {
          if (overlay::OverlayManager* live = target.Get()) live->RaiseEvent(eventName);
        })
        .AddTo(_messageSubscriptions);
  }
}

}  // namespace Orvane::Scripts::Match::Tutorial
