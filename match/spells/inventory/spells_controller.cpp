// The spell inventory controller.
#include "match/spells/inventory/spells_controller.hpp"

#include <spdlog/spdlog.h>

#include "shell/common/command_queue.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory {
namespace {
using Scripts::Common::MessageBroker;
}  // namespace

// Connects the spell inventory's panels with the match data and the message bus. Start creates the
// view model, Bind makes the subscriptions that last as long as the controller, and BindList makes
// those that belong to one built list. Taps on the list open the cast or level-up panel with the
// latest snapshot's level and mana; the buttons there hand the action to the view model, whose
// signals come back to hide panels or refresh the list. The callbacks hold a bare this, so
// OnDestroy has to dispose both groups of subscriptions.
SpellsController& SpellsController::Create(ui::Node& parent) {
  auto& root = Views::SpellRootPanel::Create(parent, "SpellRootPanel");
  // The controller lives on its own object: the overlay is hidden until the Spell button opens it,
  // and a hidden object's components do not start.
  auto& controller = parent.AddChild("SpellsController").AddComponent<SpellsController>();
  controller.RootPanel = root;
  return controller;
}

void SpellsController::Play(tween::Sequence s) { ::Common::CommandQueue::Instance().PlayInstantly(std::move(s)); }

// Tells the rest of the screen what the player is doing: SpellInventory when the inventory opens,
// None when it closes or a spell is cast.
void SpellsController::PublishBehavior(Connection::BehaviorStatus status) {
  MessageBroker::Default().Publish(Dialog::BehaviorStatusMessage{status});
}

// Without a manager or a root panel it stops before the view model exists, so nothing is
// subscribed and GetViewModel stays null.
void SpellsController::Start() {
  Common::MatchControllerBase::Start();
  if (!MatchManager) return;
  if (!RootPanel) {
    spdlog::error("SpellsController on '{}': no spell root panel", GetNode().GetPath());
    return;
  }
  _viewModel = std::make_unique<ViewModel>(*MatchManager);
  // Bind dereferences both the root panel and the view model, so it comes after the check and the
  // creation above.
  Bind();
  _viewModel->LevelSpellViewEntityMap.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this](const LevelViewEntityMap& map) { BindList(map); })
      .AddTo(_compositeDisposable);
}

void SpellsController::OnDestroy() {
  _listTaps.Dispose();
  _compositeDisposable.Dispose();
  // The view model is still null here if Start returned early.
  if (_viewModel) _viewModel->CompositeDisposable.Dispose();
}

// Runs for each new spell map: drops the old list's taps, has the panel build its groups and
// cells, then subscribes to the new buttons.
void SpellsController::BindList(const LevelViewEntityMap& map) {
  Views::SpellRootPanel* root = RootPanel.Get();
  if (!root) return;
  // Clear and not Dispose, because the same container takes the new list's taps below. Without it,
  // taps from earlier lists would pile up in it.
  _listTaps.Clear();
  root->Initialize(map);
  Views::SpellListPanel* list = root->SpellListPanel.Get();
  if (!list) return;
  for (auto& groupRef : list->GroupPanelObjects) {
    Views::SpellInventoryGroupPanel* group = groupRef.Get();
    if (!group) continue;
    // The tap is delivered through the main thread's queue and the list may have been rebuilt by
    // then, so the callback holds a handle it can check.
    ui::Ref<Views::SpellInventoryGroupPanel> groupHandle = group;
    group->ShowLevelUpPanelButton->OnClickAsObservable()
        .ObserveOnMainThread()
        .Subscribe([this, groupHandle] {
          // Read at the moment of the tap, not when the list was bound, so the panel gets the
          // level and mana of the newest snapshot.
          const auto& current = _viewModel->SpellsListEntity.Value();
          Views::SpellRootPanel* root = RootPanel.Get();
          if (!current || !root || !groupHandle) return;  // between games: nothing to level up
          const auto& status = current->MatchStatusEntity;
          Play(root->LevelUpPanel->Show(groupHandle.Get(), status.Level, status.Mana, status.LevelUpMana,
                                        status.NextLevelStartBonusMana));
        })
        .AddTo(_listTaps);
    for (auto& cellRef : group->CellObjects) {
      Views::SpellInventoryCell* cell = cellRef.Get();
      if (!cell) continue;
      ui::Ref<Views::SpellInventoryCell> cellHandle = cell;
      cell->BackgroundButton->OnClickAsObservable()
          .ObserveOnMainThread()
          .Subscribe([this, cellHandle] {
            const auto& current = _viewModel->SpellsListEntity.Value();
            Views::SpellRootPanel* root = RootPanel.Get();
            if (!current || !root || !cellHandle) return;  // between games: no cast panel
            const auto& status = current->MatchStatusEntity;
            Play(root->SpellCastPanel->Show(cellHandle->GetViewEntity(), status.Level, status.Mana));
          })
          .AddTo(_listTaps);
    }
  }
}

// Does nothing without a spell or before Start has made the view model. The cost sent along is the
// one held by the shown spell.
void SpellsController::TappedUseButton(const std::shared_ptr<const ViewEntity>& viewEntity) {
  if (!viewEntity || !_viewModel) return;
  _viewModel->RetryCount = 0;
  // Spells built from the master data carry no argument: none is sent.
  std::optional<std::string> argument;
  if (!viewEntity->Argument.empty()) argument = viewEntity->Argument;
  _viewModel->UseSpell(viewEntity->Id, argument, viewEntity->Mana);
}

// None is published even if the panel is gone, so listeners are not left with the SpellInventory
// status.
void SpellsController::Close() {
  if (Views::SpellRootPanel* root = RootPanel.Get()) Play(root->HideAnimation());
  PublishBehavior(Connection::BehaviorStatus::None);
}

// A refusal does not change the stored list, so subscription 7 would not fire by itself; the
// stored values are applied again by hand. Between games there is no stored list and nothing
// happens.
void SpellsController::ReapplyLastList() {
  Views::SpellRootPanel* root = RootPanel.Get();
  const auto& current = _viewModel->SpellsListEntity.Value();
  if (root && current) Play(root->SetInfo(current->MatchStatusEntity, current->UsedSpells));
}

// Needs a live root panel and a view model. Call it once per controller: a second call would
// double every subscription, so one tap on the cast button would send two casts.
void SpellsController::Bind() {
  auto& bus = MessageBroker::Default();
  Views::SpellRootPanel& root = *RootPanel;

  // 1. The Spell button: the current alpha decides, so a toggle during a fade-out closes.
  bus.Receive<ToggleSpellsInventoty>()
      .ObserveOnMainThread()
      .Subscribe([this] {
        // Hides the outer reference of the same name on purpose of lifetime: the handle is looked
        // up again for each message, since the panel may be gone by then.
        Views::SpellRootPanel* root = RootPanel.Get();
        if (!root) return;
        // Only a fully transparent inventory opens. At alpha 0.4, whether fading in or out, the
        // toggle goes to Close.
        if (root->Alpha() <= 0) {
          Play(root->ShowAnimation());
          PublishBehavior(Connection::BehaviorStatus::SpellInventory);
        } else {
          Close();
        }
      })
      .AddTo(_compositeDisposable);

  // 2. Cast: the player's speech, the call, and the inventory fades out before the answer.
  root.SpellCastPanel->CastButton->Button->OnClickAsObservable()
      .Subscribe([this] {
        Views::SpellRootPanel* root = RootPanel.Get();
        if (!root) return;
        MessageBroker::Default().Publish(Players::PlayersActionMessage{Entities::UserActionNames::Spell});
        // The spell is taken from the cast panel before Hide is asked for. UseSpell signals the
        // start of the call through IsSuccessCastingSpell, so subscription 8 asks for the same
        // hiding.
        TappedUseButton(root->SpellCastPanel->ViewEntity);
        Play(root->SpellCastPanel->Hide());
        Play(root->HideAnimation());
        PublishBehavior(Connection::BehaviorStatus::None);
      })
      .AddTo(_compositeDisposable);

  // 3. Cancel of the cast panel.
  root.SpellCastPanel->CancelButton->Button->OnClickAsObservable()
      .ObserveOnMainThread()
      .Subscribe([this] {
        if (Views::SpellRootPanel* root = RootPanel.Get()) Play(root->SpellCastPanel->Hide());
      })
      .AddTo(_compositeDisposable);

  // 4. Level up: the header fills at once; the inventory stays open and the next snapshot
  // unlocks the group.
  root.LevelUpPanel->LevelUpButton->Button->OnClickAsObservable()
      .ObserveOnMainThread()
      .Subscribe([this] {
        Views::SpellRootPanel* root = RootPanel.Get();
        if (!root) return;
        // Taken before Hide, so the unlock animation has its target whatever hiding does to the
        // panel's state.
        Views::SpellInventoryGroupPanel* group = root->LevelUpPanel->GroupPanel.Get();
        Play(root->LevelUpPanel->Hide());
        if (group) Play(group->UnlockNextLevel());
        _viewModel->LevelUp();
      })
      .AddTo(_compositeDisposable);

  // 5. Cancel of the level-up panel.
  root.LevelUpPanel->CancelButton->Button->OnClickAsObservable()
      .ObserveOnMainThread()
      .Subscribe([this] {
        if (Views::SpellRootPanel* root = RootPanel.Get()) Play(root->LevelUpPanel->Hide());
      })
      .AddTo(_compositeDisposable);

  // 6. A tap outside the panels closes the inventory.
  root.BackGroundButton->OnClickAsObservable()
      .ObserveOnMainThread()
      .Subscribe([this] { Close(); })
      .AddTo(_compositeDisposable);

  // 7. Every progress snapshot's spells list.
  _viewModel->SpellsListEntity.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this](const std::optional<::Orvane::Scripts::Match::Spells::Inventory::SpellsListEntity>& list) {
        Views::SpellRootPanel* root = RootPanel.Get();
        // The view model sets an empty list on a game reset. It is skipped here, so the cells keep
        // their last look until the next snapshot, while taps on them do nothing.
        if (!list || !root) return;
        Play(root->SetInfo(list->MatchStatusEntity, list->UsedSpells));
      })
      .AddTo(_compositeDisposable);

  // 8. A cast call started or answered: the panels close.
  _viewModel->IsSuccessCastingSpell.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this](const bool&) {
        // The flag is ignored because both values mean the same here. A successful cast from the
        // button therefore asks the panels to hide three times: at the tap, on false at the start
        // and on true at the answer.
        Views::SpellRootPanel* root = RootPanel.Get();
        if (!root) return;
        Play(root->SpellCastPanel->Hide());
        Play(root->HideAnimation());
      })
      .AddTo(_compositeDisposable);

  // A refused cast or level-up: the cast panel closes and the list goes back to the last
  // snapshot (a level-up's header fill is undone); the inventory stays usable.
  _viewModel->ActionRefused.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this](const Common::ActionRefusal& refusal) {
        spdlog::info("spell inventory: {} refused ({})", refusal.Status, refusal.Reason);
        // A refused level-up also arrives here, so the cast panel is hidden only if it holds a
        // spell.
        if (Views::SpellRootPanel* root = RootPanel.Get(); root && root->SpellCastPanel->ViewEntity) {
          Play(root->SpellCastPanel->Hide());
        }
        ReapplyLastList();
      })
      .AddTo(_compositeDisposable);

  // 9 to 11. The tutorial's controls.
  bus.Receive<Tutorial::TutorialSpellInteractableMessage>()
      .ObserveOnMainThread()
      .Subscribe([this](const Tutorial::TutorialSpellInteractableMessage& m) {
        // The tutorial messages act on the panel directly and leave the view model and the stored
        // list alone.
        if (Views::SpellRootPanel* root = RootPanel.Get()) root->ActivateSpell(m.ActiveSpellId);
      })
      .AddTo(_compositeDisposable);
  bus.Receive<Tutorial::TutorialOpenCastPanelMessage>()
      .ObserveOnMainThread()
      .Subscribe([this] {
        if (Views::SpellRootPanel* root = RootPanel.Get()) root->DisableCancelButton();
      })
      .AddTo(_compositeDisposable);
  bus.Receive<Tutorial::TutorialLevelupInteractableMessage>()
      .ObserveOnMainThread()
      .Subscribe([this](const Tutorial::TutorialLevelupInteractableMessage& m) {
        if (Views::SpellRootPanel* root = RootPanel.Get()) root->ActivateLevelUp(m.Level);
      })
      .AddTo(_compositeDisposable);
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory
