// The match screen's object named "MatchManager": a component that holds the screen's match
// manager (online, solo or tutorial) and is the per-screen singleton the screen's controllers
// find. The manager is created by whoever builds the screen and handed over here, so the
// tutorial screen puts its own manager in the same place.
#pragma once

#include <memory>
#include <string>

#include "match/common/i_match_manager.hpp"
#include "shell/screen/generic_singleton.hpp"

namespace Orvane::Scripts::Match::Common {

class MatchManagerBase;

class MatchManagerObject : public Scripts::Common::GenericSingleton<MatchManagerObject> {
 public:
  // The name of the screen object that holds the manager.
  static constexpr const char* ObjectName = "MatchManager";

  // Holds manager (may be null: the screen then has no match to show, and says so in the log).
  explicit MatchManagerObject(std::shared_ptr<IMatchManager> manager);
  MatchManagerObject(const MatchManagerObject&) = delete;

  // Adds the object "MatchManager" under parent holding manager; returns the component.
  static MatchManagerObject& Create(ui::Node& parent, std::shared_ptr<IMatchManager> manager);
  // The manager held by the object named "MatchManager" of the current screen, or null (logged).
  static IMatchManager* Find();

  IMatchManager* Manager() const { return _manager.get(); }
  const std::shared_ptr<IMatchManager>& SharedManager() const { return _manager; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<IMatchManager> _manager;
};

// The base of every controller of the match screen (number cards, players, spells, cut-in,
// dialog): when it starts it looks up the screen object "MatchManager" and keeps its manager as
// MatchManager. Derived controllers that override Start() call this one first.
class MatchControllerBase : public ui::Component {
 protected:
  void Start() override;

  // The screen's match manager from Start() on; null when the screen has none.
  IMatchManager* MatchManager = nullptr;
};

}  // namespace Orvane::Scripts::Match::Common
