// The connection checker's algorithm: reading the list, the check timer, answering and statuses.
#include "match/connection/connection_checker.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "backend/common/backend_database_node.hpp"
#include "shell/localization/localization.hpp"

namespace Orvane::Scripts::Match::Common {

namespace {

// The localized text of a key; a key the table lacks is shown as it is.
std::string LocalizedText(const std::string& key) {
  const Scripts::Common::Localization& table = Scripts::Common::Localization::Instance();
  return table.Contains(key) ? table.Text(key) : key;
}

// Refuses a list in which an entry spells one field twice ("isAlive" and "ISALIVE"): whichever
// spelling a reader picked, another reader (the server, the opponent) might pick the other one.
void RefuseTwoSpellings(const nlohmann::json& list) {
  if (!list.is_array() && !list.is_object()) return;
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) continue;
    int seen[3] = {};
    for (auto it = entry.begin(); it != entry.end(); ++it) {
      const std::string& key = it.key();
      for (int f = 0; f < 3; ++f) {
        static constexpr std::string_view kFields[] = {"userid", "isalive", "statusmessagekey"};
        if (rec::detail::EqualsLower(key, kFields[f]) && ++seen[f] > 1)
          throw std::runtime_error("an entry spells the key " + key + " twice");
      }
    }
  }
}

}  // namespace

ConnectionChecker::ConnectionChecker(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId)
    : ConnectionChecker(matchInfo, std::move(myId), Scripts::Common::BackendDatabaseNodeOpener(), LocalizedText) {}

ConnectionChecker::ConnectionChecker(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId,
                                     DatabaseNodeOpener openNode, TextLookup text)
    : _myId(std::move(myId)), _matchInfo(matchInfo), _text(std::move(text)) {
  if (!_matchInfo.IsOnlineMatch) return;
  if (!openNode) {
    spdlog::error("ConnectionChecker: no database to open for the online match {}", _matchInfo.MatchPath);
    return;
  }
  _databaseReference = openNode(_databaseName, _matchInfo.MatchPath);
  if (!_databaseReference) {
    spdlog::error("ConnectionChecker: could not open {}/{}", _databaseName, _matchInfo.MatchPath);
    return;
  }
  std::weak_ptr<int> alive = _lifetime;
  _databaseReference->StartListening([this, alive](const NodeValueEvent& event) {
    // Values may arrive on a worker thread; the check runs on the main thread only.
    rx::MainLoop::Current().Post([this, alive, event] {
      if (alive.expired() || _disposed) return;
      HandleValueChanged(event);
    });
  });
}

ConnectionChecker::~ConnectionChecker() { Dispose(); }

void ConnectionChecker::Dispose() {
  if (_disposed) return;
  _disposed = true;
  _timeObserver.Dispose();
  if (_databaseReference) _databaseReference->StopListening();
}

std::string ConnectionChecker::Text(const std::string& key) const { return _text ? _text(key) : key; }

void ConnectionChecker::HandleValueChanged(const NodeValueEvent& event) {
  if (event.Error) {
    spdlog::error("ConnectionChecker: database error on {}: {}", _matchInfo.MatchPath, *event.Error);
    return;
  }
  try {
    if (event.Value.is_null()) {
      _entities.reset();
    } else {
      RefuseTwoSpellings(event.Value);
      _entities = rec::Read<std::vector<ConnectionCheckEntity>>(event.Value);
    }
  } catch (const std::exception& e) {
    // The last good list stays in use.
    spdlog::error("ConnectionChecker: unreadable list at {}: {}", _matchInfo.MatchPath, e.what());
    return;
  }
  if (!_entities) return;
  if (!_timerStarted) StartCountingDown();
  for (const ConnectionCheckEntity& entity : *_entities) {
    if (entity.UserId == _myId) continue;
    OpponentStatueMessage.SetValue(entity.StatusMessageKey.empty() ? std::string() : Text(entity.StatusMessageKey));
  }
}

void ConnectionChecker::StartCountingDown() {
  _timerStarted = true;
  // A count-down 10, 9, ..., 0 at one-second steps that starts again at 10 after 0: tick n shows
  // 10 - n % 11, and the check runs whenever it shows 0 (10 s after the start, then every 11 s).
  constexpr long cycle = _checkInterval + 1;
  _timeObserver = rx::TimerInterval(0.0, 1.0).Subscribe([this](long tick) {
    const long shown = _checkInterval - tick % cycle;
    if (shown == 0) CheckIsAlive();
  });
}

void ConnectionChecker::CheckIsAlive() {
  if (!_entities || _disposed) return;
  for (const ConnectionCheckEntity& entity : *_entities) {
    if (entity.IsAlive) continue;
    if (entity.UserId == _myId) {
      SetIsAlive();
      _noResponceCount = 0;
      return;
    }
    ++_noResponceCount;
    OpponentStatueMessage.SetValue(Text(DoesNotRespondKey));
    if (_noResponceCount > _maxNoResponceCount) {
      spdlog::info("ConnectionChecker: the opponent of {} has stopped answering", _matchInfo.MatchPath);
      // Dispose first: whoever reacts to the flag must find a checker that writes nothing more.
      Dispose();
      IsOpponentDied.SetValue(true);
      return;
    }
  }
}

void ConnectionChecker::SetIsAlive() {
  for (ConnectionCheckEntity& entity : *_entities) entity.IsAlive = entity.UserId == _myId;
  WriteEntities();
}

void ConnectionChecker::UpdateStatus(std::optional<BehaviorStatus> status) {
  if (!_entities || _disposed || !_databaseReference) return;
  std::string key;
  if (status == BehaviorStatus::CardNavigation) key = CheckingCardsKey;
  if (status == BehaviorStatus::SpellInventory) key = CheckingSpellsKey;
  for (ConnectionCheckEntity& entity : *_entities) {
    if (entity.UserId == _myId) entity.StatusMessageKey = key;
  }
  WriteEntities();
}

void ConnectionChecker::WriteEntities() {
  if (!_databaseReference) return;
  nlohmann::json list = nlohmann::json::array();
  for (const ConnectionCheckEntity& entity : *_entities) list.push_back(entity.MakeDictionary());
  _databaseReference->SetValue(std::move(list));
}

}  // namespace Orvane::Scripts::Match::Common
