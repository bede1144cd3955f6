// Automation for tests and end-to-end scripts: find nodes by their path of names, tap them
// (through the real hit testing, so covers, fading groups and cut-outs apply), type into text
// fields, step frames and virtual time, and dump the visible tree as JSON. Execute() takes the
// same operations as JSON commands, one object per command, for scripts driving the app.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/ui/app.hpp"

namespace ui {

class Automation {
 public:
  explicit Automation(App& app) : app_(app) {}

  // A node by a path of names from the current screen's root ("Panel/Button", "List/Cell[2]";
  // a leading screen name is allowed), else from the kept objects. Null when absent.
  Node* Find(const std::string& path) const;
  // The same, throwing std::runtime_error naming the path and the screen when absent.
  Node& Require(const std::string& path) const;

  struct TapResult {
    // The node whose graphic took the tap; null when nothing did, or when the tap's own frame
    // destroyed it (a tap that loads another screen).
    Node* hit = nullptr;
    std::string hitPath;   // that node's path, taken before the tap was delivered ("" for nothing)
    bool reached = false;  // the tap landed on the target or inside it
  };
  // Taps the centre of the node's rectangle and delivers it with a frame of zero seconds. What the
  // tap hit is decided before it is delivered, so a target that its own tap destroys still counts.
  TapResult Tap(const std::string& path);
  TapResult TapAt(Vec2 world);
  // Presses (or releases) at the centre of a node, delivered with a zero-second frame.
  void Press(const std::string& path);
  void Release(const std::string& path);
  // Drags from one point to another in `steps` moves, one frame of frameDt each.
  void Drag(Vec2 from, Vec2 to, int steps = 8, double frameDt = 1.0 / 60);
  // Taps a text field (focusing it), types the text, and submits it when asked.
  void Type(const std::string& path, const std::string& text, bool submit = false);
  void Submit();
  void Cancel();

  // Runs frames of dt seconds.
  void Step(int frames = 1, double dt = 1.0 / 60);
  // Runs frames of frameDt until `seconds` of virtual time have passed (the last one shorter).
  void AdvanceTime(double seconds, double frameDt = 1.0 / 60);

  // The visible tree: per node its name, path, shown flag, world position and rectangle,
  // alpha, text (texts and text fields) and interactable flag (controls).
  nlohmann::json DumpTree(bool includeHidden = false) const;
  nlohmann::json DumpNode(const Node& node, bool includeHidden = false) const;

  // JSON commands: {"cmd": "tap", "path": ...}, "tapAt" {x, y}, "press"/"release" {path},
  // "drag" {from: [x, y], to: [x, y], steps}, "type" {path, text, submit}, "submit", "cancel",
  // "step" {frames, dt}, "advance" {seconds}, "find" {path}, "dump" {hidden}, "screen",
  // "load" {screen}, "screenshot" {path}. Answers {"ok": true, ...} or {"ok": false, "error"}.
  nlohmann::json Execute(const nlohmann::json& command);

 private:
  Vec2 CentreOf(const Node& node) const;
  TapResult Deliver(Vec2 world, const Node* target);
  App& app_;
};

}  // namespace ui
