// Rows, columns, grids, layout elements and content fitters.
#include "platform/ui/layout.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/graphic.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"

namespace ui {
namespace {

float Get(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

// A disabled element counts as absent, so its sizes and its ignoreLayout flag both stop applying.
const LayoutElement* ElementOf(const Node& n) {
  auto* e = n.GetComponent<LayoutElement>();
  return e && e->IsEnabled() ? e : nullptr;
}

const LayoutGroup* GroupOf(const Node& n) {
  auto* g = n.GetComponent<LayoutGroup>();
  return g && g->IsEnabled() ? g : nullptr;
}

// Horizontal factor (0 left, 0.5 centre, 1 right) and vertical factor (0 top, 0.5 middle, 1 bottom).
float AlignX(Alignment a) {
  switch (a) {
    case Alignment::UpperCenter:
    case Alignment::MiddleCenter:
    case Alignment::LowerCenter:
      return 0.5f;
    case Alignment::UpperRight:
    case Alignment::MiddleRight:
    case Alignment::LowerRight:
      return 1;
    default:
      return 0;
  }
}

float AlignY(Alignment a) {
  switch (a) {
    case Alignment::MiddleLeft:
    case Alignment::MiddleCenter:
    case Alignment::MiddleRight:
      return 0.5f;
    case Alignment::LowerLeft:
    case Alignment::LowerCenter:
    case Alignment::LowerRight:
      return 1;
    default:
      return 0;
  }
}

// Puts a child at (x, y) from the group's top-left corner (y downwards) with the given size.
void Place(Node& child, float x, float y, float w, float h) {
  // Both anchors sit on the parent's top-left point, so the size delta is the size itself and a
  // later resize of the parent does not stretch the child.
  child.SetAnchors({0, 1}, {0, 1});
  child.SetSizeDelta({w, h});
  const Vec2 pivot = child.GetPivot();
  // The anchored position is that of the pivot, with y upwards, hence the minus sign. A 100 x 40
  // child at (10, 20) with a centred pivot goes to (60, -40).
  child.SetAnchoredPosition({x + w * pivot.x, -(y + h * (1 - pivot.y))});
}

// One child's size along an axis when the group controls it (before flexible space).
float ControlledSize(const Node& child, int axis) {
  return std::max(LayoutMin(child, axis), LayoutPreferred(child, axis));
}

// A stack of children along `main` (0 row, 1 column).
float StackSize(const LayoutGroup& g, const std::vector<Node*>& children, int axis, int main, bool control,
                bool preferred) {
  const float pad = axis == 0 ? g.padding.left + g.padding.right : g.padding.top + g.padding.bottom;
  float total = 0;
  for (const Node* c : children) {
    // Without control the current size serves as both minimum and preferred size, because the
    // group will not change it.
    const float s =
        control ? (preferred ? ControlledSize(*c, axis) : LayoutMin(*c, axis)) : Get(c->GetSize(), axis);
    // Sizes add up along the stack's own axis; across it the largest child decides.
    total = axis == main ? total + s : std::max(total, s);
  }
  // The count is checked first because size() - 1 is unsigned and would wrap for an empty list.
  if (axis == main && children.size() > 1) total += g.spacing * static_cast<float>(children.size() - 1);
  return total + pad;
}

// Works in two passes: first it settles every child's main size, since spare space can only be
// shared once the total is known, then it places the children one after another. The cross size is
// settled per child in the second pass.
void ApplyStack(LayoutGroup& g, int main) {
  const std::vector<Node*> children = [&] {
    std::vector<Node*> out;
    const Node& n = g.GetNode();
    for (std::size_t i = 0; i < n.GetChildCount(); ++i) {
      Node& c = n.GetChild(i);
      // Must pick the same children as LayoutGroup::LayoutChildren, or the group's measured size
      // would not match what is placed here.
      if (!c.IsActiveSelf() || c.IsDestroyPending()) continue;
      if (const LayoutElement* e = ElementOf(c); e && e->ignoreLayout) continue;
      out.push_back(&c);
    }
    return out;
  }();
  if (children.empty()) return;
  const Rect rect = g.GetNode().GetRect();
  const float innerW = rect.w - g.padding.left - g.padding.right;
  const float innerH = rect.h - g.padding.top - g.padding.bottom;
  const int cross = 1 - main;
  const bool controlMain = main == 0 ? g.controlChildWidth : g.controlChildHeight;
  const bool controlCross = cross == 0 ? g.controlChildWidth : g.controlChildHeight;
  const bool expandMain = main == 0 ? g.forceExpandWidth : g.forceExpandHeight;
  const bool expandCross = cross == 0 ? g.forceExpandWidth : g.forceExpandHeight;
  const float innerMain = main == 0 ? innerW : innerH;
  const float innerCross = cross == 0 ? innerW : innerH;

  std::vector<float> sizes;
  std::vector<float> weights;
  float total = 0;
  for (Node* c : children) {
    const float s = controlMain ? ControlledSize(*c, main) : Get(c->GetSize(), main);
    float w = LayoutFlexible(*c, main);
    // Forced expansion gives each child a weight of at least 1, so children without a flexible
    // size share too, while larger weights keep their advantage.
    if (expandMain) w = std::max(w, 1.0f);
    sizes.push_back(s);
    weights.push_back(w);
    total += s;
  }
  total += g.spacing * static_cast<float>(children.size() - 1);
  // Children only grow here; when they need more than the inner size they keep their sizes and run
  // past the end. Uncontrolled children are never resized along this axis.
  if (controlMain && total < innerMain) {
    float sum = 0;
    for (float w : weights) sum += w;
    if (sum > 0) {
      const float extra = innerMain - total;
      // Example: an inner size of 300, children of 50 and 100 and spacing 10 leave 140 extra.
      // Weights 1 and 3 share it as 35 and 105, giving 85 and 205, which fill 300 with the
      // spacing.
      for (std::size_t i = 0; i < sizes.size(); ++i) sizes[i] += extra * weights[i] / sum;
      total = innerMain;
    }
  }
  const float alignMain = main == 0 ? AlignX(g.childAlignment) : AlignY(g.childAlignment);
  const float alignCross = cross == 0 ? AlignX(g.childAlignment) : AlignY(g.childAlignment);
  // Alignment matters only when space is left over. The clamp keeps an overfull stack starting at
  // the padding edge instead of before it.
  float pos = std::max(0.0f, innerMain - total) * alignMain;
  for (std::size_t i = 0; i < children.size(); ++i) {
    Node& c = *children[i];
    float crossSize = Get(c.GetSize(), cross);
    if (controlCross) {
      float flex = LayoutFlexible(c, cross);
      if (expandCross) flex = std::max(flex, 1.0f);
      const float mn = LayoutMin(c, cross);
      // A flexible child fills the inner size; others take their preferred size, capped to fit.
      // The minimum is applied last, so it wins over the cap.
      crossSize = std::max(mn, flex > 0 ? innerCross : std::min(innerCross, LayoutPreferred(c, cross)));
    }
    const float crossPos = (innerCross - crossSize) * alignCross;
    if (main == 0) {
      Place(c, g.padding.left + pos, g.padding.top + crossPos, sizes[i], crossSize);
    } else {
      Place(c, g.padding.left + crossPos, g.padding.top + pos, crossSize, sizes[i]);
    }
    pos += sizes[i] + g.spacing;
  }
}

void Collect(Node& n, std::vector<Node*>& out) {
  // An inactive node ends the descent, so its whole subtree is left out of the layout.
  if (!n.IsActiveSelf() || n.IsDestroyPending()) return;
  // Parents go in before their children; RunLayout relies on this order in both directions.
  out.push_back(&n);
  for (std::size_t i = 0; i < n.GetChildCount(); ++i) Collect(n.GetChild(i), out);
}

void Fit(Node& n) {
  auto* f = n.GetComponent<ContentSizeFitter>();
  if (!f || !f->IsEnabled()) return;
  Vec2 size = n.GetSize();
  // An axis that is not fitted keeps its current size. The height is measured from the node's
  // present width, not from the width just computed here.
  if (f->fitWidth) size.x = LayoutPreferred(n, 0);
  if (f->fitHeight) size.y = LayoutPreferred(n, 1);
  n.SetSize(size);
}

}  // namespace

void LayoutElement::SetMinHeight(float h) {
  minHeight = h;
  // Reported as a transform change, not just a visual one, because the height feeds into node
  // sizes.
  if (IsAttached()) GetStage().MarkTransformChanged();
}

void LayoutElement::SetPreferredHeight(float h) {
  preferredHeight = h;
  if (IsAttached()) GetStage().MarkTransformChanged();
}

std::vector<Node*> LayoutGroup::LayoutChildren() const {
  std::vector<Node*> out;
  const Node& n = GetNode();
  for (std::size_t i = 0; i < n.GetChildCount(); ++i) {
    Node& c = n.GetChild(i);
    if (!c.IsActiveSelf() || c.IsDestroyPending()) continue;
    if (const LayoutElement* e = ElementOf(c); e && e->ignoreLayout) continue;
    out.push_back(&c);
  }
  return out;
}

float LayoutMin(const Node& node, int axis) {
  if (const LayoutElement* e = ElementOf(node)) {
    const float v = axis == 0 ? e->minWidth : e->minHeight;
    // A negative value means unset; zero is a real minimum and hides the one computed by a group
    // on the same node.
    if (v >= 0) return v;
  }
  if (const LayoutGroup* g = GroupOf(node)) return g->MinSize(axis);
  return 0;
}

// The first source with an answer wins: the element's value, then the group, then an enabled
// graphic, and last the current size. The minimum is a floor under all of them.
float LayoutPreferred(const Node& node, int axis) {
  float v = -1;
  if (const LayoutElement* e = ElementOf(node)) v = axis == 0 ? e->preferredWidth : e->preferredHeight;
  if (v < 0) {
    if (const LayoutGroup* g = GroupOf(node)) {
      v = g->PreferredSize(axis);
    } else if (const Graphic* gr = node.GetGraphic(); gr && gr->IsEnabled()) {
      // A text's height depends on how it wraps, so it is asked for at the node's current width.
      // Its width comes from GetPreferredSize below.
      if (const auto* t = dynamic_cast<const Text*>(gr); t && axis == 1) {
        v = t->GetPreferredHeight(node.GetSize().x);
      } else if (auto p = gr->GetPreferredSize()) {
        v = Get(*p, axis);
      }
    }
  }
  if (v < 0) v = Get(node.GetSize(), axis);
  return std::max(v, LayoutMin(node, axis));
}

float LayoutFlexible(const Node& node, int axis) {
  if (const LayoutElement* e = ElementOf(node)) {
    const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
    if (v >= 0) return v;
  }
  return 0;
}

float HorizontalLayoutGroup::MinSize(int axis) const {
  return StackSize(*this, LayoutChildren(), axis, 0, axis == 0 ? controlChildWidth : controlChildHeight,
                   false);
}
float HorizontalLayoutGroup::PreferredSize(int axis) const {
  return StackSize(*this, LayoutChildren(), axis, 0, axis == 0 ? controlChildWidth : controlChildHeight,
                   true);
}
void HorizontalLayoutGroup::Apply() { ApplyStack(*this, 0); }

float VerticalLayoutGroup::MinSize(int axis) const {
  return StackSize(*this, LayoutChildren(), axis, 1, axis == 0 ? controlChildWidth : controlChildHeight,
                   false);
}
float VerticalLayoutGroup::PreferredSize(int axis) const {
  return StackSize(*this, LayoutChildren(), axis, 1, axis == 0 ? controlChildWidth : controlChildHeight,
                   true);
}
void VerticalLayoutGroup::Apply() { ApplyStack(*this, 1); }

int GridLayoutGroup::Columns(float width) const {
  if (columns > 0) return columns;
  const float inner = width - padding.left - padding.right;
  // One spacing is added because the last column has none after it. With an inner width of 320,
  // cells of 100 and spacing 10, 330 / 110 gives 3 columns. At least one column is kept, so rows
  // can be divided by it.
  return std::max(1, static_cast<int>(std::floor((inner + cellSpacing.x) / (cellSize.x + cellSpacing.x))));
}

float GridLayoutGroup::PreferredSize(int axis) const {
  const auto children = LayoutChildren();
  const int n = static_cast<int>(children.size());
  const int cols = Columns(GetNode().GetSize().x);
  if (axis == 0) {
    // An empty grid still asks for the width of one cell, although its height below has no rows.
    const int used = std::max(1, std::min(cols, std::max(n, 1)));
    return padding.left + padding.right + used * cellSize.x + (used - 1) * cellSpacing.x;
  }
  // Rounds up in whole numbers: 7 children in 3 columns give 9 / 3 = 3 rows.
  const int rows = n == 0 ? 0 : (n + cols - 1) / cols;
  return padding.top + padding.bottom + rows * cellSize.y + std::max(0, rows - 1) * cellSpacing.y;
}

void GridLayoutGroup::Apply() {
  const auto children = LayoutChildren();
  if (children.empty()) return;
  const Rect rect = GetNode().GetRect();
  const int cols = Columns(rect.w);
  const int n = static_cast<int>(children.size());
  const int usedCols = std::min(cols, n);
  const int rows = (n + cols - 1) / cols;
  const float gridW = usedCols * cellSize.x + (usedCols - 1) * cellSpacing.x;
  const float gridH = rows * cellSize.y + (rows - 1) * cellSpacing.y;
  const float innerW = rect.w - padding.left - padding.right, innerH = rect.h - padding.top - padding.bottom;
  // The block of cells is aligned as a whole, so a short last row still starts at the left column.
  // A grid larger than the inner space starts at the padding.
  const float x0 = padding.left + std::max(0.0f, innerW - gridW) * AlignX(childAlignment);
  const float y0 = padding.top + std::max(0.0f, innerH - gridH) * AlignY(childAlignment);
  for (int i = 0; i < n; ++i) {
    // Cells fill row by row, from the left and from the top.
    const int r = i / cols, c = i % cols;
    Place(*children[static_cast<std::size_t>(i)], x0 + c * (cellSize.x + cellSpacing.x),
          y0 + r * (cellSize.y + cellSpacing.y), cellSize.x, cellSize.y);
  }
}

void RunLayout(Stage& stage) {
  std::vector<Node*> nodes;
  Collect(stage.GetScreenRoot(), nodes);
  Collect(stage.GetPersistentRoot(), nodes);
  // Walking backwards fits children before parents, so a fitted parent measures sizes that are
  // already up to date.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) Fit(**it);
  // Groups run from the top down, because each one sets the rectangles within which the groups
  // below it arrange their own children.
  for (Node* n : nodes) {
    if (auto* g = n->GetComponent<LayoutGroup>(); g && g->IsEnabled()) {
      // Caught per group, so that one failing layout is reported and the remaining groups still
      // run.
      try {
        g->Apply();
      } catch (...) {
        Stage::ReportError("layout of " + g->Describe(), std::current_exception());
      }
    }
  }
  // Fitted again because the groups may have changed widths, and with them the heights of wrapped
  // texts.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) Fit(**it);
}

}  // namespace ui
