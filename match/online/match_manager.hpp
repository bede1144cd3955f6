// The match manager of online and solo matches: it follows the match node of the backend's
// realtime database, hands each snapshot to the manager core on the main thread, and turns the
// player's actions into the backend's game functions.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "match/common/match_manager_base.hpp"
#include "match/connection/database_node.hpp"
#include "backend/models/match_model.hpp"
#include "shell/global/match_info_entity.hpp"

namespace Orvane::Scripts::Match::Common {

class MatchManager final : public MatchManagerBase {
 public:
  // The match of GlobalVariables::MatchInfo, as the signed-in user, in the backend's database
  // of the match's type. Throws std::logic_error when no match is described or nobody is signed in.
  MatchManager();
  // The same with every part given: the match, the local player's id and the match's node.
  MatchManager(const Scripts::Common::MatchInfoEntity& matchInfo, std::string myId,
               std::shared_ptr<DatabaseNode> databaseReference, Model model = {});
  // Stops listening. Create, use and destroy the manager on the main thread.
  ~MatchManager() override;

  std::shared_ptr<const Spells::MasterEntity> GetMasterEntity(std::string_view spellId) override;
  rx::Observable<SimpleMessageResponse> Draw() override;
  rx::Observable<SimpleMessageResponse> Stay() override;
  rx::Observable<SimpleMessageResponse> Surrender() override;
  rx::Observable<SimpleMessageResponse> CastSpell(const std::string& spellId, const std::optional<std::string>& spellArg,
                                                  int32_t spellMana) override;
  rx::Observable<SimpleMessageResponse> LevelUp() override;
  rx::Observable<SimpleMessageResponse> ForceEndMatch() override;
  rx::Observable<SimpleMessageResponse> Retire() override;
  // Stops listening: the match is decided, so later changes of the node are not presented.
  void MatchEndPreProcess() override;

  // Adds the value listener to the match node (the path is named by the node already).
  void StartListeningMatch(const std::string& matchPath);
  void StopListeningMatch();

  const std::string& MatchType() const { return _matchType; }
  const std::string& MatchPath() const { return _matchPath; }
  bool IsListening() const { return _listening; }
  // Snapshots handed to the core so far (null nodes included); unreadable ones are not counted.
  int64_t PushedSnapshots() const { return _pushed; }

 private:
  struct Parts {
    Scripts::Common::MatchInfoEntity MatchInfo;
    std::string MyId;
    std::shared_ptr<DatabaseNode> Node;
  };
  static Parts FromGlobals();
  explicit MatchManager(Parts parts);
  void HandleMatchChanged(const NodeValueEvent& event);

  Model _model;
  std::string _matchType;
  std::string _matchPath;
  std::shared_ptr<DatabaseNode> _databaseReference;
  bool _listening = false;
  int64_t _pushed = 0;
  // Deliveries are posted to the main loop; they hold this weakly and do nothing once it is gone.
  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);
};

}  // namespace Orvane::Scripts::Match::Common
