// The automation line protocol.
#include "app/orvane/automation_session.hpp"

#include <cmath>
#include <functional>

#include "platform/ui/image.hpp"
#include "shell/common/command_queue.hpp"
#ifdef ORVANE_HAS_TUTORIAL_SCENE
#include "platform/overlay/overlay.hpp"
#endif
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::App {

using nlohmann::json;

namespace {

// Multiplies the alpha of each enabled CanvasGroup from the node up to its root, so two nested
// groups at 0.5 give 0.25 and one at 0 hides its whole subtree. Without groups the result is 1;
// the graphic's own colour is not looked at.
float EffectiveAlpha(const ui::Node& node) {
  float alpha = 1;
  for (const ui::Node* n = &node; n; n = n->GetParent()) {
    if (auto* g = n->GetComponent<ui::CanvasGroup>(); g && g->IsEnabled()) alpha *= g->GetAlpha();
  }
  return alpha;
}

// Walks the tree depth first and appends to out, a parent before its children. An inactive or
// dying node ends the walk for its whole subtree.
void CollectOverflow(const ui::Node& node, json& out) {
  if (!node.IsActiveInHierarchy() || node.IsDestroyPending()) return;
  if (auto* text = dynamic_cast<const ui::Text*>(node.GetGraphic()); text && EffectiveAlpha(node) > 0.01f) {
    const ui::TextLayout& layout = text->GetLayout();
    const ui::Rect box = node.GetRect();
    // Half a unit of slack for rounding of the glyph boxes.
    const bool wide = layout.bounds.w > box.w + 0.5f;
    // A 100 unit high box accepts a text of 100.4 and reports one of 100.6.
    const bool tall = layout.bounds.h > box.h + 0.5f;
    if (!text->GetPlainText().empty() && (wide || tall)) {
      out.push_back({{"path", node.GetPath()},
                     {"text", text->GetPlainText()},
                     {"size", {layout.bounds.w, layout.bounds.h}},
                     {"box", {box.w, box.h}}});
    }
  }
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) CollectOverflow(node.GetChild(i), out);
}

// A node's path from its screen's root, as the commands take it.
std::string ScreenPath(const ui::Node& node) {
  // Cuts up to the first slash: "Root/Panel/Button" becomes "Panel/Button". A path without a slash
  // is returned whole.
  const std::string path = node.GetPath();
  const auto slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

json AutomationSession::Overlay() const {
  const auto& queue = ::Common::CommandQueue::Instance();
  // Idle needs both: no command playing and none waiting to play. "active" stays false unless a
  // tutorial stage is found below.
  json out{{"ok", true}, {"idle", !queue.IsPlaying() && queue.WaitingCount() == 0}, {"active", false}};
#ifdef ORVANE_HAS_TUTORIAL_SCENE
  auto* overlay = _app.GetStage().GetScreenRoot().GetComponentInChildren<overlay::OverlayManager>();
  const overlay::StageSettings* stage = overlay ? overlay->GetActiveStage() : nullptr;
  // This answer has no "next" key, so callers must look at "active" first, as DemoPlayer does
  // before it indexes a const json.
  if (!stage) return out;
  out["active"] = true;
  out["tutorial"] = overlay->GetActiveTutorial();
  out["stage"] = overlay->GetActiveStageIndex();
  out["name"] = stage->Name;
  json next = nullptr;
  // A stage that advances by button names the first pop-up button that is active; while none is,
  // "next" stays null.
  if (stage->Advance == overlay::AdvanceKind::Button) {
    for (overlay::PopupModule* popup : overlay->GetActivePopups()) {
      if (!popup) continue;
      ui::Node* button = popup->ButtonArea.Get();
      if (button && button->IsActiveInHierarchy()) {
        next = ScreenPath(*button);
        break;
      }
    }
  } else {
    // The live arrow's target wins; the path written in the stage's settings is used only when the
    // first arrow or its target is absent.
    const auto arrows = overlay->GetActiveArrows();
    if (!arrows.empty() && arrows[0] && arrows[0]->GetTarget()) {
      next = ScreenPath(*arrows[0]->GetTarget());
    } else if (!stage->Arrows.empty() && !stage->Arrows[0].Target.empty()) {
      next = stage->Arrows[0].Target;
    }
  }
  out["next"] = next;
#endif
  return out;
}

// Keeps a reference to app, which must outlive the session.
AutomationSession::AutomationSession(ui::App& app, std::function<double()> frame)
    : _app(app), _automation(app), _frame(std::move(frame)) {}

json AutomationSession::HandleLine(const std::string& line) {
  json command;
  try {
    command = json::parse(line);
  } catch (const std::exception& e) {
    return {{"ok", false}, {"error", std::string("not a JSON command: ") + e.what()}};
  }
  // The order matters: indexing a value that is not an object would throw here, outside the try
  // block.
  if (!command.is_object() || !command.contains("cmd") || !command["cmd"].is_string())
    return {{"ok", false}, {"error", "a command is an object with a \"cmd\" text"}};
  return Handle(command);
}

// False for an unknown path too, so a caller that gets true may dereference what Find returns, as
// Wait does.
bool AutomationSession::IsShown(const std::string& path) const {
  const ui::Node* node = _automation.Find(path);
  return node && node->IsActiveInHierarchy() && !node->IsDestroyPending() && EffectiveAlpha(*node) > 0.01f;
}

json AutomationSession::Overflowing() const {
  json out = json::array();
  CollectOverflow(_app.GetStage().GetScreenRoot(), out);
  CollectOverflow(_app.GetStage().GetPersistentRoot(), out);
  return out;
}

// Counts game time as returned by _frame, not real time. A missing "path" throws, and Handle turns
// that into an error answer.
json AutomationSession::Wait(const json& command) {
  const std::string path = command.at("path").get<std::string>();
  const double seconds = command.value("seconds", 10.0);
  // A NaN limit would never be reached by the comparison in the loop, leaving the wait without a
  // time-out. Zero passes and allows a single check.
  if (!std::isfinite(seconds) || seconds < 0) return {{"ok", false}, {"error", "\"seconds\" must be a positive number"}};
  const std::string text = command.value("text", std::string());
  const bool interactable = command.value("interactable", false);
  auto satisfied = [&] {
    if (!IsShown(path)) return false;
    const ui::Node* node = _automation.Find(path);
    if (!text.empty()) {
      const auto* t = dynamic_cast<const ui::Text*>(node->GetGraphic());
      // The node's own text comes first, otherwise one found among its descendants, so a button's
      // path can be matched by its label.
      const ui::Text* found = t ? t : node->GetComponentInChildren<ui::Text>();
      if (!found || found->GetPlainText().find(text) == std::string::npos) return false;
    }
    if (interactable) {
      const auto* control = node->GetComponentInChildren<ui::Selectable>();
      if (!control || !control->IsInteractable()) return false;
    }
    return true;
  };
  double waited = 0;
  // A frame of zero seconds precedes the first check, so a node already shown answers with
  // "waited" 0.
  _app.Frame(0);
  while (!satisfied()) {
    // Tested after satisfied(), so a node that appears in the last frame still counts. With a
    // limit of 0.04 s and frames of 1/60 s, three frames run before it fails.
    if (waited >= seconds || _app.QuitRequested()) {
      return {{"ok", false},
              {"error", "'" + path + "' was not shown within " + std::to_string(seconds) + " s"},
              {"screen", _app.GetStage().GetScreenName()},
              {"waited", waited}};
    }
    waited += _frame();
  }
  return {{"ok", true}, {"screen", _app.GetStage().GetScreenName()}, {"waited", waited}};
}

// Handles the session's own commands first and passes the rest to the toolkit. Standard exceptions
// become error answers, so a bad argument does not end the caller's loop.
json AutomationSession::Handle(const json& command) {
  try {
    const std::string cmd = command.at("cmd").get<std::string>();
    if (cmd == "wait") return Wait(command);
    if (cmd == "overflow") return {{"ok", true}, {"texts", Overflowing()}};
    if (cmd == "overlay") return Overlay();
    if (cmd == "quit") {
      // Only sets a flag; the loop in main prints this answer before it tests QuitRequested.
      _quit = true;
      return {{"ok", true}};
    }
    if (cmd == "pixel") {
      const ui::Node& node = _automation.Require(command.at("path").get<std::string>());
      const ui::Rect b = node.GetWorldBounds();
      // Bounds with x 10 and width 40 give a centre at 30, which is then converted to pixels.
      const ui::Vec2 px = _app.WorldToPixel({b.x + b.w * 0.5f, b.y + b.h * 0.5f});
      return {{"ok", true}, {"x", px.x}, {"y", px.y}};
    }
    return _automation.Execute(command);
  } catch (const std::exception& e) {
    return {{"ok", false}, {"error", e.what()}};
  }
}

}  // namespace Orvane::App
