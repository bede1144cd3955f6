// SDL set-up, the frame loop, input translation and screenshots.
#include "platform/ui/app.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/audio.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/fonts.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/widgets.hpp"

namespace ui {
namespace {

// Sets up SDL with a window or an in-memory surface, feeds input to the event system and draws the
// stage when something calls for it. Run measures time and calls Frame, which takes input, updates
// the stage and the main loop, lays out and then draws. Drawing and layout are skipped by
// comparing the stage's visual epoch with the one last handled. Renderer, stage and event system
// sit on top of SDL, so they are built after it and dropped before it shuts down.
App*& CurrentApp() {
  static App* app = nullptr;
  return app;
}

// Rethrowing is the way to reach the message inside an exception_ptr. A null pointer, or an
// exception not derived from std::exception, gives the fallback text.
std::string Describe(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown failure";
}

}  // namespace

App::App(AppOptions options) : options_(std::move(options)) {
  AssertMainThread("ui::App");
  if (options_.width <= 0 || options_.height <= 0)
    throw std::invalid_argument("ui::App: window size must be positive");
  if (options_.logErrors) {
    rx::MainLoop::Current().SetErrorHandler([](const std::string& what, std::exception_ptr error) {
      spdlog::error("{} failed: {}", what, Describe(error));
    });
  }
  // SDL's start connects to the desktop session's message bus and waits for it without a time
  // limit; a headless app draws into memory and needs no session, so a stalled bus must not hold it.
  if (options_.headless) {
    // The environment belongs to the whole process, so one change serves every headless app made
    // later.
    static std::once_flag noBus;
    std::call_once(noBus, [] { ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1); });
  }
  const Uint32 systems = options_.headless ? SDL_INIT_EVENTS : (SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (SDL_Init(systems) != 0) throw std::runtime_error(std::string("can't start SDL: ") + SDL_GetError());
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  if (options_.headless) {
    surface_ =
        SDL_CreateRGBSurfaceWithFormat(0, options_.width, options_.height, 32, SDL_PIXELFORMAT_ARGB8888);
    // The software renderer draws straight into surface_, so the surface must be freed after the
    // renderer, as the destructor does.
    if (surface_) sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
  } else {
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options_.width, options_.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) {
      sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
      // Falls back to software drawing when no accelerated renderer with vsync can be made.
      if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    // SDL may start with text input switched on; here it stays off until the hook set below asks
    // for it.
    SDL_StopTextInput();
  }
  if (!sdlRenderer_) {
    // Read before the clean-up, whose SDL calls could replace the message. The clean-up is done by
    // hand because the destructor does not run when a constructor throws.
    const std::string error = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    if (surface_) SDL_FreeSurface(surface_);
    IMG_Quit();
    SDL_Quit();
    throw std::runtime_error("can't make a renderer: " + error);
  }
  renderer_ = std::make_unique<Renderer>(sdlRenderer_, surface_);
  stage_ = std::make_unique<Stage>(options_.designSize);
  events_ = std::make_unique<EventSystem>(*stage_);
  if (!options_.headless) {
    events_->SetTextInputHook([](bool on) {
      if (on) {
        SDL_StartTextInput();
      } else {
        SDL_StopTextInput();
      }
    });
  }
  UpdateOutputSize();
  if (options_.audio) audioOpen_ = Audio::Open();
  // Remembered so that the destructor can make the earlier app current again.
  previous_ = CurrentApp();
  CurrentApp() = this;
}

App::~App() {
  // Screens first (components may stop sounds or drop textures), then SDL.
  stage_.reset();
  events_.reset();
  renderer_.reset();
  // Closes audio only if this app managed to open it.
  if (audioOpen_) Audio::Close();
  Fonts::Get().Shutdown();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
  IMG_Quit();
  SDL_Quit();
  if (CurrentApp() == this) CurrentApp() = previous_;
}

App* App::Current() { return CurrentApp(); }

void App::UpdateOutputSize() {
  int w = options_.width, h = options_.height;
  SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
  renderer_->SetOutput(w, h, stage_->GetDesignSize());
  // A resize need not move the stage's epoch, so it asks for a draw itself.
  forceDraw_ = true;
}

// Mouse events come in window units, which differ from pixels on high-DPI displays: x = 400 in a
// window 800 wide with 1600 pixels of output becomes 800. Headless coordinates are already pixels.
Vec2 App::EventPixel(float windowX, float windowY) const {
  if (!window_) return {windowX, windowY};
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  return {windowX * renderer_->OutputWidth() / std::max(1, ww),
          windowY * renderer_->OutputHeight() / std::max(1, wh)};
}

void App::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
        UpdateOutputSize();
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      forceDraw_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      // SDL also reports touches as mouse events; these are skipped because the finger events
      // below handle the same touch.
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        lastMouse_ = PixelToWorld(EventPixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        events_->PointerDown(lastMouse_, -1);
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        lastMouse_ = PixelToWorld(EventPixel(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        events_->PointerMove(lastMouse_, -1);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        lastMouse_ = PixelToWorld(EventPixel(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        events_->PointerUp(lastMouse_, -1);
      }
      break;
    case SDL_MOUSEWHEEL:
      // The wheel is applied at the last mouse position seen, so the other mouse cases keep
      // lastMouse_ up to date.
      events_->Scroll(lastMouse_, {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions from 0 to 1, so 0.5 on an output 1920 wide is pixel 960.
      const Vec2 px{e.tfinger.x * renderer_->OutputWidth(), e.tfinger.y * renderer_->OutputHeight()};
      const Vec2 world = PixelToWorld(px);
      // The mask keeps the id non-negative, so a finger can't be taken for the mouse, which uses
      // -1.
      const int id = static_cast<int>(e.tfinger.fingerId & 0x7FFFFFFF);
      if (e.type == SDL_FINGERDOWN) events_->PointerDown(world, id);
      if (e.type == SDL_FINGERMOTION) events_->PointerMove(world, id);
      if (e.type == SDL_FINGERUP) events_->PointerUp(world, id);
      break;
    }
    case SDL_TEXTINPUT:
      events_->TypeText(e.text.text);
      break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE:
          events_->Backspace();
          break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
          events_->Submit();
          break;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
          events_->Cancel();
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void App::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  std::vector<Input> queued;
  // Swapping first means input injected by a handler waits for the next frame instead of changing
  // the list being walked.
  queued.swap(injected_);
  for (const Input& in : queued) {
    switch (in.kind) {
      case Input::Kind::Down:
        events_->PointerDown(in.world, in.pointer);
        break;
      case Input::Kind::Move:
        events_->PointerMove(in.world, in.pointer);
        break;
      case Input::Kind::Up:
        events_->PointerUp(in.world, in.pointer);
        break;
      case Input::Kind::Scroll:
        events_->Scroll(in.world, in.scroll);
        break;
      case Input::Kind::Text:
        events_->TypeText(in.text);
        break;
      case Input::Kind::Backspace:
        events_->Backspace();
        break;
      case Input::Kind::Submit:
        events_->Submit();
        break;
      case Input::Kind::Cancel:
        events_->Cancel();
        break;
    }
  }
}

// Input comes first so that updates in the same frame see it, and layout follows the updates so
// that it works on their results.
void App::Frame(double dt) {
  AssertMainThread("ui::App::Frame");
  if (dt < 0) dt = 0;
  Stage& stage = *stage_;
  stage.BeginFrame();
  PumpEvents();
  stage.Update(dt);
  rx::MainLoop::Current().Advance(dt);
  stage.LateUpdate(dt);
  Layout();
  stage.EndFrame();
  // Picks up changes made during EndFrame; it returns at once if the epoch has not moved.
  Layout();
  // animating_ comes from the latest draw, so drawing goes on each frame until a draw reports no
  // animation.
  if (forceDraw_ || animating_ || stage.GetVisualEpoch() != drawnEpoch_) Draw();
}

void App::Layout() {
  // Layout reads rectangles, texts and shown flags: all of them bump the visual epoch, so a
  // frame in which nothing changed needs no layout pass.
  if (stage_->GetVisualEpoch() == layoutEpoch_) return;
  RunLayout(*stage_);
  // Read after the layout run, so changes made by layout itself do not cause another pass.
  layoutEpoch_ = stage_->GetVisualEpoch();
}

void App::Draw(bool present) {
  const DrawStats stats = DrawStage(*stage_, *renderer_, options_.background);
  animating_ = stats.animating;
  drawnEpoch_ = stage_->GetVisualEpoch();
  forceDraw_ = false;
  ++framesDrawn_;
  if (window_ && present) SDL_RenderPresent(sdlRenderer_);
}

void App::Run(const std::string& firstScreen) {
  stage_->LoadScreen(firstScreen);
  // The clock starts after the screen is loaded, which keeps loading time out of the first frame.
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (!quit_) {
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - last) / frequency;
    last = now;
    const int drawnBefore = framesDrawn_;
    // Caps a long stall: after 2 seconds without a frame, time moves on by only 0.1, so animations
    // don't leap ahead.
    Frame(std::min(dt, 0.1));
    // Nothing drew (and vsync did not pace us): wait a little for input or the next tick.
    if (framesDrawn_ == drawnBefore) SDL_WaitEventTimeout(nullptr, 8);
  }
}

std::unique_ptr<Bitmap> App::Capture() {
  if (window_) {
    // A presented back buffer is undefined: draw again, read, then present.
    Draw(false);
    auto frame = renderer_->ReadPixels();
    SDL_RenderPresent(sdlRenderer_);
    return frame;
  }
  // The surface keeps its last picture, so headless capture draws only when that picture is out of
  // date or nothing has been drawn yet.
  if (forceDraw_ || stage_->GetVisualEpoch() != drawnEpoch_ || framesDrawn_ == 0) Draw();
  return renderer_->ReadPixels();
}

bool App::Screenshot(const std::string& path) {
  auto frame = Capture();
  // Gives false without writing when no pixels could be read.
  return frame && SavePng(*frame, path);
}

}  // namespace ui
