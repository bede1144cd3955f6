// The players view model's bindings and actions.
#include "match/players/view_model.hpp"

#include <tuple>
#include <utility>

#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Players {

namespace Ent = Entities;
using Common::GamePhase;

namespace {

HealthBarViewEntity HealthOf(const Ent::MatchStatusEntity& match, int32_t maxHealth, int32_t bet) {
  return {.CurrentHealth = match.CurrentHealth, .MaxHealth = maxHealth, .HealthBet = bet};
}

PlayerManaViewEntity ManaOf(const Ent::MatchStatusEntity& match, int32_t nextDrawBonusMana) {
  return {.Mana = match.Mana,
          .NextDrawBonusMana = nextDrawBonusMana,
          .GainMana = match.GainMana,
          .BonusManaText = match.BonusManaText};
}

}  // namespace

ViewModel::ViewModel(Common::IMatchManager& matchManager) : _matchManager(&matchManager) { Bind(); }

ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

void ViewModel::Bind() {
  Common::IMatchManager& m = *_matchManager;
  auto& bag = CompositeDisposable;

  // 1. The avatars of both players, from the match's users.
  m.MatchStartEntity()
      .Subscribe([this](const std::vector<Ent::MatchUserEntity>& users) {
        PlayerAvatarsEntity avatars;
        const std::string& me = _matchManager->MyId();
        for (const auto& u : users) {
          if (u.Id == me) {
            avatars.PlayerAvatarImageName = u.AvatarImageName;
            break;
          }
        }
        for (const auto& u : users) {
          if (u.Id != me) {
            avatars.OpponentAvatarImageName = u.AvatarImageName;
            break;
          }
        }
        PlayerAvatars.OnNext(avatars);
      })
      .AddTo(bag);

  // 2. The last action of the latest run, for the avatar effects of the side that made it.
  m.UserActionsEntityForPlayerEffect()
      .Subscribe([this](const Ent::UserActionsEntity& run) {
        if (run.Actions.empty()) return;
        const Ent::UserActionEntity& last = run.Actions.back();
        if (run.UserId == _matchManager->MyId()) {
          LastPlayerAction.OnNext(last);
        } else {
          LastOpponentAction.OnNext(last);
        }
      })
      .AddTo(bag);

  // 3. The rules of the match.
  m.MatchConfig()
      .Subscribe([this](const Ent::MatchConfig& config) {
        MatchConfig.OnNext(config);
        StayBonusMana.SetValue(config.StayBonusMana);
      })
      .AddTo(bag);

  // 4. The opponent's last action, for the opponent's speech.
  m.OpponentLastUserAction().Subscribe([this](const Ent::UserActionEntity& a) { OpponentLastAction.OnNext(a); }).AddTo(bag);

  // 5. The end of a game.
  m.PlayerDamageEntity()
      .Subscribe([this](const Players::PlayersDamageEntity& d) {
        Players::PlayersDamageViewEntity view;
        view.GameResult = d.GameResult;
        view.PlayerHealthBarViewEntity = HealthOf(d.PlayerMatchStatus, d.PlayerMaxHealth, d.PlayerHealthBet);
        view.OpponentHealthBarViewEntity = HealthOf(d.OpponentMatchStatus, d.OpponentMaxHealth, d.OpponentHealthBet);
        view.ManaViewEntity = ManaOf(d.PlayerMatchStatus, 0);
        view.IsMatchSet = d.IsMatchSet;
        PlayersDamageViewEntity.SetValue(view);
      })
      .AddTo(bag);

  // 6. Both players' standing at a game start or a move.
  m.PlayersStatusEntity()
      .Subscribe([this](const Players::PlayersStatusEntity& st) {
        PlayerLevel.SetValue(st.PlayerMatchStatus.Level);
        OpponentLevel.SetValue(st.OpponentMatchStatus.Level);
        Players::PlayersViewEntity view;
        view.PlayerViewEntity.HealthBarViewEntity =
            HealthOf(st.PlayerMatchStatus, st.PlayerMaxHealth, st.PlayerGameStatus.HealthBet);
        view.PlayerViewEntity.ManaViewEntity = ManaOf(st.PlayerMatchStatus, st.PlayerGameStatus.NextDrawBonusMana);
        view.PlayerViewEntity.SurrenderViewEntity = PlayerSurrenderViewEntity{
            .LeftOfSurrender = st.PlayerMatchStatus.LeftOfSurrender, .MaxNumberOfSurrender = st.MaxNumberOfSurrender};
        view.OpponentViewEntity.HealthBarViewEntity =
            HealthOf(st.OpponentMatchStatus, st.OpponentMaxHealth, st.OpponentGameStatus.HealthBet);
        view.OpponentViewEntity.ManaViewEntity =
            ManaOf(st.OpponentMatchStatus, st.OpponentGameStatus.NextDrawBonusMana);
        PlayersViewEntity.SetValue(view);
      })
      .AddTo(bag);

  // 7. A new game empties the turn.
  m.GamePhase()
      .Subscribe([this](GamePhase phase) {
        if (phase == GamePhase::Reset) ResetGame();
      })
      .AddTo(bag);

  // 8. Whose turn it is (a repeated value does not notify).
  m.IsMyTurn().Subscribe([this](bool turn) { IsMyTurn.SetValue(turn); }).AddTo(bag);

  // 9. A game has ended: no button may be used.
  m.GameSetEntity().Subscribe([this](const Dialog::GameSetEntity&) { PublishButtons({}); }).AddTo(bag);

  // 10. The match result.
  m.MatchResultEntity().Subscribe([this](const Dialog::MatchResultEntity& r) { MatchResultEntity.OnNext(r); }).AddTo(bag);

  // 11. The buttons: the n-th turn value with the n-th permissions.
  rx::Zip(m.IsMyTurn(), m.CanDraw(), m.CanSurrender())
      .Subscribe([this](const std::tuple<bool, bool, bool>& t) {
        const auto [turn, canDraw, canSurrender] = t;
        PublishButtons({.Drawable = turn && canDraw,
                        .Spellable = turn,
                        .Stayable = turn,
                        .Surrenderable = turn && canDraw && canSurrender});
      })
      .AddTo(bag);

  // 12. The turn timer may run once the turn has started, while a game is being played.
  rx::CombineLatest(m.GamePhase(), m.CanStartTurn())
      .Subscribe([this](const std::pair<GamePhase, bool>& p) {
        CanCountDown.SetValue(p.second && (p.first == GamePhase::Start || p.first == GamePhase::Progress));
      })
      .AddTo(bag);

  // 13. What the opponent is doing, from the connection checker (through the dialog view model).
  Scripts::Common::MessageBroker::Default()
      .Receive<OpponentBehaviourStatusMessage>()
      .Subscribe([this](const OpponentBehaviourStatusMessage& message) {
        auto apply = [this, text = message.BehaviourMessage] { OpponentBehaviourMessage.SetValue(text); };
        if (rx::MainLoop::Current().IsMainThread()) {
          apply();
        } else {
          rx::MainLoop::Current().Post(apply);
        }
      })
      .AddTo(bag);
}

void ViewModel::PublishButtons(const PlayerButtonControlViewEntity& entity) {
  _lastButtonControl = entity;
  ButtonControlEntity.OnNext(entity);
}

void ViewModel::Refused(const Common::ActionRefusal& refusal) {
  // The rules said no, and no snapshot will follow: the buttons come back as the last
  // permissions had them, so the player can act again.
  ButtonControlEntity.OnNext(_lastButtonControl);
  ActionRefused.OnNext(refusal);
}

void ViewModel::Draw() {
  StartAction<Common::SimpleMessageResponse>(
      "Draw", [this] { return _matchManager->Draw(); }, {},
      [this](const Common::ActionRefusal& refusal) { Refused(refusal); });
}

void ViewModel::Stay() {
  StartAction<Common::SimpleMessageResponse>(
      "Stay", [this] { return _matchManager->Stay(); }, {},
      [this](const Common::ActionRefusal& refusal) { Refused(refusal); });
}

void ViewModel::Surrender() {
  StartAction<Common::SimpleMessageResponse>(
      "Surrender", [this] { return _matchManager->Surrender(); }, {},
      [this](const Common::ActionRefusal& refusal) { Refused(refusal); });
}

void ViewModel::ResetGame() { IsMyTurn.SetValue(std::nullopt); }

}  // namespace Orvane::Scripts::Match::Players
