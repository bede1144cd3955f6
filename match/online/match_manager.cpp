// The online and solo match manager: the match node's listener and the game functions.
#include "match/online/match_manager.hpp"

#include <spdlog/spdlog.h>

#include <exception>
#include <stdexcept>
#include <utility>

#include "backend/common/authenticator.hpp"
#include "backend/common/backend_database_node.hpp"
#include "match/master/view_entity_factory.hpp"
#include "shell/global/global_variables.hpp"

namespace Orvane::Scripts::Match::Common {

// Follows one match node and hands its snapshots to the base class, while the player's actions go
// the other way, to the model, with the same match type and path. The default constructor gathers
// its parts from the globals and passes them along to the main constructor, which starts listening
// and then binds. A delivery is queued on the main loop, read into a snapshot there and pushed.
// The listening flag and the lifetime token are both tested when the queued delivery runs, so one
// that arrives late is dropped.
MatchManager::Parts MatchManager::FromGlobals() {
  std::optional<Scripts::Common::MatchInfoEntity> info = Scripts::Common::GlobalVariables::MatchInfo();
  if (!info) throw std::logic_error("MatchManager: no match is described in GlobalVariables::MatchInfo");
  std::optional<std::string> myId = ::Common::Authenticator::Singleton().GetUserId();
  if (!myId) throw std::logic_error("MatchManager: nobody is signed in");
  // The node is opened while info still holds its strings, because the next line moves them out.
  auto node = Scripts::Common::OpenDatabaseNode(info->MatchType, info->MatchPath);
  return Parts{std::move(*info), std::move(*myId), std::move(node)};
}

MatchManager::MatchManager() : MatchManager(FromGlobals()) {}

MatchManager::MatchManager(Parts parts) : MatchManager(parts.MatchInfo, std::move(parts.MyId), std::move(parts.Node)) {}

MatchManager::MatchManager(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId,
                           std::shared_ptr<DatabaseNode> databaseReference, Model model)
    : _model(std::move(model)),
      _matchType(matchInfo.MatchType),
      _matchPath(matchInfo.MatchPath),
      _databaseReference(std::move(databaseReference)) {
  // The id belongs to the base class, so it cannot be set in the initializer list above.
  _myId = std::move(myId);
  StartListeningMatch(_matchPath);
  // Deliveries are posted to the main loop, so none reaches the core before it is bound.
  Bind();
}

MatchManager::~MatchManager() { StopListeningMatch(); }

void MatchManager::StartListeningMatch(const std::string&) {
  // A second call while listening does nothing, and without a node the flag stays false.
  if (!_databaseReference || _listening) return;
  _listening = true;
  std::weak_ptr<int> alive = _lifetime;
  _databaseReference->StartListening([this, alive](const NodeValueEvent& event) {
    rx::MainLoop::Current().Post([this, alive, event] {
      // The token is tested first, since reading _listening through this is only valid while the
      // manager exists.
      if (alive.expired() || !_listening) return;
      HandleMatchChanged(event);
    });
  });
}

void MatchManager::StopListeningMatch() {
  if (!_listening) return;
  // The flag falls before the node is told, so deliveries already queued do nothing. The
  // destructor may therefore follow MatchEndPreProcess without stopping twice.
  _listening = false;
  if (_databaseReference) _databaseReference->StopListening();
}

void MatchManager::MatchEndPreProcess() { StopListeningMatch(); }

void MatchManager::HandleMatchChanged(const NodeValueEvent& event) {
  // An error is only logged: the listener stays on and no snapshot is pushed.
  if (event.Error) {
    spdlog::error("MatchManager: database error on {}/{}: {}", _matchType, _matchPath, *event.Error);
    return;
  }
  try {
    MatchSnapshot snapshot = Entities::ReadMatch(event.Value);
    // Counted after reading and before pushing, so an unreadable snapshot is left out but one
    // whose handling throws is included.
    ++_pushed;
    // The core's handling and every reaction of the screen run inside this push.
    PushMatch(std::move(snapshot));
  } catch (const std::exception& e) {
    // Exceptions end here, so one bad snapshot does not escape into the main loop.
    spdlog::error("MatchManager: snapshot of {}/{} skipped: {}", _matchType, _matchPath, e.what());
  } catch (...) {
    spdlog::error("MatchManager: snapshot of {}/{} skipped: unknown error", _matchType, _matchPath);
  }
}

std::shared_ptr<const Spells::MasterEntity> MatchManager::GetMasterEntity(std::string_view spellId) {
  return Spells::ViewEntityFactory::Instance().GetMasterEntity(spellId);
}

// These calls return the model's stream as it is; retries and refusals are left to the subscriber.
rx::Observable<SimpleMessageResponse> MatchManager::Draw() { return _model.Draw(_matchType, _matchPath); }
rx::Observable<SimpleMessageResponse> MatchManager::Stay() { return _model.Stay(_matchType, _matchPath); }
rx::Observable<SimpleMessageResponse> MatchManager::Surrender() { return _model.Surrender(_matchType, _matchPath); }
rx::Observable<SimpleMessageResponse> MatchManager::CastSpell(const std::string& spellId,
                                                              const std::optional<std::string>& spellArg,
                                                              int32_t spellMana) {
  return _model.CastSpell(_matchType, _matchPath, spellId, spellArg, spellMana);
}
rx::Observable<SimpleMessageResponse> MatchManager::LevelUp() { return _model.LevelUp(_matchType, _matchPath); }
rx::Observable<SimpleMessageResponse> MatchManager::ForceEndMatch() {
  return _model.ForceEndMatch(_matchType, _matchPath);
}
rx::Observable<SimpleMessageResponse> MatchManager::Retire() { return _model.Retire(_matchType, _matchPath); }

}  // namespace Orvane::Scripts::Match::Common
