// The animated screen change: SceneTransition holds the screen to go to and the screen's
// transition animation; ControllerBase.Transition() sets the animation's "end" trigger and
// loads the screen one second later on the main loop's clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/animator.hpp"
#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Common {

class SceneTransition : public ui::Component {
 public:
  // The screen to go to (set by the controller before it calls Transition()).
  std::string SceneName;
  // The screen's transition animation, with a trigger named "end" (may be empty).
  ui::Ref<ui::Animator> TransitionAnim;
};

// A screen controller that takes the SceneTransition on its own object when it starts.
// Derived controllers that override Start() or OnDestroy() call the base versions first.
class ControllerBase : public ui::Component {
 public:
  // Seconds between the "end" trigger and the screen change.
  static constexpr double kTransitionDelay = 1.0;

  // Plays the exit animation ("end") and loads transition->SceneName 1 second later. The load
  // is dropped if the controller is destroyed first. Without a SceneTransition it logs an error.
  void Transition();

 protected:
  void Start() override;
  void OnDestroy() override;

  ui::Ref<SceneTransition> transition;

 private:
  std::vector<std::uint64_t> timers_;
};

}  // namespace Orvane::Scripts::Common
