// Scroll views: a content node moved inside a viewport by drags, with clamped or elastic
// edges and inertia; optionally paged horizontally (snapping to whole viewport widths and
// reporting the page selected); optionally handing drags across its scroll direction to the
// drag handlers of its ancestors (a vertical list inside a horizontally paged view).
#pragma once

#include "platform/rx/subject.hpp"
#include "platform/ui/events.hpp"
#include "platform/ui/widgets.hpp"

namespace ui {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class Movement { Unrestricted, Elastic, Clamped };

  ScrollRect() = default;
  ScrollRect(const ScrollRect& other);

  void SetContent(Node* content) { content_ = content; }
  Node* GetContent() const { return content_.Get(); }
  // The visible area (default: the scroll view's own node).
  void SetViewport(Node* viewport) { viewport_ = viewport; }
  Node* GetViewport() const;
  void SetHorizontal(bool on) { horizontal_ = on; }
  void SetVertical(bool on) { vertical_ = on; }
  bool IsHorizontal() const { return horizontal_; }
  bool IsVertical() const { return vertical_; }
  void SetMovement(Movement m) { movement_ = m; }
  void SetInertia(bool on) { inertia_ = on; }
  // Fraction of velocity kept per second (0.135 by default).
  void SetDecelerationRate(float r) { deceleration_ = r; }
  // Design units per wheel step.
  void SetScrollSensitivity(float s) { sensitivity_ = s; }

  // 0 at the left/bottom end of the content, 1 at the right/top end.
  Vec2 GetNormalizedPosition() const;
  void SetNormalizedPosition(Vec2 p);
  float GetHorizontalNormalizedPosition() const { return GetNormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);
  float GetVerticalNormalizedPosition() const { return GetNormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  Vec2 GetVelocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }
  bool IsDragging() const { return dragging_; }
  Listeners<Vec2>& OnValueChanged() { return onValueChanged_; }

  // --- paging (horizontal): pages are viewport widths of the content, from the left.
  void SetPaging(bool on) { paging_ = on; }
  bool IsPaging() const { return paging_; }
  int GetPageCount() const;
  // The page selected (the one snapped to, or being snapped to).
  int GetPage() const { return page_; }
  // Pages to index (clamped); animated over about a quarter of a second, or at once.
  void GoToPage(int index, bool animate = true);
  Listeners<int>& OnPageSelected() { return onPage_; }
  rx::Observable<int> OnPageSelectedAsObservable() const { return pageStream_.AsObservable(); }
  // Share of a page a drag must cover to move to the next page (0.15 by default).
  void SetPageDragThreshold(float share) { pageThreshold_ = share; }

  // --- drag routing to ancestors
  void SetRouteCrossDragsToParent(bool on) { routeEnabled_ = on; }
  // True while the current drag is being handed to the ancestors.
  bool IsRoutingToParent() const { return routeToParent_; }

  void OnInitializePotentialDrag(PointerEvent& e) override;
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnScroll(PointerEvent& e, Vec2 delta) override;

 protected:
  void LateUpdate(double dt) override;

 private:
  struct Bounds {
    Rect view;     // the viewport, in viewport space
    Rect content;  // the content, in viewport space
  };
  bool GetBounds(Bounds& out) const;
  Vec2 Offset(const Bounds& b, Vec2 delta) const;  // correction keeping the content over the view
  void MoveContent(Vec2 anchored);
  Vec2 ContentPosition() const;
  Vec2 PointerInView(Vec2 world) const;
  float PageWidth() const;
  void SelectPage(int page);
  void HandleBeginDrag(PointerEvent& e);
  void HandleDrag(PointerEvent& e);
  void HandleEndDrag(PointerEvent& e);
  template <class I, class F>
  void ForwardToAncestors(const char* what, F fn);

  Ref<Node> content_;
  Ref<Node> viewport_;
  bool horizontal_ = true;
  bool vertical_ = true;
  Movement movement_ = Movement::Elastic;
  bool inertia_ = true;
  float deceleration_ = 0.135f;
  float elasticity_ = 0.1f;
  float sensitivity_ = 40;

  bool paging_ = false;
  float pageThreshold_ = 0.15f;
  int page_ = 0;
  bool snapping_ = false;
  float snapTarget_ = 0;  // content anchored x to snap to
  int dragStartPage_ = 0;

  bool routeEnabled_ = false;
  bool routeToParent_ = false;

  bool dragging_ = false;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 velocity_{};
  Vec2 previousPosition_{};
  Vec2 lastValue_{-1, -1};
  Listeners<Vec2> onValueChanged_;
  Listeners<int> onPage_;
  rx::Subject<int> pageStream_;
};

}  // namespace ui
