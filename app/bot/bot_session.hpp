// One run of orvane-bot: sign in, load the master and home data, then a number of matches in a
// row (solo against the computer, or online through match making, as the lobby does), each
// played by a BotPlayer and reported as one JSON line. Runs on the main loop's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/bot/bot_player.hpp"
#include "backend/entities/home_entities.hpp"
#include "backend/entities/opening_entities.hpp"
#include "match/connection/connection_checker.hpp"
#include "match/connection/database_node.hpp"
#include "match/online/match_manager.hpp"

namespace Orvane::Bot {

struct BotOptions {
  bool Online = false;        // online match making; else solo matches against the computer
  std::string Difficulty;     // solo: the difficulty id; empty: the first one open to the player
  std::string Character;      // online: the character id; empty: the first of the master data
  int Count = 1;              // matches in a row
  uint64_t Seed = 1;          // the policy's random choices (match n uses Seed + n)
  double TimeScale = 1;       // main-loop seconds per real second (tests only)
  double MatchTimeout = 600;  // real seconds a match (with its match making) may take
  double SetupTimeout = 60;   // real seconds for sign-in and the initial load
  std::string Locale = "en";
  PlayPolicy Policy;
};

class BotSession {
 public:
  // Each match's line goes to out.
  BotSession(BotOptions options, std::ostream& out);
  ~BotSession();
  BotSession(const BotSession&) = delete;
  BotSession& operator=(const BotSession&) = delete;

  // Begins with the sign-in. Then keep advancing the main loop and calling Check().
  void Start();
  // Checks the real-time limits; call after each main-loop step.
  void Check(std::chrono::steady_clock::time_point now);
  bool Finished() const { return _finished; }
  // 0 when every match ended with a result; 1 otherwise.
  int ExitCode() const { return _failed ? 1 : 0; }

 private:
  enum class Stage { Idle, SigningIn, Loading, MatchMaking, Queued, Joining, Playing, Finished };

  // Posts a continuation to the main loop; it does nothing once the session is gone.
  template <class F>
  void Later(F step);
  void Fail(const std::string& what);
  // Main-loop seconds before retry number attempt of a lobby call: the view models' spaced waits
  // in real seconds.
  double RetryWait(int attempt) const;
  void Loaded(const Scripts::Opening::InitialLoadEntity& load);
  void NextMatch();
  void MakeSoloMatch(int attempt);
  void MakeOnlineMatch(int attempt);
  void HandleQueue(const Scripts::Match::Common::NodeValueEvent& event);
  void JoinMatch();
  void HandleJoinedMatch(const Scripts::Match::Common::NodeValueEvent& event);
  void JoinTimedOut();
  void StopLobbyListeners();
  void Play(const Scripts::Common::MatchInfoEntity& info);
  void Report(const PlayOutcome& outcome);
  void EndMatch();

  BotOptions _options;
  std::ostream& _out;
  Stage _stage = Stage::Idle;
  bool _finished = false;
  bool _failed = false;
  std::string _myId;
  std::shared_ptr<const Scripts::Opening::MasterDataEntity> _master;
  int _played = 0;
  int _joinAttempts = 0;
  std::string _matchPath;
  std::chrono::steady_clock::time_point _stageStarted;
  std::chrono::steady_clock::time_point _matchStarted;

  std::shared_ptr<Scripts::Match::Common::DatabaseNode> _queueNode;
  std::shared_ptr<Scripts::Match::Common::DatabaseNode> _lobbyMatchNode;
  rx::Subscription _joinTimer;
  rx::CompositeDisposable _bag;

  std::unique_ptr<Scripts::Match::Common::MatchManager> _manager;
  std::unique_ptr<Scripts::Match::Common::ConnectionChecker> _checker;
  std::unique_ptr<BotPlayer> _player;
  std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace Orvane::Bot
