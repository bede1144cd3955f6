// The match dialogs' view model.
#include "match/dialog/dialog_view_model.hpp"

#include <spdlog/spdlog.h>

#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Dialog {

using Scripts::Common::MessageBroker;

namespace {
// Turns the match manager's streams into the subjects the dialogs listen to, and sends the retire
// and force-end requests. Both constructors end in Bind, which subscribes to the manager and, when
// there is one, to the connection checker. Behaviour status messages from the broker feed the
// checker; its texts go back out through the broker, and its report of a dead opponent starts
// SuspendMatch. The checker is disposed when the match result arrives and again on destruction.
// With no match info set, the checker is created from a default one.
std::unique_ptr<Common::ConnectionChecker> CheckerFor(const Common::IMatchManager& manager) {
  const Scripts::Common::MatchInfoEntity info =
      Scripts::Common::GlobalVariables::MatchInfo().value_or(Scripts::Common::MatchInfoEntity{});
  return std::make_unique<Common::ConnectionChecker>(info, manager.MyId());
}
}  // namespace

ViewModel::ViewModel(Common::IMatchManager& matchManager) : ViewModel(matchManager, CheckerFor(matchManager)) {}

ViewModel::ViewModel(Common::IMatchManager& matchManager, std::unique_ptr<Common::ConnectionChecker> connectionChecker)
    : _matchManager(matchManager), _connectionChecker(std::move(connectionChecker)) {
  // Bind comes last because it looks at _connectionChecker to decide whether to subscribe to it.
  Bind();
}

ViewModel::~ViewModel() {
  // The handlers capture this, so they are cut off first; nothing the checker might emit while it
  // is being disposed comes back here.
  CompositeDisposable.Dispose();
  DisposeChecker();
}

// A surrender takes precedence over the other fields. Otherwise the deck-out line goes in front:
// game 2 with IsDeckOut gives "Deck's Out \r\nGame 2 is Over.\r\n Result is ...".
std::string ViewModel::GameSetText(const GameSetEntity& entity, const std::string& myId) {
  if (entity.SurrenderUserId)
    return *entity.SurrenderUserId == myId ? "You surrendered" : "Opponent surrendered";
  std::string text = entity.IsDeckOut ? "Deck's Out \r\n" : "";
  return text + "Game " + std::to_string(entity.GameCount) + " is Over.\r\n Result is ...";
}

void ViewModel::Bind() {
  _matchManager.ActionLog().Subscribe([this](const ActionLogList& log) { ActionLog.OnNext(log); })
      .AddTo(CompositeDisposable);
  _matchManager.GameStartEntity()
      .Subscribe([this](const Dialog::GameStartEntity& entity) {
        // The entity goes out before the count is stored, so a subscriber running inside this call
        // should take the number from the entity: GameCount() still gives the earlier value, 0
        // before the first game.
        GameStartEntity.OnNext(entity);
        _gameCount = entity.GameCount;
      })
      .AddTo(CompositeDisposable);
  _matchManager.MatchStartEntity()
      .Subscribe([this](const std::vector<Entities::MatchUserEntity>& users) {
        PlayersEntity players;
        // The sides are told apart by id, not by position, so the order of the users does not
        // matter. A side with no matching user keeps the defaults: empty name, rating 0.
        for (const Entities::MatchUserEntity& user : users) {
          PlayerEntity player{user.Name, user.Rating, user.AvatarImageName};
          if (user.Id == _matchManager.MyId())
            players.PlayerEntity = player;
          else
            players.OpponentEntity = player;
        }
        MatchStartPlayersEntity.OnNext(players);
      })
      .AddTo(CompositeDisposable);
  _matchManager.MatchResultEntity()
      .Subscribe([this](const Dialog::MatchResultEntity& entity) { MatchSet(entity); })
      .AddTo(CompositeDisposable);
  _matchManager.GamePhase()
      .Subscribe([this](const Common::GamePhase& phase) {
        if (phase == Common::GamePhase::Reset) ResetGame();
      })
      .AddTo(CompositeDisposable);
  _matchManager.GameSetEntity()
      .Subscribe([this](const GameSetEntity& entity) { GameSetMessage.OnNext(GameSetText(entity, _matchManager.MyId())); })
      .AddTo(CompositeDisposable);
  _matchManager.GameResultDialogEntity()
      .Subscribe([this](const Dialog::GameResultDialogEntity& entity) { GameResultDialogEntity.OnNext(entity); })
      .AddTo(CompositeDisposable);
  MessageBroker::Default()
      .Receive<BehaviorStatusMessage>()
      .Subscribe([this](const BehaviorStatusMessage& message) {
        if (_connectionChecker) _connectionChecker->UpdateStatus(message.BehaviorStatus);
      })
      .AddTo(CompositeDisposable);
  if (_connectionChecker) {
    _connectionChecker->IsOpponentDied.AsObservable()
        .Subscribe([this](const bool& died) {
          // The stream carries a bool, and false must not end the match.
          if (!died) return;
          SuspendMatch();
        })
        .AddTo(CompositeDisposable);
    _connectionChecker->OpponentStatueMessage.AsObservable()
        .Subscribe([](const std::string& text) {
          // The checker starts with an empty text: nothing to say yet.
          if (text.empty()) return;
          MessageBroker::Default().Publish(Players::OpponentBehaviourStatusMessage{text});
        })
        .AddTo(CompositeDisposable);
  }
}

void ViewModel::RetireMatch() {
  // The counter is shared by both requests, so each public entry point zeroes it; the Internal
  // methods leave it alone and can be called again without losing the count.
  RetryCount = 0;
  RetireMatchInternal();
}

void ViewModel::SuspendMatch() {
  RetryCount = 0;
  SuspendMatchInternal();
}

// The answers are not read: the end of the match arrives through the snapshots. A refusal (the
// match is over already) leaves the screen as it is; the refused notice tells the player.
void ViewModel::RetireMatchInternal() {
  StartAction<Common::SimpleMessageResponse>(
      "Retire", [this] { return _matchManager.Retire(); }, {},
      [](const Common::ActionRefusal& refusal) {
        spdlog::warn("Retire refused ({}): {}", refusal.Status, refusal.Message);
      });
}

void ViewModel::SuspendMatchInternal() {
  StartAction<Common::SimpleMessageResponse>(
      "ForceEndMatch", [this] { return _matchManager.ForceEndMatch(); }, {},
      [](const Common::ActionRefusal& refusal) {
        spdlog::warn("ForceEndMatch refused ({}): {}", refusal.Status, refusal.Message);
      });
}

// The absent value, unlike an empty list, stands for "no log yet"; the panel clears its rows for
// either.
void ViewModel::ResetGame() { ActionLog.OnNext(std::nullopt); }

void ViewModel::MatchSet(const Dialog::MatchResultEntity& matchResultEntity) {
  // Handlers of the result run inside OnNext, so the checker is stopped by the time they see the
  // match as over.
  DisposeChecker();
  MatchResultEntity.OnNext(matchResultEntity);
}

// A match that ends with a result comes here twice, from MatchSet and from the destructor, so the
// checker's Dispose has to bear a second call. The object itself is kept, and ConnectionChecker()
// stays non-null.
void ViewModel::DisposeChecker() {
  if (!_connectionChecker) return;
  _connectionChecker->Dispose();
}

}  // namespace Orvane::Scripts::Match::Dialog
