// Animations started by named triggers (a screen's exit animation on "end"): each trigger runs
// the functions registered for it (which may build and play tweens), and built-in fades move
// the alpha of the node's fading group over time on the frame clock.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/node.hpp"

namespace ui {

class Animator : public Component {
 public:
  // Registers what a trigger plays.
  void OnTrigger(const std::string& trigger, std::function<void()> play);
  // Fades the node's CanvasGroup (added when missing) to `to` over `seconds` when the trigger is set.
  void AddFade(const std::string& trigger, float to, double seconds);
  // Sets a trigger: runs its functions and starts its fades. Unknown triggers are only recorded.
  void SetTrigger(const std::string& trigger);
  // Triggers set so far, in order (tests).
  const std::vector<std::string>& GetTriggersSet() const { return history_; }
  bool IsAnimating() const { return !running_.empty(); }

 protected:
  void Update(double dt) override;

 private:
  struct Fade {
    float to = 0;
    double seconds = 0;
  };
  struct Running {
    float from = 0;
    float to = 0;
    double seconds = 0;
    double elapsed = 0;
  };
  std::map<std::string, std::vector<std::function<void()>>> plays_;
  std::map<std::string, std::vector<Fade>> fades_;
  std::vector<Running> running_;
  std::vector<std::string> history_;
};

}  // namespace ui
