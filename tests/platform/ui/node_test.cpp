// Scene nodes: rectangles and anchors, transforms and turned cards, tree operations, references
// and copies of templates.
#include "platform/ui/node.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"
#include "tests/platform/ui/ui_test_support.hpp"

namespace ui {
namespace {

using testing::UiTest;

// Most cases build nodes under a stage's screen root, change them through their setters and read
// the result back in world space, so parent and child arithmetic is tested together. This helper
// compares such positions per component with a small tolerance, because they pass through float
// transforms. The tree, copy and reference cases check identity instead, comparing addresses to
// tell a node from its copy. Misuse is expected to throw std::logic_error, and destruction takes
// effect only once a frame has run.
void ExpectNear(Vec3 a, Vec3 b, float eps = 0.01f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(NodeRect, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
  Stage stage({1000, 2000});
  Node& panel = stage.GetScreenRoot().AddChild("Panel");
  // The panel covers x 300 to 700 and y 900 to 1100, and the world positions in the table are
  // worked out from these edges.
  panel.Place({0, 0}, {400, 200});  // centred in the canvas
  ExpectNear(panel.GetPosition(), {500, 1000, 0});

  struct Case {
    Vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Vec2 size;
    Vec3 world;
  };
  // Size is the anchor span times the parent's size plus the size delta, and the world position is
  // that of the pivot. In the second case the anchor corner is (300, 1100), so the offset (10,
  // -20) gives (310, 1080). In the last one (700, 900) plus (-5, 5) gives (695, 905).
  const Case cases[] = {
      // Stretched over the parent: size is the parent's, pivot at the parent's centre.
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {400, 200}, {500, 1000, 0}},
      // Anchored to the top-left corner, pivot top-left, 10 right and 20 down.
      {{0, 1}, {0, 1}, {0, 1}, {10, -20}, {50, 30}, {50, 30}, {310, 1080, 0}},
      // A left band: anchors (0,0)-(0,1), width from the size delta.
      {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {80, 0}, {80, 200}, {300, 1000, 0}},
      // Bottom-right corner with insets.
      {{1, 0}, {1, 0}, {1, 0}, {-5, 5}, {20, 20}, {20, 20}, {695, 905, 0}},
  };
  for (const Case& c : cases) {
    Node& child = panel.AddChild("Child");
    child.SetAnchors(c.anchorMin, c.anchorMax);
    child.SetPivot(c.pivot);
    child.SetAnchoredPosition(c.anchored);
    child.SetSizeDelta(c.sizeDelta);
    EXPECT_EQ(child.GetSize(), c.size);
    ExpectNear(child.GetPosition(), c.world);
  }
}

TEST(NodeRect, SettingWorldAndLocalPositionsRoundTripsThroughAScaledRotatedParent) {
  Stage stage;
  Node& parent = stage.GetScreenRoot().AddChild("Parent");
  // Scale and rotation are combined so that a conversion that skips either one fails: one local
  // unit along x becomes two world units along y.
  parent.SetLocalScale({2, 2, 1});
  parent.SetLocalEulerAngles({0, 0, 90});
  Node& child = parent.AddChild("Child");
  child.SetPosition({100, 300, 0});
  ExpectNear(child.GetPosition(), {100, 300, 0});
  const Vec3 local = child.GetLocalPosition();
  // Writing back the local position just read must change nothing, which shows that getter and
  // setter use the same origin.
  child.SetLocalPosition(local);
  ExpectNear(child.GetPosition(), {100, 300, 0});
}

TEST(NodeTransform, ACardTurnedHalfWayAboutTheVerticalAxisShowsItsBackAndNarrowsThroughTheEdge) {
  Stage stage;
  Node& card = stage.GetScreenRoot().AddChild("Card");
  card.Place({0, 0}, {200, 300});
  struct Case {
    float degrees;
    float width;
    bool back;
  };
  // The width is 200 x |cos(angle)|, for example 100 at both 60 and 120 degrees, so width alone
  // cannot tell front from back. The height stays 300 because the projection has no perspective.
  const Case cases[] = {{0, 200, false},  {60, 100, false}, {90, 0, false},
                        {120, 100, true}, {180, 200, true}, {360, 200, false}};
  for (const Case& c : cases) {
    card.SetLocalEulerAngles({0, c.degrees, 0});
    EXPECT_NEAR(card.GetWorldBounds().w, c.width, 0.5f) << c.degrees;
    EXPECT_NEAR(card.GetWorldBounds().h, 300, 0.5f) << c.degrees;
    // Edge on, the card faces neither way and float rounding would decide the answer, so the side
    // is not checked at 90 degrees.
    if (c.degrees != 90) {
      EXPECT_EQ(card.IsShowingBack(), c.back) << c.degrees;
    }
  }
  // Turned about z the card stays face up.
  card.SetLocalEulerAngles({0, 0, 180});
  EXPECT_FALSE(card.IsShowingBack());
  // A face-down card tilted in the screen plane still shows its back (a scattered deck).
  card.SetLocalEulerAngles({0, 180, 35});
  EXPECT_TRUE(card.IsShowingBack());
}

TEST(NodeTree, SiblingOrderPathsAndLookupByPath) {
  Stage stage;
  Node& list = stage.GetScreenRoot().AddChild("List");
  Node& a = list.AddChild("Cell");
  Node& b = list.AddChild("Cell");
  Node& c = list.AddChild("Other");
  EXPECT_EQ(b.GetSiblingIndex(), 1);
  c.SetAsFirstSibling();
  EXPECT_EQ(&list.GetChild(0), &c);
  EXPECT_EQ(&list.GetChild(1), &a);
  EXPECT_EQ(stage.GetScreenRoot().Find("List/Cell"), &a);
  // The index counts only siblings of the same name, from zero. The order is now Other, Cell,
  // Cell, so b is child 2 but Cell[1].
  EXPECT_EQ(stage.GetScreenRoot().Find("List/Cell[1]"), &b);
  EXPECT_EQ(stage.GetScreenRoot().Find("List/Cell[2]"), nullptr);
  // A path carries no index, so it need not be unique: looking up List/Cell finds a, not b.
  EXPECT_EQ(b.GetPath(), "Screen/List/Cell");
}

TEST(NodeTree, MovingANodeIntoItsOwnSubtreeFailsNamingBothNodes) {
  Stage stage;
  Node& hand = stage.GetScreenRoot().AddChild("Hand");
  Node& card = hand.AddChild("Card");
  try {
    // Hand would become its own ancestor, so the move has to be refused. The message must quote
    // the moved node's name and give the full path of the intended parent.
    hand.SetParent(card);
    FAIL() << "expected a logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("'Hand'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Screen/Hand/Card"), std::string::npos) << e.what();
  }
}

TEST(NodeTree, ReparentingKeepsTheWorldPositionUnlessAskedNotTo) {
  Stage stage;
  Node& left = stage.GetScreenRoot().AddChild("Left");
  left.Place({-200, 0}, {100, 100});
  Node& right = stage.GetScreenRoot().AddChild("Right");
  right.Place({200, 0}, {100, 100});
  Node& card = left.AddChild("Card");
  const Vec3 before = card.GetPosition();
  card.SetParent(right);
  ExpectNear(card.GetPosition(), before);
  card.SetParent(left, false);
  // Keeping the world position under Right turned the offset into -200 - 200 = -400. Passing false
  // carries that offset over unchanged, so this time the card moves in the world.
  EXPECT_EQ(card.GetAnchoredPosition(), (Vec2{-400, 0}));  // kept as it was under Right
}

// A component that points at a part of its own template and at something outside it.
struct CardView : Component {
  Ref<Text> Label;
  Ref<Node> Outside;
  int number = 0;
};

TEST(NodeCopy, ACopyOfATemplateGetsItsOwnPartsAndKeepsOutsideReferences) {
  Stage stage;
  Node& deck = stage.GetScreenRoot().AddChild("Deck");
  Node& tmpl = deck.AddChild("CardTemplate");
  tmpl.SetActive(false);
  Node& label = tmpl.AddChild("Label");
  auto& text = label.AddComponent<Text>("7");
  auto& view = tmpl.AddComponent<CardView>();
  // Label lies inside the template's subtree and Outside does not; that difference decides which
  // reference the copy redirects.
  view.Label = text;
  view.Outside = deck;
  view.number = 7;

  Node& copy = stage.Instantiate(tmpl, deck);
  auto* copied = copy.GetComponent<CardView>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->number, 7);
  // The reference must lead to the Text in the copy, otherwise changing one card's label would
  // change the template's.
  EXPECT_EQ(copied->Label.Get(), copy.Find("Label")->GetComponent<Text>());
  EXPECT_NE(copied->Label.Get(), &text);
  EXPECT_EQ(copied->Outside.Get(), &deck);
  // The active flag is copied as well, so a copy of a hidden template stays hidden until it is
  // activated.
  EXPECT_FALSE(copy.IsActiveSelf());
  EXPECT_EQ(copied->Label->GetText(), "7");
}

TEST(NodeCopy, CopyingAComponentWithoutACopyConstructorFailsNamingIt) {
  struct Unique : Component {
    // Declaring any constructor, even a deleted one, suppresses the implicit default constructor,
    // which AddComponent needs here.
    Unique() = default;
    Unique(const Unique&) = delete;
  };
  Stage stage;
  Node& tmpl = stage.GetScreenRoot().AddChild("Template");
  tmpl.AddComponent<Unique>();
  try {
    stage.Instantiate(tmpl, stage.GetScreenRoot());
    FAIL() << "expected a logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Screen/Template"), std::string::npos) << e.what();
  }
  // The one remaining child is the template itself.
  EXPECT_EQ(stage.GetScreenRoot().GetChildCount(), 1u);  // no partial copy left
}

TEST(NodeRef, AReferenceReadsNullOnceItsTargetIsDestroyed) {
  Stage stage;
  Node& n = stage.GetScreenRoot().AddChild("Doomed");
  auto& img = n.AddComponent<Image>();
  Ref<Node> node = n;
  Ref<Image> image = img;
  n.Destroy();
  EXPECT_TRUE(node);  // deferred to the end of the frame
  stage.BeginFrame();
  stage.EndFrame();
  EXPECT_FALSE(node);
  EXPECT_FALSE(image);
  // Access through an emptied reference throws instead of dereferencing null.
  EXPECT_THROW(image->GetColor(), std::logic_error);
}

TEST(NodeComponents, ANodeHoldsAtMostOneGraphic) {
  Stage stage;
  Node& n = stage.GetScreenRoot().AddChild("Label");
  n.AddComponent<Text>("hi");
  EXPECT_THROW(n.AddComponent<Image>(), std::logic_error);
  // The rejected Image must not cost the node the Text it already had.
  EXPECT_NE(n.GetGraphic(), nullptr);
}

}  // namespace
}  // namespace ui
