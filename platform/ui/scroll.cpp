// Scroll views: dragging, edges, inertia, paging and routing of cross drags to ancestors.
#include "platform/ui/scroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/stage.hpp"

namespace ui {
namespace {

// Moves a content node inside a viewport in response to drags, the wheel, page changes and the
// passing of time. Bounds are measured in the viewport's local space, Offset gives the correction
// that brings the content back in range, and MoveContent applies each move while holding locked
// axes still. OnBeginDrag decides whether a gesture is handled here or by the ancestors, and that
// choice lasts until OnEndDrag. LateUpdate runs snapping, elastic return or inertia between drags,
// measures velocity during them, and reports a changed scroll position.
float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  // The result grows ever more slowly and stays below viewSize: with a view of 1000, an
  // overstretch of 100 gives (1 - 1 / 1.055) * 1000, about 52. The sign follows the input.
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize *
         (overStretch < 0 ? -1.0f : 1.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * dt;
  // The polynomial approximates exp(x), so e is the decay of a critically damped spring over dt
  // and stays stable on long frames.
  const float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step has reached or passed the target from either side; it then stops there
  // instead of swinging back.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

Rect BoundsOf(const Vec2* pts, int n) {
  float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, pts[i].x);
    x1 = std::max(x1, pts[i].x);
    y0 = std::min(y0, pts[i].y);
    y1 = std::max(y1, pts[i].y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Settings, the current page and callbacks are copied. Drag, snap and velocity state and the page
// stream are not in the list, so a copy does not continue a gesture in progress.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other),
      content_(other.content_),
      viewport_(other.viewport_),
      horizontal_(other.horizontal_),
      vertical_(other.vertical_),
      movement_(other.movement_),
      inertia_(other.inertia_),
      deceleration_(other.deceleration_),
      elasticity_(other.elasticity_),
      sensitivity_(other.sensitivity_),
      paging_(other.paging_),
      pageThreshold_(other.pageThreshold_),
      page_(other.page_),
      routeEnabled_(other.routeEnabled_),
      onValueChanged_(other.onValueChanged_),
      onPage_(other.onPage_) {}

Node* ScrollRect::GetViewport() const {
  if (Node* v = viewport_.Get()) return v;
  return &GetNode();
}

bool ScrollRect::GetBounds(Bounds& out) const {
  Node* content = content_.Get();
  if (!content) return false;
  Node* view = GetViewport();
  out.view = view->GetRect();
  Vec3 corners[4];
  content->GetWorldCorners(corners);
  Vec2 local[4];
  // Going through world space brings any scale or rotation between content and viewport into the
  // measured box.
  for (int i = 0; i < 4; ++i) local[i] = view->WorldToLocal({corners[i].x, corners[i].y});
  out.content = BoundsOf(local, 4);
  return std::isfinite(out.content.x) && std::isfinite(out.content.y);
}

Vec2 ScrollRect::Offset(const Bounds& b, Vec2 delta) const {
  Vec2 offset{0, 0};
  if (movement_ == Movement::Unrestricted) return offset;
  const Node* content = content_.Get();
  const Vec2 pivot = content ? content->GetPivot() : Vec2{0.5f, 0.5f};
  auto axis = [&](float cMin, float cSize, float vMin, float vSize, float p) {
    float mn = cMin, mx = cMin + cSize;
    // Content smaller than the view is treated as if padded to the view's size around its pivot.
    // With a view of 0 to 100, content 60 wide at 10 and pivot 0.5, the padded span is -10 to 90,
    // so the correction is 10 and the content rests centred at 20.
    if (cSize < vSize) {
      const float diff = vSize - cSize;
      mn -= diff * p;
      mx += diff * (1 - p);
    }
    if (mn > vMin) return vMin - mn;
    if (mx < vMin + vSize) return vMin + vSize - mx;
    return 0.0f;
  };
  if (horizontal_) offset.x = axis(b.content.x + delta.x, b.content.w, b.view.x, b.view.w, pivot.x);
  if (vertical_) offset.y = axis(b.content.y + delta.y, b.content.h, b.view.y, b.view.h, pivot.y);
  return offset;
}

Vec2 ScrollRect::ContentPosition() const {
  const Node* c = content_.Get();
  return c ? c->GetAnchoredPosition() : Vec2{};
}

void ScrollRect::MoveContent(Vec2 anchored) {
  Node* c = content_.Get();
  if (!c) return;
  Vec2 current = c->GetAnchoredPosition();
  if (!horizontal_) anchored.x = current.x;
  if (!vertical_) anchored.y = current.y;
  c->SetAnchoredPosition(anchored);
}

Vec2 ScrollRect::PointerInView(Vec2 world) const { return GetViewport()->WorldToLocal(world); }

Vec2 ScrollRect::GetNormalizedPosition() const {
  Bounds b;
  if (!GetBounds(b)) return {0, 0};
  auto axis = [](float cMin, float cSize, float vMin, float vSize) {
    // Content that fits has no scroll range to divide by, so the result is just 0 or 1, depending
    // on which side of the view's edge it starts.
    if (cSize <= vSize + 0.001f) return vMin > cMin ? 1.0f : 0.0f;
    // Content 300 wide at -50 in a view of 100 at 0 gives 50 / 200 = 0.25. SetNormalizedPosition
    // inverts this formula.
    return (vMin - cMin) / (cSize - vSize);
  };
  return {axis(b.content.x, b.content.w, b.view.x, b.view.w),
          axis(b.content.y, b.content.h, b.view.y, b.view.h)};
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
  Bounds b;
  if (!GetBounds(b)) return;
  Vec2 delta{0, 0};
  if (horizontal_) delta.x = (b.view.x - p.x * (b.content.w - b.view.w)) - b.content.x;
  if (vertical_) delta.y = (b.view.y - p.y * (b.content.h - b.view.h)) - b.content.y;
  MoveContent(ContentPosition() + delta);
  // Leftover velocity would carry the content away from the position just set.
  velocity_ = {0, 0};
}

void ScrollRect::SetHorizontalNormalizedPosition(float x) {
  SetNormalizedPosition({x, GetNormalizedPosition().y});
}

void ScrollRect::SetVerticalNormalizedPosition(float y) {
  SetNormalizedPosition({GetNormalizedPosition().x, y});
}

// --- paging
// ---------------------------------------------------------------------------------------------------

float ScrollRect::PageWidth() const { return GetViewport()->GetRect().w; }

int ScrollRect::GetPageCount() const {
  Bounds b;
  if (!GetBounds(b) || b.view.w <= 0) return 1;
  return std::max(1, static_cast<int>(std::lround(b.content.w / b.view.w)));
}

void ScrollRect::SelectPage(int page) {
  // Selecting the current page again notifies nobody. The field is set before the callbacks run,
  // so they see the new page.
  if (page == page_) return;
  page_ = page;
  onPage_.Invoke("page selection of " + Describe(), page);
  Stage::Guard("page subscriber of " + Describe(), [&] { pageStream_.OnNext(page); });
}

void ScrollRect::GoToPage(int index, bool animate) {
  const int count = GetPageCount();
  index = std::clamp(index, 0, count - 1);
  Bounds b;
  if (GetBounds(b)) {
    const float n = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0;
    const float targetMin = b.view.x - n * (b.content.w - b.view.w);
    // The target is an anchored position, so the distance measured in view space is added to the
    // current one. For page 1 of 3 in a view 1000 wide at 0, n is 0.5 and the content's left edge
    // goes to -1000.
    snapTarget_ = ContentPosition().x + (targetMin - b.content.x);
    velocity_ = {0, 0};
    if (animate) {
      // LateUpdate does the moving, and it follows snapTarget_ only while paging_ is on.
      snapping_ = true;
    } else {
      snapping_ = false;
      MoveContent({snapTarget_, ContentPosition().y});
    }
  }
  // The page is announced at once, not when the animation arrives.
  SelectPage(index);
}

// --- drags
// ----------------------------------------------------------------------------------------------------

template <class I, class F>
void ScrollRect::ForwardToAncestors(const char* what, F fn) {
  const std::function<void(I&)> call = fn;
  // The walk starts at the parent, so this view does not call itself, and it goes on to the root
  // without stopping at the first handler.
  for (Node* n = GetNode().GetParent(); n; n = n->GetParent()) ExecuteOn<I>(*n, what, call);
}

void ScrollRect::OnInitializePotentialDrag(PointerEvent& e) {
  if (routeEnabled_) {
    ForwardToAncestors<IInitializePotentialDragHandler>(
        "OnInitializePotentialDrag",
        [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
  }
  // A press stops running inertia even if no drag follows.
  velocity_ = {0, 0};
}

void ScrollRect::OnBeginDrag(PointerEvent& e) {
  if (routeEnabled_) {
    const Vec2 d = e.position - e.pressPosition;
    // A drag goes to the ancestors when its larger part lies along an axis this view doesn't
    // scroll: (5, 40) on a horizontal view is passed on. Equal parts stay here.
    if ((!horizontal_ && std::fabs(d.x) > std::fabs(d.y)) ||
        (!vertical_ && std::fabs(d.y) > std::fabs(d.x))) {
      routeToParent_ = true;
      ForwardToAncestors<IBeginDragHandler>("OnBeginDrag", [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      return;
    }
  }
  routeToParent_ = false;
  HandleBeginDrag(e);
}

void ScrollRect::OnDrag(PointerEvent& e) {
  if (routeToParent_) {
    ForwardToAncestors<IDragHandler>("OnDrag", [&](IDragHandler& h) { h.OnDrag(e); });
    return;
  }
  HandleDrag(e);
}

void ScrollRect::OnEndDrag(PointerEvent& e) {
  if (routeToParent_) {
    ForwardToAncestors<IEndDragHandler>("OnEndDrag", [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  } else {
    HandleEndDrag(e);
  }
  routeToParent_ = false;
}

void ScrollRect::HandleBeginDrag(PointerEvent& e) {
  if (!content_.Get()) return;
  dragging_ = true;
  snapping_ = false;
  pointerStart_ = PointerInView(e.pressPosition);  // the content follows the finger from where it went down
  contentStart_ = ContentPosition();
  // Starting from the current position keeps movement made before the drag out of the first
  // velocity sample.
  previousPosition_ = contentStart_;
  velocity_ = {0, 0};
  dragStartPage_ = page_;
}

void ScrollRect::HandleDrag(PointerEvent& e) {
  if (!dragging_) return;
  Bounds b;
  if (!GetBounds(b)) return;
  const Vec2 local = PointerInView(e.position);
  if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;
  // The position is worked out from the drag's start rather than added up per event, so
  // rubber-band damping doesn't accumulate.
  Vec2 position = contentStart_ + (local - pointerStart_);
  if (!horizontal_) position.x = contentStart_.x;
  if (!vertical_) position.y = contentStart_.y;
  const Vec2 offset = Offset(b, position - ContentPosition());
  position = position + offset;
  if (movement_ == Movement::Elastic) {
    // The offset has put the content on the edge, and this gives back a damped part of the
    // overshoot: in a view 1000 wide, 100 too far right leaves it about 52 past the edge.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, b.view.w);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, b.view.h);
  }
  MoveContent(position);
}

void ScrollRect::HandleEndDrag(PointerEvent& e) {
  if (!dragging_) return;
  dragging_ = false;
  if (!paging_) return;
  const float width = PageWidth();
  const float moved = e.position.x - e.pressPosition.x;
  // Counting from the page at the drag's start limits a swipe to one page. A shorter drag keeps
  // that page and snaps back, and GoToPage clamps steps past either end.
  int target = dragStartPage_;
  if (width > 0 && moved < -width * pageThreshold_) {
    target = dragStartPage_ + 1;
  } else if (width > 0 && moved > width * pageThreshold_) {
    target = dragStartPage_ - 1;
  }
  GoToPage(target, true);
}

void ScrollRect::OnScroll(PointerEvent&, Vec2 delta) {
  Bounds b;
  if (!GetBounds(b)) return;
  Vec2 position = ContentPosition();
  if (vertical_) {
    position.y -= delta.y * sensitivity_;
  } else {
    // A view that doesn't scroll vertically uses the ordinary wheel for sideways movement.
    position.x += delta.y * sensitivity_;
  }
  position.x += delta.x * sensitivity_ * (horizontal_ ? 1.0f : 0.0f);
  // The full correction is applied, so the wheel stops at the edge even in elastic mode.
  position = position + Offset(b, position - ContentPosition());
  MoveContent(position);
}

void ScrollRect::LateUpdate(double dtSeconds) {
  if (!content_.Get()) return;
  const float dt = static_cast<float>(dtSeconds);
  Bounds b;
  if (!GetBounds(b)) return;
  if (paging_ && snapping_ && !dragging_) {
    Vec2 position = ContentPosition();
    const float diff = snapTarget_ - position.x;
    if (std::fabs(diff) < 0.5f || dt <= 0) {
      position.x = dt <= 0 ? position.x : snapTarget_;
      if (dt > 0) snapping_ = false;
    } else {
      // Each frame covers a share of the remaining distance: at 1/60 s that is about 23 percent,
      // so 300 left moves by 70. The cap keeps a long frame from overshooting.
      position.x += diff * std::min(1.0f, dt * 14);
    }
    MoveContent(position);
  } else if (!dragging_ && dt > 0) {
    const Vec2 offset = Offset(b, {0, 0});
    if (offset.x != 0 || offset.y != 0 || velocity_.x != 0 || velocity_.y != 0) {
      Vec2 position = ContentPosition();
      for (int axis = 0; axis < 2; ++axis) {
        float& p = axis == 0 ? position.x : position.y;
        float& v = axis == 0 ? velocity_.x : velocity_.y;
        const float o = axis == 0 ? offset.x : offset.y;
        // An axis out of range springs back before inertia is considered, while the other axis may
        // still glide.
        if (movement_ == Movement::Elastic && o != 0) {
          p = SmoothDamp(p, p + o, v, elasticity_, dt);
          if (std::fabs(v) < 1) v = 0;
        } else if (inertia_) {
          // deceleration_ is the share of speed kept per second, so the slowdown doesn't depend on
          // frame rate: with 0.25, a speed of 1000 falls to 500 in half a second.
          v *= std::pow(deceleration_, dt);
          if (std::fabs(v) < 1) v = 0;
          p += v * dt;
        } else {
          v = 0;
        }
      }
      if (movement_ == Movement::Clamped) position = position + Offset(b, position - ContentPosition());
      MoveContent(position);
    }
  }
  if (dragging_ && inertia_ && dt > 0) {
    const Vec2 now = ContentPosition();
    const Vec2 fresh = (now - previousPosition_) * (1 / dt);
    // The speed is smoothed so that one jerky frame doesn't decide the glide after release: a 0.02
    // s frame moves it 20 percent of the way to the fresh value.
    velocity_ = velocity_ + (fresh - velocity_) * std::min(1.0f, dt * 10);
  }
  previousPosition_ = ContentPosition();
  const Vec2 value = GetNormalizedPosition();
  if (!(value == lastValue_)) {
    // The value is stored before the callback, so listeners are called again only after a further
    // change.
    lastValue_ = value;
    onValueChanged_.Invoke("scroll of " + Describe(), value);
  }
}

}  // namespace ui
