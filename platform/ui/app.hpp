// The application shell of the toolkit: SDL set-up (a window, or a software renderer drawing
// into a surface for headless runs), the frame loop, letterboxing of the design canvas,
// input from mouse, touch and keyboard, and screenshots. One App at a time, on the main thread.
//
// Frame(dt), in order: Start of new components; input events; Update; rx::MainLoop::Advance(dt)
// (posted work, timers, tweens); LateUpdate; layout; deferred destructions and a requested
// screen change; drawing, only when something visible changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/events.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/stage.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace ui {

struct AppOptions {
  // No window: SDL's software renderer draws into a surface of width x height pixels.
  bool headless = false;
  int width = 540;
  int height = 960;
  Vec2 designSize{1080, 1920};
  std::string title = "Orvane";
  // Opens the audio device (silent fallback when there is none).
  bool audio = true;
  // Colour behind the screen (the letterbox bars are black).
  Color background{0, 0, 0, 1};
  // Logs failures reported to rx::MainLoop with spdlog (replacing its handler).
  bool logErrors = true;
};

class App {
 public:
  explicit App(AppOptions options = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The app that is running (null when none).
  static App* Current();

  Stage& GetStage() { return *stage_; }
  EventSystem& GetEvents() { return *events_; }
  Renderer& GetRenderer() { return *renderer_; }
  const AppOptions& GetOptions() const { return options_; }
  bool IsHeadless() const { return options_.headless; }

  // Runs one frame of dt seconds (see the order above).
  void Frame(double dt);
  // Loads firstScreen and runs frames on the real clock until the window closes or Quit().
  void Run(const std::string& firstScreen);
  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

  // Output pixels <-> design canvas.
  Vec2 PixelToWorld(Vec2 pixel) const { return renderer_->ToWorld(pixel); }
  Vec2 WorldToPixel(Vec2 world) const { return renderer_->ToPixel({world.x, world.y, 0}); }

  // The current frame's pixels (drawing it first when something changed since).
  std::unique_ptr<Bitmap> Capture();
  // Saves the current frame as PNG (IMG_SavePNG); false on failure.
  bool Screenshot(const std::string& path);
  // Frames that drew something (frames with no visible change draw nothing).
  int GetFramesDrawn() const { return framesDrawn_; }
  // Draws the next frame even if nothing changed.
  void Invalidate() { forceDraw_ = true; }

  // Input queued for delivery at the next frame, as if it came from the device (automation).
  struct Input {
    enum class Kind { Down, Move, Up, Scroll, Text, Backspace, Submit, Cancel } kind;
    Vec2 world{};  // design units
    int pointer = 0;
    std::string text;
    Vec2 scroll{};
  };
  void Inject(Input input) { injected_.push_back(std::move(input)); }

 private:
  void PumpEvents();
  void HandleEvent(const SDL_Event& e);
  void Draw(bool present = true);
  void Layout();
  void UpdateOutputSize();
  Vec2 EventPixel(float windowX, float windowY) const;

  AppOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<Stage> stage_;
  std::unique_ptr<EventSystem> events_;
  bool audioOpen_ = false;
  bool quit_ = false;
  bool forceDraw_ = true;
  std::uint64_t drawnEpoch_ = 0;
  std::uint64_t layoutEpoch_ = 0;
  bool animating_ = false;
  int framesDrawn_ = 0;
  Vec2 lastMouse_{};
  std::vector<Input> injected_;
  App* previous_ = nullptr;
};

}  // namespace ui
