// Liveness between the two players of an online match, and what each one is looking at. The two
// clients pass an alive flag back and forth through the match's list in the "connection-check"
// database; a client whose opponent leaves the flag unanswered for four checks in a row declares
// the opponent gone. In solo matches and the tutorial the checker does nothing at all.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/connection/connection_check_entity.hpp"
#include "match/connection/database_node.hpp"
#include "platform/rx/rx.hpp"
#include "shell/global/match_info_entity.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Common {

class ConnectionChecker {
 public:
  using BehaviorStatus = Connection::BehaviorStatus;
  // Turns a localization key into the text to show.
  using TextLookup = std::function<std::string(const std::string& key)>;

  // The status keys written for the opponent, and the notice shown while the opponent is silent.
  static constexpr const char* CheckingCardsKey = "matchSpeechCheckingCards";
  static constexpr const char* CheckingSpellsKey = "matchSpeechCheckingSpells";
  static constexpr const char* DoesNotRespondKey = "matchSpeechDoesNotRespond";

  // Opens the match's node in the backend's "connection-check" database when the match is an
  // online one, and starts listening. Texts come from the process's localization.
  ConnectionChecker(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId);
  // The same over any database and text lookup (openNode is called only for online matches;
  // an empty text lookup gives the key itself).
  ConnectionChecker(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId, DatabaseNodeOpener openNode,
                    TextLookup text);
  ConnectionChecker(const ConnectionChecker&) = delete;
  ConnectionChecker& operator=(const ConnectionChecker&) = delete;
  // Disposes. Create, use and destroy the checker on the main thread.
  ~ConnectionChecker();

  // Becomes true once the opponent is declared gone.
  rx::ReactiveProperty<bool> IsOpponentDied{false};
  // The localized text of what the opponent is doing, or the no-answer notice.
  rx::ReactiveProperty<std::string> OpponentStatueMessage{std::string()};

  // Tells the opponent what the local player is looking at (nothing for no value or None).
  // Does nothing before the list has been read, after Dispose() and outside online matches.
  void UpdateStatus(std::optional<BehaviorStatus> status);
  // Stops the check timer and the listening; afterwards the checker writes nothing. Idempotent.
  void Dispose();

  // For inspection: checks in a row that found the opponent silent; the list as last read.
  int32_t NoResponceCount() const { return _noResponceCount; }
  const std::optional<std::vector<ConnectionCheckEntity>>& Entities() const { return _entities; }
  bool IsCounting() const { return _timerStarted && !_disposed; }

  // Seconds of the count-down between checks, the database's name, and the silent checks
  // tolerated before the opponent is declared gone.
  static constexpr int32_t _checkInterval = 10;
  static constexpr const char* _databaseName = "connection-check";
  static constexpr int32_t _maxNoResponceCount = 3;

 private:
  void HandleValueChanged(const NodeValueEvent& event);
  void StartCountingDown();
  void CheckIsAlive();
  void SetIsAlive();
  void WriteEntities();
  std::string Text(const std::string& key) const;

  std::string _myId;
  Scripts::Common::MatchInfoEntity _matchInfo;
  TextLookup _text;
  std::shared_ptr<DatabaseNode> _databaseReference;  // null outside online matches
  std::optional<std::vector<ConnectionCheckEntity>> _entities;
  rx::Subscription _timeObserver;
  bool _timerStarted = false;
  bool _disposed = false;
  int32_t _noResponceCount = 0;
  // Deliveries are posted to the main loop; they hold this weakly and do nothing once it is gone.
  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace Orvane::Scripts::Match::Common
