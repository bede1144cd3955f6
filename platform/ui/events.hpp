// Input: hit testing through the tree (fading groups, clip masks, cut-outs), pointer events
// routed to the components that handle them (press, release, click, drags), keyboard text for
// the focused text field.
//
// Routing: a press goes to the nearest node, from the hit node upwards, with a press handler
// (else a click handler); a click is sent on release over the same handler. A drag goes to
// the nearest node with a drag handler; once it starts (the pointer moved more than the drag
// threshold), a press on another node is cancelled, so buttons inside scroll views do not
// click when the list is dragged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/node.hpp"

namespace ui {

class Renderer;
class InputField;

struct PointerEvent {
  Vec2 position;       // design units (world)
  Vec2 pressPosition;  // where the press began
  Vec2 delta;          // movement since the previous event
  int pointerId = 0;
  bool dragging = false;
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEvent& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEvent& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEvent& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEvent& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEvent& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEvent& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEvent& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  // delta in design units (mouse wheel).
  virtual void OnScroll(PointerEvent& e, Vec2 delta) = 0;
};

// The topmost node whose graphic takes a tap at a world point, or null.
Node* RaycastTop(const Stage& stage, Vec2 world);
// Whether taps can reach node at all (shown, not behind a group that blocks or ignores taps).
bool CanReceiveTaps(const Node& node);

// Runs fn on every active, enabled component of node that implements I (guarded: a throw is
// reported with the handler and the node's path).
template <class I>
void ExecuteOn(Node& node, const char* what, const std::function<void(I&)>& fn);
// The nearest node, from node upwards, with an active, enabled component implementing I.
template <class I>
Node* FindHandler(Node* node);

class EventSystem {
 public:
  explicit EventSystem(Stage& stage);
  ~EventSystem();
  EventSystem(const EventSystem&) = delete;
  EventSystem& operator=(const EventSystem&) = delete;

  // Pointer input in design units (mouse, touch, or synthesized by automation).
  void PointerDown(Vec2 world, int pointerId = 0);
  void PointerMove(Vec2 world, int pointerId = 0);
  void PointerUp(Vec2 world, int pointerId = 0);
  void Scroll(Vec2 world, Vec2 delta);
  bool IsPointerDown() const { return down_; }
  // Distance in design units before a press turns into a drag.
  float GetDragThreshold() const { return dragThreshold_; }
  void SetDragThreshold(float units) { dragThreshold_ = units; }

  // Keyboard: the focused field receives text, deletion, done and cancel.
  void SetFocus(InputField* field);
  InputField* GetFocus() const;
  void TypeText(const std::string& utf8);
  void Backspace();
  void Submit();
  void Cancel();
  // Called with true when a field wants the on-screen keyboard (text input), false when not.
  void SetTextInputHook(std::function<void(bool)> hook) { textInputHook_ = std::move(hook); }

  static EventSystem* Current();

 private:
  Stage& stage_;
  float dragThreshold_ = 10;
  bool down_ = false;
  int pointerId_ = 0;
  PointerEvent event_;
  Ref<Node> press_;
  Ref<Node> drag_;
  bool eligibleForClick_ = false;
  Ref<Component> focus_;
  std::function<void(bool)> textInputHook_;
  EventSystem* previous_;
};

// --- template definitions

void ReportHandlerError(const char* what, const Component& c, std::exception_ptr e);

template <class I>
void ExecuteOn(Node& node, const char* what, const std::function<void(I&)>& fn) {
  std::vector<std::pair<Component*, tween::Liveness>> targets;
  for (const auto& c : node.GetComponentList()) {
    if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroyPending()) {
      targets.emplace_back(c.get(), c->TweenLiveness());
    }
  }
  for (auto& [c, alive] : targets) {
    if (alive.expired()) continue;
    try {
      fn(*dynamic_cast<I*>(c));
    } catch (...) {
      ReportHandlerError(what, *c, std::current_exception());
    }
  }
}

template <class I>
Node* FindHandler(Node* node) {
  for (Node* n = node; n; n = n->GetParent()) {
    for (const auto& c : n->GetComponentList()) {
      if (dynamic_cast<I*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroyPending()) return n;
    }
  }
  return nullptr;
}

}  // namespace ui
