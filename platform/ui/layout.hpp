// Layout groups: a row, a column and a grid that place their children, layout elements that
// give a child its own minimum, preferred and flexible sizes, and a fitter that sizes a node to
// its content (scroll view contents). RunLayout places everything once per frame, before
// drawing and hit testing.
//
// A group that controls its children's size along an axis gives each child
// max(minimum, preferred), plus a share of the space left for children with a flexible size
// (every child counts as flexible when the group forces expansion); otherwise each child keeps
// its own size. Children are anchored to the group's top-left corner while placed.
#pragma once

#include "platform/ui/node.hpp"

namespace ui {

class Stage;

// Sizes a child asks of its layout group (negative: not set).
class LayoutElement : public Component {
 public:
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  // Leaves the node out of its parent's layout.
  bool ignoreLayout = false;
  void SetMinHeight(float h);
  void SetPreferredHeight(float h);
};

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

enum class Alignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class LayoutGroup : public Component {
 public:
  Padding padding;
  float spacing = 0;
  Alignment childAlignment = Alignment::UpperLeft;
  bool controlChildWidth = false, controlChildHeight = false;
  bool forceExpandWidth = false, forceExpandHeight = false;
  // Sizes of the group's content along an axis (0 = x, 1 = y), padding included.
  virtual float MinSize(int axis) const = 0;
  virtual float PreferredSize(int axis) const = 0;
  // Places the children inside the node's rectangle.
  virtual void Apply() = 0;

 protected:
  std::vector<Node*> LayoutChildren() const;
};

// Children in a row, left to right.
class HorizontalLayoutGroup : public LayoutGroup {
 public:
  float MinSize(int axis) const override;
  float PreferredSize(int axis) const override;
  void Apply() override;
};

// Children in a column, top to bottom.
class VerticalLayoutGroup : public LayoutGroup {
 public:
  float MinSize(int axis) const override;
  float PreferredSize(int axis) const override;
  void Apply() override;
};

// Children in cells of one size, row by row from the top-left corner; a fixed number of
// columns, or as many as fit the width when columns is 0.
class GridLayoutGroup : public LayoutGroup {
 public:
  Vec2 cellSize{100, 100};
  Vec2 cellSpacing{0, 0};
  int columns = 0;
  float MinSize(int axis) const override { return PreferredSize(axis); }
  float PreferredSize(int axis) const override;
  void Apply() override;

 private:
  int Columns(float width) const;
};

// Sets the node's size to its content's preferred size on the chosen axes.
class ContentSizeFitter : public Component {
 public:
  bool fitWidth = false;
  bool fitHeight = true;
};

// Layout sizes of any node along an axis (0 = x, 1 = y): from its layout element, else from its
// layout group, else from its graphic (texts, sprites), else 0 (preferred: its own size when it
// has no layout source at all).
float LayoutMin(const Node& node, int axis);
float LayoutPreferred(const Node& node, int axis);
float LayoutFlexible(const Node& node, int axis);

// Runs the fitters (deepest first) and then the groups (outermost first) of both trees.
void RunLayout(Stage& stage);

}  // namespace ui
