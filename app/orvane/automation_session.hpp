// The --automation line protocol of orvane: one JSON command per line in, one JSON answer per line
// out. Every command of the toolkit's automation (tap, tapAt, press, release, drag, type, submit,
// cancel, step, advance, find, dump, screen, load, screenshot) plus:
//   {"cmd": "wait", "path": P, "seconds": S}  runs frames until the node at P is shown (optional
//       "text": the node's text holds it; "interactable": its control takes taps), or fails after
//       S seconds (default 10) of the game's time;
//   {"cmd": "overflow"}  the visible texts whose laid-out lines do not fit their boxes;
//   {"cmd": "pixel", "path": P}  the node's centre in window pixels (for real input events);
//   {"cmd": "overlay"}  the tutorial's guidance: whether animations are idle, the active stage
//       ("tutorial", "stage" index, "name") and "next", the path of what the stage asks the player
//       to tap (its pop-up's button, or the node its arrow points at), or null;
//   {"cmd": "quit"}  ends the program after answering.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/app.hpp"
#include "platform/ui/automation.hpp"

namespace Orvane::App {

class AutomationSession {
 public:
  // frame runs one frame of the game (headless: 1/60 s of virtual time; with a window: the real
  // time since the last frame) and returns the seconds of game time it ran.
  AutomationSession(ui::App& app, std::function<double()> frame);

  // The answer to one command line ({"ok": false, "error": ...} for a line that is not a command).
  nlohmann::json HandleLine(const std::string& line);
  nlohmann::json Handle(const nlohmann::json& command);
  bool QuitRequested() const { return _quit; }

  // True when the node at path exists and is shown: active, not being destroyed, and not faded out.
  bool IsShown(const std::string& path) const;
  // The visible texts that overflow their boxes: [{"path", "text", "size": [w, h], "box": [w, h]}].
  nlohmann::json Overflowing() const;
  // The answer of {"cmd": "overlay"}.
  nlohmann::json Overlay() const;

 private:
  nlohmann::json Wait(const nlohmann::json& command);

  ui::App& _app;
  ui::Automation _automation;
  std::function<double()> _frame;
  bool _quit = false;
};

}  // namespace Orvane::App
