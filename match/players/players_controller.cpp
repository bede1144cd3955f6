// The players controller's bindings.
#include "match/players/players_controller.hpp"

#include "match/players/views/panel_support.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Players {

namespace Ent = Entities;
using Scripts::Common::CountDownTimer;
using Scripts::Common::MessageBroker;
using Scripts::Common::SEType;
using Names = Ent::UserActionNames;

namespace {

// A match without match info counts as an ordinary one, so the turn timers are then created and
// the buttons are set again after a cast. The info is read at each call and not kept.
bool IsTutorialMatch() {
  const auto info = Scripts::Common::GlobalVariables::MatchInfo();
  return info && info->IsTutorial;
}

}  // namespace

// The base start comes first because it looks up MatchManager. Without a manager there is no view
// model and nothing is bound, which is why later handlers check _viewModel before using it.
void PlayersController::Start() {
  MatchControllerBase::Start();
  if (!MatchManager) return;  // logged by the look-up
  _viewModel = std::make_unique<ViewModel>(*MatchManager);
  Bind();
}

// The subscriptions hold a bare `this`, so both bags are disposed before the view model goes. The
// timers are stopped last, when their values can no longer reach TapStayButton.
void PlayersController::OnDestroy() {
  _compositeDisposable.Dispose();
  _timerSubscriptions.Dispose();
  _viewModel.reset();
  StopTimers();
}

// Follows two references that may each be empty, so the result can be null. Handlers call this on
// each event instead of keeping the pointer, because the panel may be gone by the next one.
Views::PlayerPanel* PlayersController::Player() const {
  Views::PlayersPanel* panel = PlayersPanel.Get();
  return panel ? panel->PlayerPanel.Get() : nullptr;
}

void PlayersController::Enqueue(tween::Sequence s, std::function<void()> onComplete) {
  s.SetLink(*this);
  ::Common::CommandQueue::Instance().Enqueue(std::move(s), std::move(onComplete));
}

void PlayersController::PlayInstantly(tween::Sequence s, std::function<void()> onComplete) {
  s.SetLink(*this);
  ::Common::CommandQueue::Instance().PlayInstantly(std::move(s), std::move(onComplete));
}

// Stops the timers but keeps them, so a stopped timer can be started again. Both are null in the
// tutorial and until the match config arrives.
void PlayersController::StopTimers() {
  if (_playerTimer) _playerTimer->StopCountingDown();
  if (_opponentTimer) _opponentTimer->StopCountingDown();
}

// Runs for each match config outside the tutorial. The old subscriptions are cleared and the old
// timers stopped before the replacements are made, so a former timer can't write to the time panel
// or trigger a stay. Clear, unlike Dispose, leaves the bag usable for the new subscriptions.
void PlayersController::CreateTimers(int timeLimit) {
  _timerSubscriptions.Clear();
  StopTimers();
  _playerTimer = std::make_shared<CountDownTimer>(timeLimit);
  _opponentTimer = std::make_shared<CountDownTimer>(timeLimit);
  _playerTimer->RemainingCountDown
      .Subscribe([this](int value) {
        // Values below zero are dropped, so zero is the last one shown and the only one that leads
        // to a stay. For 1, 0, -1 the panel gets 1 and 0, and the stay runs once, at 0.
        if (value < 0) return;
        if (auto* panel = TimeLimitPanel.Get()) PlayInstantly(panel->SetCurrentTime(value));
        if (value == 0) TapStayButton();
      })
      .AddTo(_timerSubscriptions);
  // The opponent's timer writes to the same time panel, but its zero does nothing more: only the
  // player's own timer makes a move from here.
  _opponentTimer->RemainingCountDown
      .Subscribe([this](int value) {
        if (value < 0) return;
        if (auto* panel = TimeLimitPanel.Get()) PlayInstantly(panel->SetCurrentTime(value));
      })
      .AddTo(_timerSubscriptions);
}

void PlayersController::Bind() {
  ViewModel& vm = *_viewModel;
  auto& bag = _compositeDisposable;
  MessageBroker& bus = MessageBroker::Default();

  // 1. Avatars.
  vm.PlayerAvatars
      .Subscribe([this](const PlayerAvatarsEntity& avatars) {
        if (auto* panel = PlayersPanel.Get()) {
          panel->SetAvatars(avatars.PlayerAvatarImageName, avatars.OpponentAvatarImageName);
        }
      })
      .AddTo(bag);

  // 2. The rules: the health bars' marks, and the turn timers outside the tutorial.
  vm.MatchConfig
      .Subscribe([this](const Ent::MatchConfig& config) {
        if (auto* panel = PlayersPanel.Get()) panel->Initialize(config);
        if (!IsTutorialMatch()) CreateTimers(config.TimeLimit);
      })
      .AddTo(bag);

  // 3-6. The action buttons.
  if (Views::PlayerPanel* player = Player()) {
    // A missing panel or button gives a stream that never emits, so the four bindings below need
    // no null checks of their own.
    auto clicks = [](const ui::Ref<Views::ActionPanel>& panel) -> rx::Observable<rx::Unit> {
      if (Views::ActionPanel* p = panel.Get(); p && p->Button) return p->Button->OnClickAsObservable();
      return rx::Never<rx::Unit>();
    };
    clicks(player->DrawPanel)
        .Subscribe([this] {
          Views::PlayerPanel* p = Player();
          if (!p || !_viewModel) return;
          // The buttons go off before the call is sent, so a second tap can't send another action
          // meanwhile. They return with the next permissions or through the view model's refusal.
          p->DisabledAllButtons();
          Enqueue(p->ShowDrawSpeechText());
          // The timer stops before the call, otherwise it could reach zero while the draw is under
          // way and send a stay as well. A refused draw starts it again in the ActionRefused
          // handler.
          if (_playerTimer) _playerTimer->StopCountingDown();
          _viewModel->Draw();
        })
        .AddTo(bag);
    clicks(player->StayPanel).Subscribe([this] { TapStayButton(); }).AddTo(bag);
    // This button only asks for the inventory to open or close. It touches neither timer nor
    // buttons; those go off when a casting request message arrives.
    clicks(player->SpellsPanel)
        .Subscribe([] { MessageBroker::Default().Publish(Spells::Inventory::ToggleSpellsInventoty{}); })
        .AddTo(bag);
    clicks(player->SurrenderPanel)
        .Subscribe([this] {
          Views::PlayerPanel* p = Player();
          if (!p || !_viewModel) return;
          Views::PlaySE(SEType::Surrender);
          p->DisabledAllButtons();
          Enqueue(p->ShowSurrenderSpeechText());
          if (_playerTimer) _playerTimer->StopCountingDown();
          _viewModel->Surrender();
        })
        .AddTo(bag);
  }

  // 7. The avatar effects of spells.
  vm.LastPlayerAction
      .Subscribe([this](const Ent::UserActionEntity& action) {
        Views::PlayersPanel* panel = PlayersPanel.Get();
        SpellEffect(action, true, Player(), panel ? panel->OpponentPanel.Get() : nullptr);
      })
      .AddTo(bag);
  vm.LastOpponentAction
      .Subscribe([this](const Ent::UserActionEntity& action) {
        Views::PlayersPanel* panel = PlayersPanel.Get();
        SpellEffect(action, false, Player(), panel ? panel->OpponentPanel.Get() : nullptr);
      })
      .AddTo(bag);

  // 8. The stay button's label.
  vm.StayBonusMana
      .Subscribe([this](int value) {
        if (Views::PlayerPanel* p = Player()) p->SetStayButtonText(value);
      })
      .AddTo(bag);

  // 9. The opponent's speech for its last action.
  vm.OpponentLastAction
      .Subscribe([this](const Ent::UserActionEntity& action) {
        Views::PlayersPanel* panel = PlayersPanel.Get();
        Views::OpponentPanel* opponent = panel ? panel->OpponentPanel.Get() : nullptr;
        if (!opponent) return;
        const auto name = action.GetActionName();
        // An action whose name can't be read gets no speech, and neither does a name without a
        // case below, such as Retire.
        if (!name) return;
        switch (*name) {
          case Names::Draw:
            Enqueue(opponent->ShowDrawSpeechText());
            break;
          case Names::Stay:
            Enqueue(opponent->ShowStaySpeechText());
            break;
          case Names::Spell:
            Enqueue(opponent->ShowCastSpellSpeechText());
            break;
          case Names::Surrender:
            Enqueue(opponent->ShowSurrenderSpeechText());
            break;
          default:
            break;
        }
      })
      .AddTo(bag);

  // 10. The end of a game; its completion moves the match on.
  vm.PlayersDamageViewEntity
      .Subscribe([this](const std::optional<PlayersDamageViewEntity>& damage) {
        Views::PlayersPanel* panel = PlayersPanel.Get();
        // The property starts empty, so a value is needed before there is anything to show.
        if (!damage || !panel) return;
        const bool matchSet = damage->IsMatchSet;
        // The completion runs after the damage animation has had its turn in the queue, so the
        // manager does not move on while it is still waiting or playing. The flag is copied
        // because the damage record is only a reference here.
        Enqueue(panel->TakeDamage(*damage), [this, matchSet] {
          if (!MatchManager) return;
          if (matchSet) {
            MatchManager->EndMatch();
          } else {
            MatchManager->ResetGame();
          }
        });
      })
      .AddTo(bag);

  // 11-12. Level-ups (the first value, 1, is the start of the match).
  vm.PlayerLevel
      .Subscribe([this](int level) {
        // The view model sets the level with each status, but the property notifies only on
        // change: levels 1, 1, 2, 2 play one level-up, for 2.
        if (level == 1) return;
        if (auto* panel = PlayersPanel.Get()) PlayInstantly(panel->LevelPlayerUp(level));
      })
      .AddTo(bag);
  vm.OpponentLevel
      .Subscribe([this](int level) {
        if (level == 1) return;
        Views::PlayersPanel* panel = PlayersPanel.Get();
        if (!panel) return;
        tween::Sequence s = panel->LevelOpponentUp(level);
        // The banner is added to the same sequence as the panel's level-up, so one call plays
        // both. Without a banner the panel's part still plays.
        if (auto* banner = LevelUpPanel.Get()) banner->Show(s, level);
        PlayInstantly(s);
      })
      .AddTo(bag);

  // 13. Both players' standing.
  vm.PlayersViewEntity
      .Subscribe([this](const std::optional<PlayersViewEntity>& players) {
        Views::PlayersPanel* panel = PlayersPanel.Get();
        if (!players || !panel) return;
        Enqueue(panel->SetInfo(players->PlayerViewEntity, players->OpponentViewEntity));
      })
      .AddTo(bag);

  // 14. What the opponent is doing (an empty text hides the bubble).
  vm.OpponentBehaviourMessage
      .Subscribe([this](const std::string& text) {
        if (auto* panel = PlayersPanel.Get()) Enqueue(panel->SetOpponentBehavior(text));
      })
      .AddTo(bag);

  // 15. The current side's timer starts or stops when the queue reaches this point.
  vm.CanCountDown
      .Subscribe([this](bool canCountDown) {
        // With no timers, as in the tutorial, or with an empty turn between games, there is no
        // side to time and nothing is queued.
        if (!_playerTimer || !_opponentTimer || !_viewModel || !_viewModel->IsMyTurn.Value()) return;
        // The side is chosen now, but the start or stop happens when the queue gets there, so a
        // turn change in between does not redirect it. The weak pointer lets the callback do
        // nothing if CreateTimers has replaced the timer by then.
        std::weak_ptr<CountDownTimer> timer = *_viewModel->IsMyTurn.Value() ? _playerTimer : _opponentTimer;
        tween::Sequence s;
        s.AppendCallback([timer, canCountDown] {
          auto t = timer.lock();
          if (!t) return;
          if (canCountDown) {
            t->StartCountingDown();
          } else {
            t->StopCountingDown();
          }
        });
        Enqueue(s);
      })
      .AddTo(bag);

  // 16. A new turn: the banner, then the manager starts the turn; both timers back to full.
  vm.IsMyTurn
      .Subscribe([this](const std::optional<bool>& turn) {
        // An empty turn marks a new game and shows nothing. It still matters: the property
        // notifies only on change, so for true, empty, true the player's banner shows twice, where
        // true, true would show it once.
        if (!turn) return;
        if (auto* banner = TurnChangePanel.Get()) {
          // StartTurn waits for the banner to finish, and so also for everything queued before it.
          Enqueue(banner->Show(*turn), [this] {
            if (MatchManager) MatchManager->StartTurn();
          });
        }
        if (_playerTimer && _opponentTimer) {
          _playerTimer->Reset();
          _opponentTimer->Reset();
          // Both timers were reset, but the panel shows only the limit of the side whose turn
          // begins.
          const int limit = (*turn ? _playerTimer : _opponentTimer)->TimeLimit();
          if (auto* panel = TimeLimitPanel.Get()) PlayInstantly(panel->SetTimeLimit(limit, *turn));
        }
      })
      .AddTo(bag);

  // 17. The buttons' states; the tutorial hears when they are applied.
  vm.ButtonControlEntity
      .Subscribe([this](const PlayerButtonControlViewEntity& b) {
        Views::PlayerPanel* p = Player();
        if (!p) return;
        // The message goes out when the sequence completes, in every match and for every set of
        // permissions, including those repeated after a refusal.
        PlayInstantly(p->SetButtonsActive(b.Drawable, b.Spellable, b.Stayable, b.Surrenderable), [] {
          MessageBroker::Default().Publish(Tutorial::TutorialEndActionButtonControl{});
        });
      })
      .AddTo(bag);

  // 18. The match is over: no timer runs.
  vm.MatchResultEntity.Subscribe([this](const Dialog::MatchResultEntity&) { StopTimers(); }).AddTo(bag);

  // A refused action: the view model has set the buttons again; the player's time runs on.
  vm.ActionRefused
      .Subscribe([this](const Common::ActionRefusal&) {
        if (!_viewModel || !_playerTimer) return;
        const auto turn = _viewModel->IsMyTurn.Value();
        // The timer runs on only if it is still the player's turn, counting is allowed and time is
        // left. With 7 left it continues from its stopped state. After a refused stay that came
        // from the timer reaching 0, it stays stopped, so that stay is not sent over and over.
        if (turn && *turn && _viewModel->CanCountDown.Value() && _playerTimer->RemainingCountDown.Value() > 0) {
          _playerTimer->StartCountingDown();
        }
      })
      .AddTo(bag);

  // 19. A cast or level-up under way disables the buttons. Outside the tutorial its end sets them
  // again from the last permissions, so a cast the rules refused leaves no dead buttons behind.
  bus.Receive<Spells::Inventory::SpellCastingRequestMessage>()
      .Subscribe([this](const Spells::Inventory::SpellCastingRequestMessage& message) {
        Views::PlayerPanel* p = Player();
        if (!p || !_viewModel) return;
        if (message.IsReqestingCastingSpell) {
          p->DisabledAllButtons();
        } else if (!IsTutorialMatch()) {
          // Uses the permissions last published, not those from when the cast began, so a change
          // made during the cast is kept. In the tutorial this is skipped, since the tutorial
          // sends its own button flags.
          const PlayerButtonControlViewEntity& b = _viewModel->LastButtonControl();
          p->SetButtonsInteractable(b.Drawable, b.Spellable, b.Stayable, b.Surrenderable);
        }
      })
      .AddTo(bag);

  // 20. The player's speech for a spell cast in the inventory or a retire from the menu.
  bus.Receive<PlayersActionMessage>()
      .Subscribe([this](const PlayersActionMessage& message) {
        Views::PlayerPanel* p = Player();
        if (!p) return;
        // Both speeches play at once and do not wait behind queued animations.
        if (message.ActionName == Names::Retire) PlayInstantly(p->ShowRetireSpeechText());
        if (message.ActionName == Names::Spell) PlayInstantly(p->ShowCastSpellSpeechText());
      })
      .AddTo(bag);

  // 21. The tutorial sets the buttons' interactable flags; they do not move.
  bus.Receive<Tutorial::TutorialButtonInteractableMessage>()
      .Subscribe([this](const Tutorial::TutorialButtonInteractableMessage& message) {
        // The callback may run after the panel has gone, so it holds a reference it can check and
        // its own copy of the message.
        ui::Ref<Views::PlayerPanel> player(Player());
        tween::Sequence s;
        s.AppendCallback([player, message] {
          if (Views::PlayerPanel* p = player.Get()) {
            p->SetButtonsInteractable(message.Drawable, message.Spellable, message.Stayable, message.Surrenderable);
          }
        });
        PlayInstantly(s);
      })
      .AddTo(bag);
}

// Reached from the stay button and from the player's timer at zero. If a panel or the view model
// is missing it returns before changing or sending anything.
void PlayersController::TapStayButton() {
  Views::PlayerPanel* p = Player();
  Views::PlayersPanel* panel = PlayersPanel.Get();
  if (!p || !panel || !_viewModel) return;
  p->DisabledAllButtons();
  tween::Sequence s = p->ShowStaySpeechText();
  panel->ShowStayBonusMana(s, _viewModel->StayBonusMana.Value());
  Enqueue(s);
  // On a timeout this stops the timer from inside its own notification; on a tap it keeps the
  // timer from reaching zero and sending a second stay.
  if (_playerTimer) _playerTimer->StopCountingDown();
  // Sent last, so the stay speech is already in the queue ahead of any animation that the
  // manager's answer brings.
  _viewModel->Stay();
}

void PlayersController::SpellEffect(const Ent::UserActionEntity& lastAction, bool isMine,
                                    Views::PlayerPanel* playerPanel, Views::OpponentPanel* opponentPanel) {
  // An action that is not a spell leaves here with nothing queued. A spell with another id, or
  // with none, passes through and queues an empty sequence.
  if (!lastAction.IsAction(Names::Spell)) return;
  tween::Sequence s;
  const std::string spell = lastAction.SpellId.value_or("");
  // The effect plays when the queue reaches it, perhaps after a panel has gone, so the callbacks
  // hold checkable references. A missing avatar is skipped, but the sound still plays.
  ui::Ref<Views::PlayerPanel> player(playerPanel);
  ui::Ref<Views::OpponentPanel> opponent(opponentPanel);
  if (spell == "BetUp") {
    s.AppendCallback([player, opponent] {
      if (auto* p = player.Get()) Views::AvatarBasePanel::PlayEffect(p->BetUpEffect);
      if (auto* o = opponent.Get()) Views::AvatarBasePanel::PlayEffect(o->BetUpEffect);
      Views::PlaySE(SEType::SpellBuffPlayer);
    });
  } else if (spell == "ReCast") {
    s.AppendCallback([player, opponent, isMine] {
      // Both sides are cast to the shared base because the conditional needs one type. The effect
      // goes to the caster alone: the player's avatar if isMine, otherwise the opponent's.
      Views::AvatarBasePanel* caster = isMine ? static_cast<Views::AvatarBasePanel*>(player.Get())
                                              : static_cast<Views::AvatarBasePanel*>(opponent.Get());
      if (caster) Views::AvatarBasePanel::PlayEffect(caster->ReCastEffect);
      Views::PlaySE(SEType::SpellBuffPlayer);
    });
  }
  Enqueue(s);
}

}  // namespace Orvane::Scripts::Match::Players
