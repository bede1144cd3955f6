// The process-wide engine, driven by the main loop's frame hook.
#include <exception>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/tween/tween.hpp"

namespace tween {

Engine& Engine::Default() {
  static Engine* const engine = [] {
    auto* e = new Engine();  // never destroyed: tweens may still be held at exit
    rx::MainLoop& loop = rx::MainLoop::Current();
    e->SetErrorHandler([&loop](const std::string& what, std::exception_ptr error) {
      loop.ReportError("tween: " + what, error);
    });
    loop.AddFrameHook([e](double dt) { e->Update(dt); });
    return e;
  }();
  return *engine;
}

}  // namespace tween
