// The animated screen change.
#include "shell/screen/scene_transition.hpp"

#include <spdlog/spdlog.h>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/stage.hpp"

namespace Orvane::Scripts::Common {

// Plays a screen's exit animation and loads the next screen after a delay. Start looks up the
// SceneTransition beside the controller, Transition sets the trigger and schedules the load, and
// OnDestroy cancels the loads still pending.
void ControllerBase::Start() {
  transition = GetNode().GetComponent<SceneTransition>();
  if (!transition) spdlog::error("ControllerBase: no SceneTransition on '{}'", GetNode().GetPath());
}

void ControllerBase::Transition() {
  // Looks again, so a call made before Start has run can still find the component.
  if (!transition) transition = GetNode().GetComponent<SceneTransition>();
  if (!transition) {
    spdlog::error("ControllerBase: can't change screens from '{}': it has no SceneTransition",
                  GetNode().GetPath());
    return;
  }
  if (ui::Animator* anim = transition->TransitionAnim.Get()) anim->SetTrigger("end");
  const tween::Liveness alive = TweenLiveness();
  timers_.push_back(rx::MainLoop::Current().ScheduleTimer(kTransitionDelay, 0, [this, alive](long) {
    if (alive.expired()) return;
    SceneTransition* t = transition.Get();
    if (!t) return;
    // SceneName is read when the timer fires, so the value held at that moment decides the screen.
    GetStage().LoadScreen(t->SceneName);
  }));
}

void ControllerBase::OnDestroy() {
  for (std::uint64_t id : timers_) rx::MainLoop::Current().CancelTimer(id);
  timers_.clear();
}

}  // namespace Orvane::Scripts::Common
