// Hit testing and pointer/keyboard routing.
#include "platform/ui/events.hpp"

#include "platform/ui/graphic.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/widgets.hpp"

namespace ui {
namespace {

EventSystem*& CurrentEvents() {
  static EventSystem* current = nullptr;
  return current;
}

// Depth-first from the top of the drawing order: children last to first, then the node.
Node* HitNode(Node& node, Vec2 world) {
  if (!node.IsActiveSelf() || node.IsDestroyPending()) return nullptr;
  for (const auto& c : node.GetComponentList()) {
    if (!c->IsEnabled() || c->IsDestroyPending()) continue;
    // A group that refuses taps removes its whole subtree from the test, so whatever lies behind
    // it can be hit.
    if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()); g && !g->TakesTaps()) return nullptr;
    // A point outside the mask also rules out the children, as they are not visible there.
    if (dynamic_cast<const RectMask*>(c.get()) && !node.GetWorldBounds().Contains(world)) return nullptr;
  }
  for (std::size_t i = node.GetChildCount(); i-- > 0;) {
    // A hit in a child wins over the node's own graphic, which was drawn beneath it.
    if (Node* hit = HitNode(node.GetChild(i), world)) return hit;
  }
  Graphic* g = node.GetGraphic();
  if (g && g->IsEnabled() && !g->IsDestroyPending() && g->IsRaycastTarget() && g->Raycast(world))
    return &node;
  return nullptr;
}

float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }

}  // namespace

// Called by ExecuteOn for each component that throws; the remaining components of the node still
// get the event.
void ReportHandlerError(const char* what, const Component& c, std::exception_ptr e) {
  Stage::ReportError(std::string(what) + " of " + c.Describe(), e);
}

Node* RaycastTop(const Stage& stage, Vec2 world) {
  // The persistent tree is drawn last, so it is asked first.
  if (Node* hit = HitNode(stage.GetPersistentRoot(), world)) return hit;
  return HitNode(stage.GetScreenRoot(), world);
}

// Walks up to the root, since one refusing group above is enough to block the node. Clip masks and
// covering graphics are not considered; RaycastTop handles those.
bool CanReceiveTaps(const Node& node) {
  if (!node.IsActiveInHierarchy() || node.IsDestroyPending()) return false;
  for (const Node* n = &node; n; n = n->GetParent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->IsEnabled() && !g->TakesTaps()) return false;
  }
  return true;
}

// --- EventSystem ------------------------------------------------------------------------------------------

EventSystem::EventSystem(Stage& stage) : stage_(stage), previous_(CurrentEvents()) { CurrentEvents() = this; }

// Systems nest: the one that was current at construction becomes current again.
EventSystem::~EventSystem() {
  if (CurrentEvents() == this) CurrentEvents() = previous_;
}

EventSystem* EventSystem::Current() { return CurrentEvents(); }

void EventSystem::PointerDown(Vec2 world, int pointerId) {
  // A second finger is ignored until the first pointer is released; moves and releases with
  // another id are dropped too.
  if (down_) return;  // one pointer at a time
  down_ = true;
  pointerId_ = pointerId;
  event_ = PointerEvent{world, world, {0, 0}, pointerId, false};
  Node* hit = RaycastTop(stage_, world);
  Node* press = FindHandler<IPointerDownHandler>(hit);
  if (!press) press = FindHandler<IPointerClickHandler>(hit);
  press_ = press;
  drag_ = FindHandler<IDragHandler>(hit);
  // Stays true until a drag starting on another node takes the press away, or the pointer is
  // released.
  eligibleForClick_ = press != nullptr;

  if (InputField* focused = GetFocus()) {
    Node& fieldNode = focused->GetNode();
    // A press on the field or inside it keeps the focus; a press elsewhere, or on nothing, ends
    // the editing.
    if (!press || (press != &fieldNode && !fieldNode.IsAncestorOf(*press))) focused->Blur();
  }
  // Read again through press_, because Blur may have run code that removed the node.
  if (Node* p = press_.Get()) {
    ExecuteOn<IPointerDownHandler>(*p, "OnPointerDown",
                                   [&](IPointerDownHandler& h) { h.OnPointerDown(event_); });
  }
  if (Node* d = drag_.Get()) {
    ExecuteOn<IInitializePotentialDragHandler>(
        *d, "OnInitializePotentialDrag",
        [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(event_); });
  }
}

void EventSystem::PointerMove(Vec2 world, int pointerId) {
  if (!down_ || pointerId != pointerId_) return;
  event_.delta = world - event_.position;
  event_.position = world;
  Node* drag = drag_.Get();
  if (!drag) return;
  // Measured from where the press began, so slow movement adds up. With the threshold at 10, a
  // press at (0, 0) moved to (6, 8) is exactly 10 away and starts the drag.
  if (!event_.dragging && Distance(world, event_.pressPosition) >= dragThreshold_) {
    event_.dragging = true;
    ExecuteOn<IBeginDragHandler>(*drag, "OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(event_); });
    // The pressed node gets its release now, and clearing press_ keeps PointerUp from sending a
    // second one. A node that handles both press and drag keeps its press and can still be
    // clicked.
    if (Node* p = press_.Get(); p && p != drag) {
      ExecuteOn<IPointerUpHandler>(*p, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(event_); });
      press_ = nullptr;
      eligibleForClick_ = false;
    }
  }
  if (event_.dragging) {
    // Looked up again, since the handlers just run may have destroyed the dragged node.
    if (Node* d = drag_.Get())
      ExecuteOn<IDragHandler>(*d, "OnDrag", [&](IDragHandler& h) { h.OnDrag(event_); });
  }
}

void EventSystem::PointerUp(Vec2 world, int pointerId) {
  if (!down_ || pointerId != pointerId_) return;
  // Feeds a final position that had no move event through the drag logic first. The delta computed
  // below is then zero.
  if (world.x != event_.position.x || world.y != event_.position.y) PointerMove(world, pointerId);
  down_ = false;
  event_.delta = world - event_.position;
  event_.position = world;
  Node* press = press_.Get();
  if (press)
    ExecuteOn<IPointerUpHandler>(*press, "OnPointerUp", [&](IPointerUpHandler& h) { h.OnPointerUp(event_); });
  // Tested after the release handlers, so a click depends on the tree as they left it.
  Node* over = FindHandler<IPointerClickHandler>(RaycastTop(stage_, world));
  // press is a raw pointer taken before those handlers ran; press_.Get() confirms that the node
  // still exists before it is used.
  if (press && eligibleForClick_ && over == press && press_.Get()) {
    ExecuteOn<IPointerClickHandler>(*press, "OnPointerClick",
                                    [&](IPointerClickHandler& h) { h.OnPointerClick(event_); });
  }
  if (event_.dragging) {
    if (Node* d = drag_.Get())
      ExecuteOn<IEndDragHandler>(*d, "OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(event_); });
  }
  press_ = nullptr;
  drag_ = nullptr;
  eligibleForClick_ = false;
  event_.dragging = false;
}

void EventSystem::Scroll(Vec2 world, Vec2 delta) {
  Node* target = FindHandler<IScrollHandler>(RaycastTop(stage_, world));
  if (!target) return;
  // A separate event is used so that scrolling during a press leaves event_ alone.
  PointerEvent e{world, world, delta, 0, false};
  ExecuteOn<IScrollHandler>(*target, "OnScroll", [&](IScrollHandler& h) { h.OnScroll(e, delta); });
}

void EventSystem::SetFocus(InputField* field) {
  InputField* old = GetFocus();
  if (old == field) return;
  // Set before the old field blurs, so code run by Blur already sees the new focus. Focusing the
  // current field again returns above, without calling the hook.
  focus_ = field;
  if (old && old->IsFocused()) old->Blur();
  if (textInputHook_) textInputHook_(field != nullptr);
}

InputField* EventSystem::GetFocus() const { return static_cast<InputField*>(focus_.Get()); }

// Without a focused field the text is dropped, not kept for later.
void EventSystem::TypeText(const std::string& utf8) {
  if (InputField* f = GetFocus()) Stage::Guard("typing into " + f->Describe(), [&] { f->Type(utf8); });
}

void EventSystem::Backspace() {
  if (InputField* f = GetFocus()) Stage::Guard("typing into " + f->Describe(), [&] { f->Backspace(); });
}

void EventSystem::Submit() {
  if (InputField* f = GetFocus()) Stage::Guard("submitting " + f->Describe(), [&] { f->Submit(); });
}

void EventSystem::Cancel() {
  if (InputField* f = GetFocus()) Stage::Guard("cancelling " + f->Describe(), [&] { f->Cancel(); });
}

}  // namespace ui
