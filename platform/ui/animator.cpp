// Trigger-driven animations.
#include "platform/ui/animator.hpp"

#include <algorithm>

#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"

namespace ui {

// Setting a trigger queues its fades from the group's present alpha, then runs its registered
// functions at once. Update later moves the queued fades until their time is up.
void Animator::OnTrigger(const std::string& trigger, std::function<void()> play) {
  plays_[trigger].push_back(std::move(play));
}

void Animator::AddFade(const std::string& trigger, float to, double seconds) {
  fades_[trigger].push_back({to, seconds});
}

void Animator::SetTrigger(const std::string& trigger) {
  history_.push_back(trigger);
  if (auto it = fades_.find(trigger); it != fades_.end()) {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    if (!group) group = &GetNode().AddComponent<CanvasGroup>();
    // Fades of one trigger share this start value and run together; in Update the last one in
    // running_ sets the final alpha.
    for (const Fade& f : it->second) running_.push_back({group->GetAlpha(), f.to, f.seconds, 0});
  }
  if (auto it = plays_.find(trigger); it != plays_.end()) {
    // Copied so a function may register more for this trigger without upsetting the loop.
    const auto plays = it->second;
    for (const auto& play : plays) {
      Stage::Guard("trigger '" + trigger + "' of " + Describe(), [&] { play(); });
    }
  }
}

void Animator::Update(double dt) {
  if (running_.empty()) return;
  auto* group = GetNode().GetComponent<CanvasGroup>();
  for (Running& r : running_) {
    r.elapsed += dt;
    // A fade of 0 seconds jumps to its target and is erased in the same Update.
    const double t = r.seconds > 0 ? std::min(1.0, r.elapsed / r.seconds) : 1.0;
    if (group) group->SetAlpha(Lerp(r.from, r.to, static_cast<float>(t)));
  }
  std::erase_if(running_, [](const Running& r) { return r.elapsed >= r.seconds; });
}

}  // namespace ui
