// The bot's imitation of the match screen's flow and its playing policy.
#include "app/bot/bot_player.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "platform/record/record.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Bot {

using MatchCommon::GamePhase;
using MatchCommon::SimpleMessageResponse;
using Scripts::Common::MessageBroker;
using Scripts::Match::Spells::MasterEntity;

namespace {

// Spells whose target the bot can judge from what the screen shows; the others (goal changes,
// bet raises, re-casts) are left out, so the backend never has to refuse one of its casts.
enum class Needs { Deck, DeckAndDraw, MyFaceUp, OpponentFaceUp, BothFaceUp };
// Replicate and Eliminate are matched by prefix, so "Replicate" followed by any ending needs a
// deck; the other names must match exactly, and case counts. An id that matches nothing gives
// nullopt, and TryCastSpell then skips the spell, so a new spell stays unused until it is listed
// here.
std::optional<Needs> TargetOf(const std::string& id) {
  if (id.rfind("Replicate", 0) == 0 || id.rfind("Eliminate", 0) == 0 || id == "Replace") return Needs::Deck;
  if (id == "DrawLow" || id == "DrawHigh" || id == "PerfectDraw") return Needs::DeckAndDraw;
  if (id == "Return") return Needs::MyFaceUp;
  if (id == "Remove" || id == "Burn") return Needs::OpponentFaceUp;
  if (id == "Exchange") return Needs::BothFaceUp;
  return std::nullopt;
}

}  // namespace

BotPlayer::BotPlayer(MatchCommon::IMatchManager& manager, MatchCommon::ConnectionChecker* checker,
                     std::vector<MasterEntity> spells, PlayPolicy policy, uint64_t seed)
    : _manager(manager),
      _checker(checker),
      _spells(std::move(spells)),
      _policy(policy),
      _random(seed) {
  // Reads _spells, since the parameter has been moved from by now. The highest level in the master
  // data becomes the ceiling for TryLevelUp; with an empty list it stays at 1.
  for (const MasterEntity& m : _spells) _maxLevel = std::max(_maxLevel, m.Level);
  Bind();
}

// The handlers and timers capture this, so they are dropped before the members go. A step already
// posted cannot be withdrawn; it finds _alive expired and does nothing.
BotPlayer::~BotPlayer() {
  _bag.Dispose();
  _resetDelay.Dispose();
  _thinkTimer.Dispose();
}

// The weak pointer is tested before Done(), because Done() reads a member and must not run on a
// destroyed player. The Done() test drops steps that were queued before the match result came in.
void BotPlayer::Later(std::function<void()> step) {
  std::weak_ptr<int> alive = _alive;
  rx::MainLoop::Current().Post([alive, step = std::move(step), this] {
    if (!alive.expired() && !Done()) step();
  });
}

// The handlers form a cycle: match start posts ResetGame, the Reset phase leads to StartGame, the
// game start to ProgressGame, a new turn value to StartTurn, and damage to ResetGame again or to
// EndMatch. The other handlers mirror the values that Decide works from.
void BotPlayer::Bind() {
  _manager.Character().Subscribe([this](const std::string& character) { _character = character; }).AddTo(_bag);
  // The match-start dialog ends: the first game's reset.
  _manager.MatchStartEntity()
      .Subscribe([this](const std::vector<Entities::MatchUserEntity>&) { Later([this] { _manager.ResetGame(); }); })
      .AddTo(_bag);
  _manager.GamePhase()
      .Subscribe([this](const GamePhase& phase) {
        // Stored before the early return, since Decide and Refused compare it with Progress.
        _phase = phase;
        if (phase != GamePhase::Reset) return;
        // The card area's reset animation ends: the next game. When the last game's end was just
        // shown a second time, the backend has not dealt the next game yet: wait a little, as
        // the screen's animations would.
        _turn.reset();
        if (_repeatedGameSet) {
          std::weak_ptr<int> alive = _alive;
          _resetDelay = rx::Timer(0.25).Subscribe([this, alive](long) {
            if (!alive.expired() && !Done()) _manager.StartGame();
          });
        } else {
          Later([this] { _manager.StartGame(); });
        }
      })
      .AddTo(_bag);
  _manager.GameStartEntity()
      .Subscribe([this](const Scripts::Match::Dialog::GameStartEntity& entity) {
        // The maximum keeps a game start that is shown twice from being counted twice: counts 1,
        // 2, 2 give 2.
        _games = std::max(_games, entity.GameCount);
        Later([this] { _manager.ProgressGame(); });
      })
      .AddTo(_bag);
  _manager.GameSetEntity()
      .Subscribe([this](const Scripts::Match::Dialog::GameSetEntity& entity) {
        // Counts 1, 1, 2 give false, true, false. The comparison has to come before _lastGameSet
        // is overwritten, and the Reset handler reads the flag later.
        _repeatedGameSet = entity.GameCount == _lastGameSet;
        _lastGameSet = entity.GameCount;
      })
      .AddTo(_bag);
  // The damage animation ends: the match result, or the next game.
  _manager.PlayerDamageEntity()
      .Subscribe([this](const Scripts::Match::Players::PlayersDamageEntity& entity) {
        // Copied out because the entity is a reference for the length of the publication, while
        // the posted step runs afterwards.
        const bool matchSet = entity.IsMatchSet;
        Later([this, matchSet] {
          if (matchSet) {
            _manager.EndMatch();
          } else {
            _manager.ResetGame();
          }
        });
      })
      .AddTo(_bag);
  // A new turn value shows the turn banner; its end starts the turn.
  _manager.IsMyTurn()
      .Subscribe([this](const bool& mine) {
        _isMyTurn = mine;
        // An empty _turn differs from both true and false, so the first value after a reset starts
        // a turn even if the same side moved last. Within a game, true followed by true starts one
        // turn.
        if (_turn == mine) return;
        _turn = mine;
        Later([this] { _manager.StartTurn(); });
      })
      .AddTo(_bag);
  _manager.CanDraw().Subscribe([this](const bool& v) { _canDraw = v; }).AddTo(_bag);
  // The buttons are released (CanSurrender comes last): time to act when it is the bot's turn.
  _manager.CanSurrender()
      .Subscribe([this](const bool& v) {
        _canSurrender = v;
        // Runs for false as well as true; Decide itself checks phase, turn and state when it runs.
        ScheduleDecision();
      })
      .AddTo(_bag);
  _manager.NumberCardsFieldEntity()
      .Subscribe([this](const Scripts::Match::NumberCard::NumberCardsFieldEntity& hand) {
        // Hands arrive separately for the two sides. The goal is taken from the bot's own hand,
        // and of the opponent's hand just the size is kept, which is what TryCastSpell tests.
        if (hand.IsMine) {
          _myCards = hand.NumberCards;
          _goal = hand.Goal;
        } else {
          _opponentCards = hand.NumberCards.size();
        }
      })
      .AddTo(_bag);
  // The content is ignored; the arrival marks a new step, which lets Decide act again after Send
  // has recorded the previous one.
  _manager.PlayersStatusEntity()
      .Subscribe([this](const Scripts::Match::Players::PlayersStatusEntity&) { ++_stateVersion; })
      .AddTo(_bag);
  _manager.NumberCardShowDeckEntity()
      .Subscribe([this](const Scripts::Match::NumberCard::NumberCardShowDeckEntity& e) { _deckSize = e.Deck.size(); })
      .AddTo(_bag);
  _manager.SpellsListEntity()
      .Subscribe([this](const Scripts::Match::Spells::Inventory::SpellsListEntity& e) { _spellsList = e; })
      .AddTo(_bag);
  _manager.MatchResultEntity()
      .Subscribe([this](const Scripts::Match::Dialog::MatchResultEntity& e) {
        PlayOutcome outcome;
        outcome.Result = std::string(rec::EnumName(e.Result));
        outcome.Reason = e.Reason;
        Finish(std::move(outcome));
      })
      .AddTo(_bag);
  MessageBroker::Default()
      .Receive<Scripts::Match::ReconnectingMessage>()
      .Subscribe([this](const Scripts::Match::ReconnectingMessage& m) {
        if (m.Active) ++_retries;
      })
      .AddTo(_bag);
  MessageBroker::Default()
      .Receive<Scripts::Match::ConnectionUnstableMessage>()
      .Subscribe([this] {
        spdlog::warn("bot: the connection is unstable; leaving the match");
        // "Unstable" is none of the three results BotSession::Report accepts as a proper end, so
        // the run's exit code becomes 1.
        Finish(PlayOutcome{.Result = "Unstable"});
      })
      .AddTo(_bag);
  if (_checker) {
    _checker->IsOpponentDied
        .Subscribe([this](const bool& gone) {
          if (!gone || Done()) return;
          // Counted before the call, so it includes attempts that are refused. The player is not
          // finished here: that waits for the match result.
          ++_forceEnds;
          spdlog::info("bot: the opponent has stopped answering; forcing the end of the match");
          Send("ForceEndMatch", [this] { return _manager.ForceEndMatch(); });
        })
        .AddTo(_bag);
  }
}

// Several releases before Decide runs collapse into one decision, made on the values current at
// that time and not on those at the first release. Without a thinking time the decision is still
// posted, not made on the spot.
void BotPlayer::ScheduleDecision() {
  if (_decisionPending) return;
  _decisionPending = true;
  if (_policy.ThinkSeconds > 0) {
    if (_phase == GamePhase::Progress && _isMyTurn && !_retired)
      spdlog::debug("bot: my turn; thinking for {} s", _policy.ThinkSeconds);
    std::weak_ptr<int> alive = _alive;
    _thinkTimer = rx::Timer(_policy.ThinkSeconds).Subscribe([this, alive](long) {
      if (!alive.expired() && !Done()) Decide();
    });
  } else {
    Later([this] { Decide(); });
  }
}

int32_t BotPlayer::Total() const {
  int32_t total = 0;
  for (const auto& card : _myCards) total += card.Number;
  return total;
}

void BotPlayer::Decide() {
  // Cleared before the checks below, so that a decision that ends in an early return does not
  // block later ones.
  _decisionPending = false;
  // The buttons are out of reach unless a game is being played and it is the bot's turn.
  if (_phase != GamePhase::Progress || !_isMyTurn || _retired || _stateVersion == _decidedAt) return;
  spdlog::debug("bot: deciding (total {}, goal {}, can draw {}, answered {})", Total(), _goal, _canDraw, _answered);
  // The count covers accepted actions of every kind, level-ups and spells included. _retired is
  // set before the call goes out, so a button release in the meantime cannot start another action.
  if (_policy.RetireAfter > 0 && _answered >= _policy.RetireAfter) {
    _retired = true;
    MessageBroker::Default().Publish(
        Scripts::Match::Players::PlayersActionMessage{.ActionName = Entities::UserActionNames::Retire});
    Send("Retire", [this] { return _manager.Retire(); });
    return;
  }
  // Values lie in [0, 1), so a chance of 0 never passes and 1 always does. A number is drawn just
  // when the conditions before it hold, so the same seed gives another sequence without a checker.
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  if (_checker && chance(_random) < _policy.StatusChance) {
    _checker->UpdateStatus(MatchCommon::ConnectionChecker::BehaviorStatus::CardNavigation);
    _statusShown = true;
  }
  // A level-up that is sent uses up the whole decision. If a spell is rolled but none can be cast,
  // control falls through to surrender, draw or stay.
  if (TryLevelUp()) return;
  if (chance(_random) < _policy.SpellChance && TryCastSpell()) return;
  if (_canDraw && _canSurrender && chance(_random) < _policy.SurrenderChance) {
    Send("Surrender", [this] { return _manager.Surrender(); });
    return;
  }
  // The margin to the goal stays constant. With DrawBelow 17, goal 21 gives 17 and goal 24 gives
  // 20, so at goal 24 a total of 19 draws and 20 stays.
  const int32_t threshold = _policy.DrawBelow + (_goal - 21);
  if (_canDraw && Total() < threshold) {
    Send("Draw", [this] { return _manager.Draw(); });
  } else {
    Send("Stay", [this] { return _manager.Stay(); });
  }
}

// True means the request was sent, not that it was accepted; a refusal arrives later in Refused.
bool BotPlayer::TryLevelUp() {
  if (!_spellsList) return false;
  const Entities::MatchStatusEntity& me = _spellsList->MatchStatusEntity;
  // A cost of zero or less counts as no level-up on offer; without that test any mana would
  // satisfy it. Mana equal to the cost is enough.
  if (me.Level >= _maxLevel || me.LevelUpMana <= 0 || me.Mana < me.LevelUpMana) return false;
  Send("LevelUp", [this] { return _manager.LevelUp(); });
  return true;
}

bool BotPlayer::TryCastSpell() {
  if (!_spellsList) return false;
  const Entities::MatchStatusEntity& me = _spellsList->MatchStatusEntity;
  // A hand of fewer than two cards is treated as having no face-up card to target.
  const bool myFaceUp = _myCards.size() >= 2;
  const bool opponentFaceUp = _opponentCards >= 2;
  // The pointers refer into _spells, which is not changed after construction.
  std::vector<const MasterEntity*> castable;
  for (const MasterEntity& m : _spells) {
    if (std::find(m.Characters.begin(), m.Characters.end(), _character) == m.Characters.end()) continue;
    if (m.Level > me.Level || m.Mana > me.Mana) continue;
    bool used = false;
    if (_spellsList->UsedSpells)
      for (const auto& s : *_spellsList->UsedSpells) used = used || s.Id == m.Id;
    if (used) continue;
    const auto needs = TargetOf(m.Id);
    if (!needs) continue;
    bool ok = false;
    switch (*needs) {
      case Needs::Deck: ok = _deckSize > 0; break;
      case Needs::DeckAndDraw: ok = _deckSize > 0 && _canDraw; break;
      case Needs::MyFaceUp: ok = myFaceUp; break;
      case Needs::OpponentFaceUp: ok = opponentFaceUp; break;
      case Needs::BothFaceUp: ok = myFaceUp && opponentFaceUp; break;
    }
    if (ok) castable.push_back(&m);
  }
  if (castable.empty()) return false;
  // The distribution includes both ends, hence size() - 1; the empty check above keeps that from
  // wrapping around.
  const MasterEntity& pick = *castable[std::uniform_int_distribution<size_t>(0, castable.size() - 1)(_random)];
  const std::string id = pick.Id;
  const int32_t mana = pick.Mana;
  Send("CastSpell", [this, id, mana] { return _manager.CastSpell(id, std::nullopt, mana); });
  return true;
}

void BotPlayer::Send(const char* what, std::function<rx::Observable<SimpleMessageResponse>()> call) {
  spdlog::debug("bot: {}", what);
  // Marks the current step as acted on, so Decide returns early until the next status entity
  // raises _stateVersion.
  _decidedAt = _stateVersion;
  StartAction<SimpleMessageResponse>(
      std::string("bot: ") + what, std::move(call),
      [this](const SimpleMessageResponse&) {
        ++_answered;
        if (_statusShown && _checker) {
          _checker->UpdateStatus(MatchCommon::ConnectionChecker::BehaviorStatus::None);
          _statusShown = false;
        }
      },
      [this, what = std::string(what)](const MatchCommon::ActionRefusal& refusal) { Refused(what, refusal); });
}

// A refusal changes nothing on the backend, so the turn is still the bot's unless the refusal
// says otherwise: it stays, which the rules refuse only when the turn has moved on (and then the
// next snapshots bring the next decision).
void BotPlayer::Refused(const std::string& what, const MatchCommon::ActionRefusal& refusal) {
  // Decide would not act again on this step, so the fallback is sent directly. A refused CastSpell
  // gives one refusal and a Stay; if that is refused too, the count is 2 and the chain stops,
  // because Stay is in the list below.
  ++_refusals;
  spdlog::info("bot: {} refused ({} {})", what, refusal.Status, refusal.Reason);
  if (Done() || what == "Stay" || what == "Retire" || what == "ForceEndMatch") return;
  if (_phase != GamePhase::Progress || !_isMyTurn) return;
  Send("Stay", [this] { return _manager.Stay(); });
}

void BotPlayer::Finish(PlayOutcome outcome) {
  // The first outcome wins; a later result or an unstable connection changes nothing.
  if (Done()) return;
  // The match result closes the liveness exchange, as the match dialog does.
  if (_checker) _checker->Dispose();
  _resetDelay.Dispose();
  _thinkTimer.Dispose();
  outcome.Actions = _answered;
  outcome.Games = _games;
  outcome.ForceEnds = _forceEnds;
  outcome.Retries = _retries;
  outcome.Refusals = _refusals;
  // Set before the callback, so Done() is already true inside it. The callback gets a reference
  // into this player, so it must not destroy the player; BotSession posts that for later.
  _outcome = std::move(outcome);
  if (_onDone) _onDone(*_outcome);
}

}  // namespace Orvane::Bot
