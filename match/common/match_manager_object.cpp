// The "MatchManager" screen object and the controllers' look-up of it.
#include "match/common/match_manager_object.hpp"

#include <spdlog/spdlog.h>

#include <utility>

#include "match/common/match_manager_base.hpp"

namespace Orvane::Scripts::Match::Common {

MatchManagerObject::MatchManagerObject(std::shared_ptr<IMatchManager> manager) : _manager(std::move(manager)) {}

void MatchManagerObject::Awake() {
  // A failing reaction to a snapshot is reported as the fault of the screen that holds the manager.
  if (auto* base = dynamic_cast<MatchManagerBase*>(_manager.get())) {
    const std::string& screen = GetStage().GetScreenName();
    base->SetScreenName(screen.empty() ? "the match screen" : screen);
  }
}

MatchManagerObject& MatchManagerObject::Create(ui::Node& parent, std::shared_ptr<IMatchManager> manager) {
  ui::Node& node = parent.AddChild(ObjectName);
  return node.AddComponent<MatchManagerObject>(std::move(manager));
}

void MatchManagerObject::OnDestroy() {
  // The manager stops listening when it goes; it goes with the screen, not later.
  _manager.reset();
}

IMatchManager* MatchManagerObject::Find() {
  ui::Stage* stage = ui::Stage::Current();
  ui::Node* node = stage ? stage->GetScreenRoot().Find(ObjectName) : nullptr;
  if (!node && stage) node = stage->FindObject(ObjectName, true);
  MatchManagerObject* holder = node ? node->GetComponent<MatchManagerObject>() : nullptr;
  if (!holder) {
    spdlog::error("MatchControllerBase: no screen object \"{}\" with a match manager", ObjectName);
    return nullptr;
  }
  if (!holder->Manager()) spdlog::error("MatchControllerBase: the screen object \"{}\" holds no manager", ObjectName);
  return holder->Manager();
}

void MatchControllerBase::Start() { MatchManager = MatchManagerObject::Find(); }

}  // namespace Orvane::Scripts::Match::Common
