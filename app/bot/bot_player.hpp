// The headless player of orvane-bot: it drives a match through IMatchManager the way the match
// screen does (each phase operation where the screen's animation would end, without the
// animations), picks its actions with a simple policy, and ends with the match result.
//
// Everything runs on the main thread; the player posts each phase operation and decision to the
// main loop, as an animation's completion would come after the publication that started it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "match/common/i_match_manager.hpp"
#include "match/connection/connection_checker.hpp"
#include "match/master/master_entity.hpp"
#include "match/online/view_model_base.hpp"

namespace Orvane::Bot {

namespace MatchCommon = ::Orvane::Scripts::Match::Common;
namespace Entities = ::Orvane::Scripts::Match::Entities;

// How the bot plays.
struct PlayPolicy {
  int32_t DrawBelow = 17;      // draws while its total is below this (for goal 21; moved with the goal)
  double SpellChance = 0.25;   // chance per decision to cast an affordable spell
  double SurrenderChance = 0;  // chance per decision to surrender the game when it may
  double StatusChance = 0.1;   // chance per decision to report looking at the cards first
  double ThinkSeconds = 0;     // pause before each decision (main-loop seconds); 0: at once
  int32_t RetireAfter = 0;     // retires after this many answered actions; 0: never
};

// The end of one match as the bot saw it.
struct PlayOutcome {
  std::string Result{};               // "Win", "Lose", "Draw"; "Unstable" when calls kept failing
  std::optional<std::string> Reason{};  // the retire reason of a retired or force-ended match
  int32_t Actions = 0;                // actions the backend accepted
  int32_t Games = 0;                  // games started
  int32_t ForceEnds = 0;              // force-end calls made because the opponent went silent
  int32_t Retries = 0;                // failed calls tried again (a lost connection, a server restart)
  int32_t Refusals = 0;               // actions the backend refused by the game's rules
};

class BotPlayer : public MatchCommon::ViewModelBase {
 public:
  // spells: the master data (the bot's character, and so its spell set, comes with the match).
  // checker may be null (solo matches); when given the bot reports what it looks at and forces
  // the end of the match once the opponent is declared gone. Create the player right after the
  // manager, before the first snapshot arrives; the manager and checker must outlive it.
  BotPlayer(MatchCommon::IMatchManager& manager, MatchCommon::ConnectionChecker* checker,
            std::vector<Scripts::Match::Spells::MasterEntity> spells, PlayPolicy policy, uint64_t seed);
  ~BotPlayer() override;

  // True once the match result has arrived or the connection has been given up.
  bool Done() const { return _outcome.has_value(); }
  const std::optional<PlayOutcome>& Outcome() const { return _outcome; }
  // Called once when the player is done.
  void OnDone(std::function<void(const PlayOutcome&)> callback) { _onDone = std::move(callback); }

 private:
  void Bind();
  void Later(std::function<void()> step);
  void ScheduleDecision();
  void Decide();
  bool TryLevelUp();
  bool TryCastSpell();
  void Send(const char* what, std::function<rx::Observable<MatchCommon::SimpleMessageResponse>()> call);
  void Refused(const std::string& what, const MatchCommon::ActionRefusal& refusal);
  void Finish(PlayOutcome outcome);
  int32_t Total() const;

  MatchCommon::IMatchManager& _manager;
  MatchCommon::ConnectionChecker* _checker;
  std::vector<Scripts::Match::Spells::MasterEntity> _spells;
  std::string _character;
  PlayPolicy _policy;
  std::mt19937_64 _random;
  int32_t _maxLevel = 1;

  // What the screen would be showing.
  std::optional<MatchCommon::GamePhase> _phase;
  std::optional<bool> _turn;  // the turn banner's value; empty at each game's reset
  bool _isMyTurn = false;
  bool _canDraw = false;
  bool _canSurrender = false;
  int32_t _goal = 21;
  std::vector<Entities::NumberCardEntity> _myCards;
  size_t _opponentCards = 0;
  size_t _deckSize = 0;
  std::optional<Scripts::Match::Spells::Inventory::SpellsListEntity> _spellsList;
  int32_t _lastGameSet = -1;  // the game whose end was shown last
  bool _repeatedGameSet = false;
  bool _decisionPending = false;
  // Presentation steps seen (game starts and progress steps), and the step the last action was
  // decided on: a release without a newer step (a turn banner ending after the buttons were
  // already released) must not act twice on one state.
  int64_t _stateVersion = 0;
  int64_t _decidedAt = -1;
  bool _statusShown = false;
  bool _retired = false;
  int32_t _answered = 0;
  int32_t _games = 0;
  int32_t _forceEnds = 0;
  int32_t _retries = 0;
  int32_t _refusals = 0;

  std::optional<PlayOutcome> _outcome;
  std::function<void(const PlayOutcome&)> _onDone;
  rx::CompositeDisposable _bag;
  rx::Subscription _resetDelay;
  rx::Subscription _thinkTimer;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);  // posted steps hold it weakly
};

}  // namespace Orvane::Bot
