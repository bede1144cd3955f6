// The match manager core: snapshot and phase pairing, and the game start, progress, game end and
// match end steps that turn a snapshot into derived records.
#include "match/common/match_manager_base.hpp"

#include <string>
#include <utility>

#include <spdlog/spdlog.h>

namespace Orvane::Scripts::Match::Common {

namespace {

// The last run of a game's action log, or nullptr when the game has no action yet.
const Ent::UserActionsEntity* LastRun(const Ent::GameEntity& game) {
  if (!game.ActionLog || game.ActionLog->empty()) return nullptr;
  return &game.ActionLog->back();
}

// The last action of a run, or nullptr for a run without actions.
const Ent::UserActionEntity* LastAction(const Ent::UserActionsEntity* run) {
  if (!run || run->Actions.empty()) return nullptr;
  return &run->Actions.back();
}

// The piece of a snapshot that a handled step needs and that is missing, or nullptr.
const char* MissingEntry(const Ent::MatchEntity& match, const std::string& myId) {
  if (!match.GetUser(myId)) return "the local player's user entry";
  if (!match.GetMatchStatus(myId)) return "the local player's match status";
  if (!match.GetOpponentMatchStatus(myId)) return "the opponent's match status";
  if (!match.Game->GetMyGameStatus(myId)) return "the local player's game status";
  if (!match.Game->GetOpponentGameStatus(myId)) return "the opponent's game status";
  return nullptr;
}

}  // namespace

MatchManagerBase::~MatchManagerBase() { _compositeDisposable.Dispose(); }

void MatchManagerBase::Bind() {
  if (_bound) {
    spdlog::error("MatchManagerBase::Bind called twice; the second call is ignored");
    return;
  }
  _bound = true;
  _match.AsObservable()
      .Subscribe([this](const MatchSnapshot& match) { HandleFirstMatch(match); })
      .AddTo(_compositeDisposable);
  rx::CombineLatest(_match.AsObservable(), _gamePhase.AsObservable())
      .Subscribe([this](const std::pair<MatchSnapshot, Common::GamePhase>& pair) {
        HandlePair(pair.first, pair.second);
      })
      .AddTo(_compositeDisposable);
}

void MatchManagerBase::PushMatch(MatchSnapshot snapshot) {
  const int32_t game = snapshot ? snapshot->GameCount : 0;
  try {
    _match.OnNext(std::move(snapshot));
  } catch (...) {
    rx::MainLoop::Current().ReportError(
        _screenName + ": a reaction to the match snapshot of game " + std::to_string(game) + " failed",
        std::current_exception());
  }
}

void MatchManagerBase::HandleFirstMatch(const MatchSnapshot& match) {
  if (_matchStarted || !match) return;
  const Ent::MatchUserEntity* user = match->GetUser(_myId);
  if (!user) {
    spdlog::warn("match snapshot without a user entry for the local player \"{}\"; waiting for the next one", _myId);
    return;
  }
  _matchStarted = true;
  // Keep the snapshot alive across the publications: a subscriber may push the next one.
  const MatchSnapshot keep = match;
  _character.OnNext(user->CharacterId);
  _matchStartEntity.OnNext(keep->Users);
  _matchConfig.OnNext(keep->Config);
}

void MatchManagerBase::HandlePair(const MatchSnapshot& snapshot, Common::GamePhase phase) {
  if (!snapshot || !snapshot->Game) return;
  if (phase != Common::GamePhase::Start && phase != Common::GamePhase::Progress &&
      phase != Common::GamePhase::EndMatch)
    return;
  // Hold our own reference: nested publications may replace the newest snapshot meanwhile.
  const MatchSnapshot keep = snapshot;
  const Ent::MatchEntity& match = *keep;
  if (const char* missing = MissingEntry(match, _myId)) {
    spdlog::warn("match snapshot (game {}) lacks {} for \"{}\"; nothing is shown for it", match.GameCount, missing,
                 _myId);
    return;
  }
  const Ent::GameEntity& game = *match.Game;

  if (match.RetiredUserId) {
    Dialog::MatchResultEntity result;
    result.Result = *match.RetiredUserId == _myId ? Result::Lose : Result::Win;
    result.User = *match.GetUser(_myId);
    result.Reason = match.RetireReason;
    _matchResultEntity.OnNext(result);
    return;
  }
  if (phase == Common::GamePhase::EndMatch) {
    Dialog::MatchResultEntity result;
    result.Result = GetResult(match.Winner);
    result.User = *match.GetUser(_myId);
    _matchResultEntity.OnNext(result);
    return;
  }
  const bool gameOver = game.IsGameSet || game.Surrenderer.has_value();
  // A game whose end has been shown is not shown again: after the card area's reset, StartGame
  // pairs with the newest snapshot, which is still the finished game until the next game is
  // dealt. Nothing is published for it; the next game's snapshot is presented when it arrives.
  if (gameOver && _shownGameEnd == match.GameCount) return;
  const Ent::UserActionsEntity* lastRun = LastRun(game);
  if (lastRun && lastRun->UserId != _myId) {
    if (const Ent::UserActionEntity* action = LastAction(lastRun)) _opponentLastUserAction.OnNext(*action);
  }
  if (gameOver) {
    RunGameEnd(match);
    return;
  }
  if (phase == Common::GamePhase::Progress) {
    RunProgress(match);
    return;
  }
  RunGameStart(match);
}

void MatchManagerBase::RunGameStart(const Ent::MatchEntity& match) {
  const Ent::MatchStatusEntity& mine = *match.GetMatchStatus(_myId);
  Dialog::GameStartEntity start;
  start.GameCount = match.GameCount;
  start.GainMana = mine.GainMana;
  start.HealthBet = match.Game->GetMyGameStatus(_myId)->HealthBet;
  start.BonusManaText = mine.BonusManaText;
  _gameStartEntity.OnNext(start);
  _playersStatusEntity.OnNext(MakePlayersStatus(match));
}

void MatchManagerBase::RunProgress(const Ent::MatchEntity& match) {
  const Ent::GameEntity& game = *match.Game;
  const Ent::UserActionsEntity* lastRun = LastRun(game);
  if (const Ent::UserActionEntity* lastAction = LastAction(lastRun)) {
    _userActionsEntityForSpellCutIn.OnNext(*lastRun);
    _userActionsEntityForPlayerEffect.OnNext(*lastRun);
    _lastActionEffectEntity.OnNext(*lastAction);
  }

  for (const Ent::GameStatusEntity& hand : game.Statuses) {
    NumberCard::NumberCardsFieldEntity field;
    field.Goal = game.Goal;
    field.IsMine = hand.UserId == _myId;
    field.NumberCards = hand.NumberCards;
    // Both players' statuses were checked; a further hand without one shows no gain.
    if (const Ent::MatchStatusEntity* status = match.GetMatchStatus(hand.UserId)) {
      field.GainMana = status->GainMana;
      field.BonusManaText = status->BonusManaText;
    }
    _numberCardsFieldEntity.OnNext(field);
  }

  _playersStatusEntity.OnNext(MakePlayersStatus(match));

  if (!game.Deck) return;  // the deck is out: the game's end follows in a later snapshot

  const Ent::GameStatusEntity& myGame = *game.GetMyGameStatus(_myId);
  const Ent::GameStatusEntity& opponentGame = *game.GetOpponentGameStatus(_myId);
  const Ent::MatchStatusEntity& mine = *match.GetMatchStatus(_myId);

  NumberCard::NumberCardShowDeckEntity showDeck;
  showDeck.Goal = game.Goal;
  showDeck.Deck = *game.Deck;
  showDeck.PlayerNumberCards = myGame.NumberCards;
  showDeck.OpponentNumberCards = opponentGame.NumberCards;
  _numberCardShowDeckEntity.OnNext(showDeck);

  const bool isMyTurn = game.IsMyTurn(_myId);
  _isMyTurn.OnNext(isMyTurn);

  _canDraw = myGame.CanDraw;
  _canSurrender = mine.LeftOfSurrender != 0;
  // The turn stayed with the same player: no turn change will be shown, so release now.
  // Otherwise (turn changed, or the game's first step) StartTurn() releases them.
  if (_previousIsMyTurn && *_previousIsMyTurn == isMyTurn) ControlActionButtons();
  _previousIsMyTurn = isMyTurn;

  Spells::Inventory::SpellsListEntity spells;
  spells.IsMyTurn = isMyTurn;
  spells.MatchStatusEntity = mine;
  spells.UsedSpells = myGame.UsedSpells;
  _spellsListEntity.OnNext(spells);

  _actionLog.OnNext(game.ActionLog);
}

void MatchManagerBase::RunGameEnd(const Ent::MatchEntity& match) {
  const Ent::GameEntity& game = *match.Game;
  _previousIsMyTurn.reset();
  _shownGameEnd = match.GameCount;

  Dialog::GameSetEntity set;
  set.IsDeckOut = !game.Deck;
  set.SurrenderUserId = game.Surrenderer;
  set.GameCount = match.GameCount;
  _gameSetEntity.OnNext(set);

  _gamePhase.OnNext(Common::GamePhase::Result);

  const Result result = GetResult(game.Winner);
  const Ent::MatchStatusEntity& mine = *match.GetMatchStatus(_myId);
  Dialog::GameResultDialogEntity dialog;
  dialog.Result = result;
  dialog.GainMana = mine.GainMana;
  dialog.BonusManaText = mine.BonusManaText;
  _gameResultDialogEntity.OnNext(dialog);

  _gamePhase.OnNext(Common::GamePhase::Damage);

  const bool isMatchSet = match.IsMatchSet();
  Players::PlayersDamageEntity damage;
  damage.GameResult = result;
  damage.PlayerMatchStatus = mine;
  damage.PlayerMaxHealth = match.Config.MaxHealth;
  damage.PlayerHealthBet = game.GetMyGameStatus(_myId)->HealthBet;
  damage.OpponentMatchStatus = *match.GetOpponentMatchStatus(_myId);
  damage.OpponentMaxHealth = match.Config.MaxHealth;
  damage.OpponentHealthBet = game.GetOpponentGameStatus(_myId)->HealthBet;
  damage.IsMatchSet = isMatchSet;
  _playerDamageEntity.OnNext(damage);

  if (isMatchSet) MatchEndPreProcess();
}

Players::PlayersStatusEntity MatchManagerBase::MakePlayersStatus(const Ent::MatchEntity& match) const {
  Players::PlayersStatusEntity status;
  status.PlayerMatchStatus = *match.GetMatchStatus(_myId);
  status.PlayerGameStatus = *match.Game->GetMyGameStatus(_myId);
  status.PlayerMaxHealth = match.Config.MaxHealth;
  status.MaxNumberOfSurrender = match.Config.NumberOfSurrender;
  status.OpponentMatchStatus = *match.GetOpponentMatchStatus(_myId);
  status.OpponentGameStatus = *match.Game->GetOpponentGameStatus(_myId);
  status.OpponentMaxHealth = match.Config.MaxHealth;
  return status;
}

void MatchManagerBase::ControlActionButtons() {
  _canDrawSubject.OnNext(_canDraw);
  _canSurrenderSubject.OnNext(_canSurrender);
}

Result MatchManagerBase::GetResult(const std::optional<std::string>& winnerId) const {
  if (!winnerId) return Result::Draw;
  return *winnerId == _myId ? Result::Win : Result::Lose;
}

void MatchManagerBase::StartGame() { _gamePhase.OnNext(Common::GamePhase::Start); }

void MatchManagerBase::StartTurn() {
  _canStartTurn.OnNext(true);
  ControlActionButtons();
}

void MatchManagerBase::ProgressGame() { _gamePhase.OnNext(Common::GamePhase::Progress); }

void MatchManagerBase::ResetGame() { _gamePhase.OnNext(Common::GamePhase::Reset); }

void MatchManagerBase::EndMatch() { _gamePhase.OnNext(Common::GamePhase::EndMatch); }

}  // namespace Orvane::Scripts::Match::Common
