// Automation: node lookup by path, synthesized input, frame stepping and tree dumps.
#include "platform/ui/automation.hpp"

#include <cmath>
#include <stdexcept>

#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace ui {

// Drives a running App from scripts: it resolves nodes by path, queues synthetic input and runs
// frames so the app handles that input before the call returns. Path-based actions go through
// Require, which throws when the node is absent, and aim at the centre of the node's world bounds.
// Input passes through App::Inject and takes effect only in the next Frame, so each action ends by
// stepping. Execute maps JSON commands onto the same methods and turns exceptions into error
// answers, while the dump methods read the tree without stepping.
Node* Automation::Find(const std::string& path) const {
  Stage& stage = app_.GetStage();
  std::string rest = path;
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  const std::string screen = stage.GetScreenName();
  // Drops an optional leading screen name: with screen "Home", "/Home/Panel/Button" becomes
  // "Panel/Button". The slash in the comparison keeps a node called "Homepage" from matching.
  if (!screen.empty() && rest.rfind(screen + "/", 0) == 0) rest = rest.substr(screen.size() + 1);
  if (rest.empty() || rest == screen) return &stage.GetScreenRoot();
  // The screen is searched before the kept objects, so a screen node hides a kept one with the
  // same path.
  if (Node* n = stage.GetScreenRoot().Find(rest)) return n;
  const std::string kept = stage.GetPersistentRoot().GetName();
  if (rest.rfind(kept + "/", 0) == 0) rest = rest.substr(kept.size() + 1);
  return stage.GetPersistentRoot().Find(rest);
}

Node& Automation::Require(const std::string& path) const {
  if (Node* n = Find(path)) return *n;
  throw std::runtime_error("no node at '" + path + "' in screen '" + app_.GetStage().GetScreenName() + "'");
}

Vec2 Automation::CentreOf(const Node& node) const {
  const Rect b = node.GetWorldBounds();
  return {b.x + b.w * 0.5f, b.y + b.h * 0.5f};
}

Automation::TapResult Automation::Deliver(Vec2 world, const Node* target) {
  TapResult r;
  // Hit testing, the path and the liveness token all have to be taken before the frame runs,
  // because the tap may destroy the node or change the screen.
  Node* hit = RaycastTop(app_.GetStage(), world);
  tween::Liveness hitAlive;
  if (hit) {
    r.hitPath = hit->GetPath();
    hitAlive = hit->TweenLiveness();
    // A hit on a descendant counts too, such as a label inside the tapped button. Without a
    // target, as in TapAt, reached stays false.
    r.reached = target && (hit == target || target->IsAncestorOf(*hit));
  }
  // Down and Up are queued together and delivered in one zero-length frame, so no virtual time
  // passes between press and release.
  app_.Inject({App::Input::Kind::Down, world, 0, {}, {}});
  app_.Inject({App::Input::Kind::Up, world, 0, {}, {}});
  Step(1, 0);
  // The frame may have loaded another screen and destroyed what was hit.
  r.hit = hit && !hitAlive.expired() ? hit : nullptr;
  return r;
}

Automation::TapResult Automation::TapAt(Vec2 world) { return Deliver(world, nullptr); }

Automation::TapResult Automation::Tap(const std::string& path) {
  Node& target = Require(path);
  return Deliver(CentreOf(target), &target);
}

// Leaves pointer 0 down, so a held press can be watched over further Step calls until Release
// sends the matching Up.
void Automation::Press(const std::string& path) {
  app_.Inject({App::Input::Kind::Down, CentreOf(Require(path)), 0, {}, {}});
  Step(1, 0);
}

void Automation::Release(const std::string& path) {
  app_.Inject({App::Input::Kind::Up, CentreOf(Require(path)), 0, {}, {}});
  Step(1, 0);
}

void Automation::Drag(Vec2 from, Vec2 to, int steps, double frameDt) {
  // At least one move is needed, and this also keeps the division below from dividing by zero.
  steps = std::max(1, steps);
  app_.Inject({App::Input::Kind::Down, from, 0, {}, {}});
  Step(1, frameDt);
  for (int i = 1; i <= steps; ++i) {
    // Starts at i = 1 because Down already sits at the start point. With 4 steps t runs 0.25, 0.5,
    // 0.75, 1, so the last move lands on the end point. Down and Up take a frame each, making 6
    // frames in total.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    app_.Inject({App::Input::Kind::Move, Lerp(from, to, {t, t}), 0, {}, {}});
    Step(1, frameDt);
  }
  app_.Inject({App::Input::Kind::Up, to, 0, {}, {}});
  Step(1, frameDt);
}

void Automation::Type(const std::string& path, const std::string& text, bool submit) {
  Node& field = Require(path);
  // The path may name a parent of the text field, but the tap still goes to the centre of the
  // named node.
  auto* input = field.GetComponentInChildren<InputField>();
  if (!input) throw std::runtime_error("'" + field.GetPath() + "' is not a text field");
  if (!input->IsFocused()) TapAt(CentreOf(field));
  // Catches a field that is covered or otherwise didn't take the tap, before text is queued that
  // it would not receive.
  if (!input->IsFocused()) throw std::runtime_error("tapping '" + field.GetPath() + "' did not focus it");
  app_.Inject({App::Input::Kind::Text, {}, 0, text, {}});
  // Queued after the text for the same frame, so the field gets the text before the submit.
  if (submit) app_.Inject({App::Input::Kind::Submit, {}, 0, {}, {}});
  Step(1, 0);
}

void Automation::Submit() {
  app_.Inject({App::Input::Kind::Submit, {}, 0, {}, {}});
  Step(1, 0);
}

void Automation::Cancel() {
  app_.Inject({App::Input::Kind::Cancel, {}, 0, {}, {}});
  Step(1, 0);
}

void Automation::Step(int frames, double dt) {
  for (int i = 0; i < frames; ++i) app_.Frame(dt);
}

void Automation::AdvanceTime(double seconds, double frameDt) {
  // A zero or negative frame length would never bring the remaining time down, and the loop below
  // would not end.
  if (frameDt <= 0) throw std::invalid_argument("AdvanceTime: the frame length must be positive");
  double left = seconds;
  // The tolerance absorbs rounding left by repeated subtraction, which could otherwise add a tiny
  // extra frame. For 0.04 s at 1/60 the frames are about 0.0167, 0.0167 and 0.0067; zero or
  // negative seconds run none.
  while (left > 1e-9) {
    const double dt = std::min(frameDt, left);
    app_.Frame(dt);
    left -= dt;
  }
}

nlohmann::json Automation::DumpNode(const Node& node, bool includeHidden) const {
  nlohmann::json j;
  j["name"] = node.GetName();
  j["path"] = node.GetPath();
  j["shown"] = node.IsActiveInHierarchy();
  const Vec3 p = node.GetPosition();
  j["position"] = {p.x, p.y};
  const Rect b = node.GetWorldBounds();
  j["rect"] = {b.x, b.y, b.w, b.h};
  float alpha = 1;
  // Multiplies the enabled groups from the node up to its root: a group at 0.5 inside another at
  // 0.5 gives 0.25. The graphic's own colour isn't included.
  for (const Node* n = &node; n; n = n->GetParent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->IsEnabled()) alpha *= g->GetAlpha();
  }
  j["alpha"] = alpha;
  if (auto* t = dynamic_cast<const Text*>(node.GetGraphic())) j["text"] = t->GetPlainText();
  // Comes after the Text case on purpose of order: on a node with both, the field's content
  // replaces the graphic's text.
  if (auto* f = node.GetComponent<InputField>()) j["text"] = f->GetText();
  if (auto* s = node.GetComponent<Selectable>()) j["interactable"] = s->IsInteractable();
  if (auto* t = node.GetComponent<Toggle>()) j["on"] = t->IsOn();
  nlohmann::json children = nlohmann::json::array();
  // Children are listed only below an active node, so with includeHidden a hidden node appears
  // itself but without its subtree.
  if (node.IsActiveInHierarchy()) {
    for (std::size_t i = 0; i < node.GetChildCount(); ++i) {
      const Node& c = node.GetChild(i);
      // Nodes waiting for destruction are left out even when hidden ones are asked for.
      if (c.IsDestroyPending()) continue;
      if (!c.IsActiveSelf() && !includeHidden) continue;
      children.push_back(DumpNode(c, includeHidden));
    }
  }
  if (!children.empty()) j["children"] = std::move(children);
  return j;
}

nlohmann::json Automation::DumpTree(bool includeHidden) const {
  const Stage& stage = app_.GetStage();
  return {{"screen", stage.GetScreenName()},
          {"root", DumpNode(stage.GetScreenRoot(), includeHidden)},
          {"kept", DumpNode(stage.GetPersistentRoot(), includeHidden)}};
}

nlohmann::json Automation::Execute(const nlohmann::json& command) {
  try {
    const std::string cmd = command.at("cmd").get<std::string>();
    // Read only by the commands that call it, so a command that takes no path doesn't fail for
    // lacking one. A missing or mistyped key throws and ends in the handler below.
    auto path = [&] { return command.at("path").get<std::string>(); };
    auto point = [&](const char* key) {
      const auto& v = command.at(key);
      return Vec2{v.at(0).get<float>(), v.at(1).get<float>()};
    };
    nlohmann::json out{{"ok", true}};
    if (cmd == "tap" || cmd == "tapAt") {
      const TapResult r =
          cmd == "tap" ? Tap(path()) : TapAt({command.at("x").get<float>(), command.at("y").get<float>()});
      // A tap that hit nothing is reported as null rather than an empty string.
      out["hit"] = r.hitPath.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.hitPath);
      if (cmd == "tap") out["reached"] = r.reached;
    } else if (cmd == "press") {
      Press(path());
    } else if (cmd == "release") {
      Release(path());
    } else if (cmd == "drag") {
      Drag(point("from"), point("to"), command.value("steps", 8));
    } else if (cmd == "type") {
      Type(path(), command.at("text").get<std::string>(), command.value("submit", false));
    } else if (cmd == "submit") {
      Submit();
    } else if (cmd == "cancel") {
      Cancel();
    } else if (cmd == "step") {
      Step(command.value("frames", 1), command.value("dt", 1.0 / 60));
    } else if (cmd == "advance") {
      AdvanceTime(command.at("seconds").get<double>());
    } else if (cmd == "find") {
      Node* n = Find(path());
      out["found"] = n != nullptr;
      if (n) out["node"] = DumpNode(*n);
    } else if (cmd == "dump") {
      out["tree"] = DumpTree(command.value("hidden", false));
    } else if (cmd == "screen") {
      out["screen"] = app_.GetStage().GetScreenName();
    } else if (cmd == "load") {
      app_.GetStage().LoadScreen(command.at("screen").get<std::string>());
      out["screen"] = app_.GetStage().GetScreenName();
    } else if (cmd == "screenshot") {
      out["ok"] = app_.Screenshot(path());
    } else {
      return {{"ok", false}, {"error", "unknown command '" + cmd + "'"}};
    }
    return out;
  } catch (const std::exception& e) {
    // Steps done before the exception are not undone: a "type" that fails to focus its field has
    // already delivered the tap.
    return {{"ok", false}, {"error", e.what()}};
  }
}

}  // namespace ui
