// The bot's run: sign-in, initial load, match making like the lobby, and the matches in a row.
#include "app/bot/bot_session.hpp"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "backend/models/home_model.hpp"
#include "backend/models/online_model.hpp"
#include "backend/models/opening_model.hpp"
#include "backend/models/solo_model.hpp"
#include "match/master/view_entity_factory.hpp"
#include "shell/global/global_variables.hpp"

namespace Orvane::Bot {

using Scripts::Common::GlobalVariables;
using Scripts::Common::MatchInfoEntity;
using Scripts::Match::Common::NodeValueEvent;
using Scripts::Match::Common::ViewModelBase;

namespace {

// Limits two separate counts: the calls of one match making request, and the join rounds of one
// online match.
constexpr int kMaxAttempts = 5;
constexpr double kJoinTimeLeft = 11;  // the lobby's join time-out, in seconds

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

// The multiplication cancels the speed of the main loop: a delay of 2 s at TimeScale 10 becomes 20
// main-loop seconds, which pass in 2 real ones.
double BotSession::RetryWait(int attempt) const { return ViewModelBase::RetryDelay(attempt) * _options.TimeScale; }

BotSession::BotSession(BotOptions options, std::ostream& out) : _options(std::move(options)), _out(out) {}

// Event sources are stopped first. The player goes before the checker and the manager because it
// holds a pointer to the one and a reference to the other.
BotSession::~BotSession() {
  _bag.Dispose();
  _joinTimer.Dispose();
  StopLobbyListeners();
  _player.reset();
  _checker.reset();
  _manager.reset();
}

template <class F>
void BotSession::Later(F step) {
  // The posted step may outlive the session, so it holds _alive weakly and touches nothing else
  // until that has been checked.
  std::weak_ptr<int> alive = _alive;
  rx::MainLoop::Current().Post([alive, step = std::move(step)]() mutable {
    if (!alive.expired()) step();
  });
}

void BotSession::Start() {
  _stage = Stage::SigningIn;
  // Set once for both sign-in and initial load: the stage change to Loading does not restart it,
  // so SetupTimeout covers the two together.
  _stageStarted = std::chrono::steady_clock::now();
  auto& auth = ::Common::Authenticator::Singleton();
  auth.CurrentUser.AsObservable()
      .ObserveOnMainThread()
      .Subscribe([this](const std::optional<net::User>& user) {
        // A missing user means not signed in yet and is passed over. The stage test keeps a user
        // published again later from starting a second load.
        if (!user || _stage != Stage::SigningIn) return;
        _myId = user->UserId;
        spdlog::info("bot: signed in as {}", _myId);
        _stage = Stage::Loading;
        Scripts::Opening::Model()
            .InitialLoad(_options.Locale)
            .ObserveOnMainThread()
            .Subscribe([this](const Scripts::Opening::InitialLoadEntity& load) { Loaded(load); },
                       [this](std::exception_ptr e) { Fail("initial load: " + ViewModelBase::ErrorText(e)); })
            .AddTo(_bag);
      })
      .AddTo(_bag);
  // Called after the subscription is in place, so the handler is ready for whatever user the check
  // publishes.
  auth.CheckLogin();
}

// Ends the whole run, including the matches still to be played, and makes the exit code 1. The
// user id in the line is empty if sign-in had not succeeded.
void BotSession::Fail(const std::string& what) {
  spdlog::error("bot: {}", what);
  _out << nlohmann::json{{"userId", _myId}, {"error", what}}.dump() << "\n" << std::flush;
  _failed = true;
  _finished = true;
  _stage = Stage::Finished;
}

void BotSession::Loaded(const Scripts::Opening::InitialLoadEntity& load) {
  // Both are needed further on: the master data supplies the spells given to the player, and the
  // home data the list of solo difficulties.
  if (!load.MasterData || !load.Home) {
    Fail("the initial load lacks the master data or the home data");
    return;
  }
  // The shared data has to be in place before NextMatch, since MakeSoloMatch reads the home entity
  // from the globals and Play uses _master without a check.
  GlobalVariables::SetMasterDataEntity(load.MasterData);
  GlobalVariables::SetHomeEntity(load.Home);
  Scripts::Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(load.MasterData->SpellMasters);
  _master = load.MasterData;
  NextMatch();
}

void BotSession::NextMatch() {
  // With Count 2, matches start at _played 0 and 1, and the run finishes at 2. A Count of 0
  // finishes without a match.
  if (_played >= _options.Count) {
    _stage = Stage::Finished;
    _finished = true;
    return;
  }
  // The clock for MatchTimeout starts here, so match making, retries and queueing use up the same
  // allowance as play.
  _matchStarted = std::chrono::steady_clock::now();
  _joinAttempts = 0;
  if (_options.Online) {
    MakeOnlineMatch(0);
  } else {
    MakeSoloMatch(0);
  }
}

void BotSession::MakeSoloMatch(int attempt) {
  _stage = Stage::MatchMaking;
  std::string difficulty = _options.Difficulty;
  // Looked up anew for each match, because EndMatch reloads the home data between matches and a
  // different difficulty may be open by then. The first open one in list order is taken.
  if (difficulty.empty()) {
    if (auto home = GlobalVariables::HomeEntity()) {
      for (const auto& d : home->SoloDifficulties) {
        if (d.canChallenge) {
          difficulty = d.Id;
          break;
        }
      }
    }
  }
  if (difficulty.empty()) {
    Fail("no solo difficulty is open to the player");
    return;
  }
  Scripts::Home::Solo::Model()
      .SingleMatchMake(MatchInfoEntity::SoloMatchType, difficulty)
      .ObserveOnMainThread()
      .Subscribe(
          [this](const Scripts::Home::Solo::SingleMatchResponse& made) {
            if (made.matchPath.empty()) {
              Fail("the solo match making answered no match path");
              return;
            }
            Play(MatchInfoEntity::SoloMatch(made.matchPath));
          },
          [this, attempt](std::exception_ptr e) {
            spdlog::warn("bot: solo match making failed: {}", ViewModelBase::ErrorText(e));
            // A refusal is final; a failure that may pass is tried again after the spaced waits.
            if (!ViewModelBase::IsRetryable(e) || attempt + 1 >= kMaxAttempts) {
              Fail("solo match making: " + ViewModelBase::ErrorText(e));
              return;
            }
            // Attempt 0 waits RetryWait(1) and runs again as attempt 1; a failure of attempt 4 is
            // final, as 4 + 1 reaches kMaxAttempts. Keeping the wait in _joinTimer lets Check
            // cancel it on a time-out.
            _joinTimer = rx::Timer(RetryWait(attempt + 1)).Subscribe([this, attempt](long) { MakeSoloMatch(attempt + 1); });
          })
      .AddTo(_bag);
}

void BotSession::MakeOnlineMatch(int attempt) {
  _stage = Stage::MatchMaking;
  std::string character = _options.Character;
  // A character from the options wins. If the master data has none either, the request goes out
  // with an empty id.
  if (character.empty() && _master && !_master->Characters.empty()) character = _master->Characters.front().Id;
  Scripts::Home::Online::Model()
      .MatchMake(MatchInfoEntity::OnlineMatchType, character)
      .ObserveOnMainThread()
      .Subscribe(
          [this](const Scripts::Home::Online::MatchQueueResponse& queued) {
            // An answer that comes after the stage has moved on, for example through a match
            // time-out, must not open a queue listener.
            if (_stage != Stage::MatchMaking) return;
            // No join timer is started at this stage; a queue that yields no match path is ended
            // by MatchTimeout in Check.
            _stage = Stage::Queued;
            if (queued.matchQueuePath.empty()) return;  // no entry to listen to: the time limit decides
            _queueNode = Scripts::Common::OpenDatabaseNode("match-queues", queued.matchQueuePath);
            std::weak_ptr<int> alive = _alive;
            // Posting moves the work out of the listener's own callback, so JoinMatch can stop and
            // release the node the event came from. The event is captured by value because it is
            // handled later.
            _queueNode->StartListening([this, alive](const NodeValueEvent& event) {
              rx::MainLoop::Current().Post([this, alive, event] {
                if (!alive.expired()) HandleQueue(event);
              });
            });
          },
          [this, attempt](std::exception_ptr e) {
            spdlog::warn("bot: match making failed: {}", ViewModelBase::ErrorText(e));
            // A refusal is final; a failure that may pass is tried again after the spaced waits.
            if (!ViewModelBase::IsRetryable(e) || attempt + 1 >= kMaxAttempts) {
              Fail("match making: " + ViewModelBase::ErrorText(e));
              return;
            }
            _joinTimer = rx::Timer(RetryWait(attempt + 1)).Subscribe([this, attempt](long) { MakeOnlineMatch(attempt + 1); });
          })
      .AddTo(_bag);
}

void BotSession::HandleQueue(const NodeValueEvent& event) {
  // Events already posted when the first match path was taken are dropped here, so one queue entry
  // leads to one JoinMatch.
  if (_stage != Stage::Queued) return;
  // An error does not end the wait; the listener stays open and a later event can still bring the
  // path.
  if (event.Error) {
    spdlog::warn("bot: queue entry: {}", *event.Error);
    return;
  }
  const nlohmann::json& value = event.Value;
  // An entry without a string matchPath is one that has not been matched yet, so the session keeps
  // listening.
  if (!value.is_object() || !value.contains("matchPath") || !value["matchPath"].is_string()) return;
  _matchPath = value["matchPath"].get<std::string>();
  JoinMatch();
}

void BotSession::JoinMatch() {
  _stage = Stage::Joining;
  if (_queueNode) _queueNode->StopListening();
  _queueNode.reset();
  _lobbyMatchNode = Scripts::Common::OpenDatabaseNode(MatchInfoEntity::OnlineMatchType, _matchPath);
  std::weak_ptr<int> alive = _alive;
  _lobbyMatchNode->StartListening([this, alive](const NodeValueEvent& event) {
    rx::MainLoop::Current().Post([this, alive, event] {
      if (!alive.expired()) HandleJoinedMatch(event);
    });
  });
  // The answer to this call does not start the match: play begins when the match node shows every
  // user joined. That is why success does nothing and a failure is just logged, with the join
  // timer as the limit.
  Scripts::Home::Online::Model()
      .JoinMatch(MatchInfoEntity::OnlineMatchType, _matchPath)
      .ObserveOnMainThread()
      .Subscribe([](const Scripts::Common::SimpleMessageResponse&) {},
                 [](std::exception_ptr e) { spdlog::warn("bot: joining failed: {}", ViewModelBase::ErrorText(e)); })
      .AddTo(_bag);
  // The main loop's clock runs TimeScale times faster than real time; the join waits real seconds.
  _joinTimer = rx::Timer(kJoinTimeLeft * _options.TimeScale).Subscribe([this](long) { JoinTimedOut(); });
}

void BotSession::HandleJoinedMatch(const NodeValueEvent& event) {
  // Drops events posted before the session left this stage, so Play is not entered twice for one
  // match.
  if (_stage != Stage::Joining) return;
  if (event.Error) {
    spdlog::warn("bot: match node: {}", *event.Error);
    return;
  }
  try {
    auto match = Scripts::Match::Entities::ReadMatch(event.Value);
    if (!match) return;
    // One user who has not joined is enough to keep waiting; the next change of the node runs the
    // check again.
    for (const auto& user : match->Users)
      if (!user.IsJoined) return;
    const auto index = match->GetUserIndex(_myId);
    // Caught just below and logged. The stage stays Joining, so another event may still succeed,
    // or else the timer cancels the attempt.
    if (!index) throw std::runtime_error("Unexpected game status");
    const MatchInfoEntity info = MatchInfoEntity::OnlineMatch(_matchPath, *index);
    // Stopped before Play, because the timer and the lobby's listeners belong to the join and not
    // to the match.
    _joinTimer.Dispose();
    StopLobbyListeners();
    Play(info);
  } catch (const std::exception& e) {
    spdlog::warn("bot: match node of {}: {}", _matchPath, e.what());
  }
}

void BotSession::JoinTimedOut() {
  if (_stage != Stage::Joining && _stage != Stage::Queued) return;
  spdlog::info("bot: no match within {} s of joining; cancelling", kJoinTimeLeft);
  StopLobbyListeners();
  // Leaving Joining before the cancel call makes late node events fall through the stage tests in
  // HandleQueue and HandleJoinedMatch.
  _stage = Stage::MatchMaking;
  // Time-outs 1 to 4 go back to match making, and the fifth fails the run. MakeOnlineMatch
  // restarts at 0, so failed calls are counted afresh in each round.
  auto retry = [this] {
    if (++_joinAttempts >= kMaxAttempts) {
      Fail("no match could be joined");
      return;
    }
    MakeOnlineMatch(0);
  };
  Scripts::Home::Online::Model()
      .CancelMatchMaking()
      .ObserveOnMainThread()
      .Subscribe([retry](const Scripts::Common::SimpleMessageResponse&) { retry(); },
                 [retry](std::exception_ptr) { retry(); })  // a failed cancel counts as done
      .AddTo(_bag);
}

// Either node may be null, and a second call does nothing, so callers need not know which stage
// the lobby had reached.
void BotSession::StopLobbyListeners() {
  if (_queueNode) _queueNode->StopListening();
  if (_lobbyMatchNode) _lobbyMatchNode->StopListening();
  _queueNode.reset();
  _lobbyMatchNode.reset();
}

void BotSession::Play(const MatchInfoEntity& info) {
  _stage = Stage::Playing;
  _matchPath = info.MatchPath;
  // Has to come before the manager is created, as the manager takes no arguments and gets its
  // match from here.
  GlobalVariables::SetMatchInfo(info);
  // The match screen's parts, built from the global match description as the screen builds them.
  _manager = std::make_unique<Scripts::Match::Common::MatchManager>();
  // Left null for a solo match, which BotPlayer accepts.
  if (info.IsOnlineMatch) _checker = std::make_unique<Scripts::Match::Common::ConnectionChecker>(info, _myId);
  // With Seed 1 the matches use 1, 2, 3 and so on, so a run can be repeated while its matches
  // still differ from one another.
  _player = std::make_unique<BotPlayer>(*_manager, _checker.get(), _master->SpellMasters, _options.Policy,
                                        _options.Seed + static_cast<uint64_t>(_played));
  // Retries wait real seconds, however fast the main loop runs.
  _player->SetRetryDelayScale(_options.TimeScale);
  _player->OnDone([this](const PlayOutcome& outcome) { Report(outcome); });
}

// Reached from the player's callback or from a time-out in Check. The stage test lets whichever
// comes first write the line and count the match.
void BotSession::Report(const PlayOutcome& outcome) {
  if (_stage == Stage::Idle || _stage == Stage::Finished) return;  // reported already
  const bool ended = outcome.Result == "Win" || outcome.Result == "Lose" || outcome.Result == "Draw";
  // "Unstable" and "Timeout" mark the run as failed but do not stop it; the remaining matches are
  // still played.
  if (!ended) _failed = true;
  nlohmann::json line = {{"userId", _myId},
                         {"matchType", _options.Online ? MatchInfoEntity::OnlineMatchType : MatchInfoEntity::SoloMatchType},
                         {"matchPath", _matchPath},
                         {"result", outcome.Result},
                         {"reason", outcome.Reason ? nlohmann::json(*outcome.Reason) : nlohmann::json()},
                         {"actions", outcome.Actions},
                         {"games", outcome.Games},
                         {"forceEnds", outcome.ForceEnds},
                         {"retries", outcome.Retries},
                         {"refusals", outcome.Refusals},
                         {"seconds", Seconds(std::chrono::steady_clock::now() - _matchStarted)}};
  _out << line.dump() << "\n" << std::flush;
  ++_played;
  // Leave the match's parts after the publication that is running; then reload the home data
  // as the match screen does on its way home.
  _stage = Stage::Idle;
  // Posted because Report can be running inside the player's own callback, and EndMatch destroys
  // that player.
  Later([this] { EndMatch(); });
}

void BotSession::EndMatch() {
  // The player refers to the other two, so it is released first.
  _player.reset();
  _checker.reset();
  _manager.reset();
  // After the last match the home data is not needed again, so the reload is skipped and NextMatch
  // just finishes the run.
  if (_played >= _options.Count) {
    NextMatch();
    return;
  }
  Scripts::Home::Model()
      .GetHome()
      .ObserveOnMainThread()
      .Subscribe(
          [this](const Scripts::Home::Entities::HomeEntity& home) {
            GlobalVariables::SetHomeEntity(std::make_shared<const Scripts::Home::Entities::HomeEntity>(home));
            NextMatch();
          },
          [this](std::exception_ptr e) {
            // Not fatal: the next match goes ahead with the home data loaded earlier.
            spdlog::warn("bot: reloading the home data failed: {}", ViewModelBase::ErrorText(e));
            NextMatch();
          })
      .AddTo(_bag);
}

// Limits are measured on the steady clock and not by main-loop timers, so TimeScale does not
// shorten them.
void BotSession::Check(std::chrono::steady_clock::time_point now) {
  switch (_stage) {
    case Stage::SigningIn:
    case Stage::Loading:
      if (Seconds(now - _stageStarted) > _options.SetupTimeout) Fail("sign-in and initial load timed out");
      break;
    case Stage::MatchMaking:
    case Stage::Queued:
    case Stage::Joining:
    case Stage::Playing:
      if (Seconds(now - _matchStarted) > _options.MatchTimeout) {
        spdlog::error("bot: match {} timed out", _matchPath);
        // A waiting retry or an open listener would otherwise carry on into the next match.
        _joinTimer.Dispose();
        StopLobbyListeners();
        // Reported like any other end, so the match counts as played and the session moves on to
        // the next one.
        Report(PlayOutcome{.Result = "Timeout"});
      }
      break;
    default:
      break;
  }
}

}  // namespace Orvane::Bot
