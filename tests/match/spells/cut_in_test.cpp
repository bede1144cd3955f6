// The spell cut-in on a headless match screen: one full cut-in per cast in the caster's colour and
// direction, none for other actions, and queued ahead of the snapshot's other animations.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/widgets/orvane_color.hpp"
#include "tests/match/spells/spells_screen_test.hpp"

namespace spells_testing {
namespace {

using Orvane::Scripts::Common::OrvaneColor;

class CutInTest : public SpellsScreenTest {
 protected:
  CutInNs::Views::SpellCutInPanel& panel() { return *scene.CutIn->CutInPanel; }
  // A snapshot of the running game whose last block is `actor` casting `spell`.
  void Cast(const std::string& actor, const std::string& spell) {
    MatchState state;
    state.LastActor = actor;
    state.LastSpell = spell;
    manager().Push(MatchJson(state));
  }
  bool Near(const ui::Color& a, const ui::Color& b) {
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f;
  }
};

TEST_F(CutInTest, TwoCastsInARowQueueTwoFullCutInsInTheCastersColoursAndDirections) {
  scene.StartGame({});
  app().Frame(0);
  ASSERT_TRUE(orvane_testing::IsIdle());
  Cast("me", "ReplicateHigh");
  Cast("op", "Burn");
  const auto& queue = ::Common::CommandQueue::Instance();
  EXPECT_TRUE(queue.IsPlaying());
  EXPECT_EQ(queue.WaitingCount(), 1u);
  // The avatars were set once, at the match's start.
  EXPECT_EQ(panel().PlayerAvatarImage->ImageName, "1");
  EXPECT_EQ(panel().OpponentAvatarImage->ImageName, "2");

  // The player's: blue, left to right across the two points, with the spell's name.
  Run(0.1);
  EXPECT_TRUE(IsShown(panel()));
  EXPECT_TRUE(Near(panel().MainPanelImage->GetColor(), OrvaneColor::PlayerBlue));
  const float left = panel().LeftPoint->GetPosition().x, right = panel().RightPoint->GetPosition().x;
  EXPECT_LT(left, right);
  EXPECT_LT(panel().PlayerPanel->GetPosition().x, 0);  // still waiting off the left edge
  Run(0.9);  // 1.0
  EXPECT_TRUE(IsShown(*panel().PlayerCanvasGroup));
  EXPECT_FALSE(IsShown(*panel().OpponentCanvasGroup));
  EXPECT_EQ(panel().PlayerSpellNameText->GetText(), "Replicate High");
  const float at1 = panel().PlayerPanel->GetPosition().x;
  Run(0.5);  // 1.5
  const float at15 = panel().PlayerPanel->GetPosition().x;
  EXPECT_GT(at1, left);
  EXPECT_GT(at15, at1);
  EXPECT_LT(at15, right);
  Run(0.8);  // 2.3: strip gone and back at its start; the cut-in fading out
  EXPECT_FALSE(IsShown(*panel().PlayerCanvasGroup));
  EXPECT_LT(panel().PlayerPanel->GetPosition().x, 0);
  Run(0.2);  // 2.5: the second cut-in has begun
  EXPECT_TRUE(Near(panel().MainPanelImage->GetColor(), OrvaneColor::OpponentRed));
  // The opponent's: red, right to left.
  Run(0.9);  // 3.4
  EXPECT_EQ(panel().OpponentSpellNameText->GetText(), "Burn");
  EXPECT_TRUE(IsShown(*panel().OpponentCanvasGroup));
  const float at34 = panel().OpponentPanel->GetPosition().x;
  Run(0.5);  // 3.9
  const float at39 = panel().OpponentPanel->GetPosition().x;
  EXPECT_LT(at34, right);
  EXPECT_LT(at39, at34);
  EXPECT_GT(at39, left);
  const double rest = orvane_testing::RunUntilIdle(app());
  // Two full cut-ins of 2.4 s each: 4.8 s, of which 3.9 s ran above.
  EXPECT_NEAR(rest, 4.8 - 3.9, 0.05);
  EXPECT_FALSE(IsShown(panel()));
}

TEST_F(CutInTest, OtherActionsShowNoCutIn) {
  scene.StartGame({});
  app().Frame(0);
  for (const char* name : {"Draw", "Stay", "Level Up", "Surrender"}) {
    MatchState state;
    nlohmann::json match = MatchJson(state);
    match["Game"]["ActionLog"] = nlohmann::json::array(
        {{{"UserId", "op"}, {"Actions", {{{"Name", "Spell"}, {"SpellId", "Burn"}}, {{"Name", name}}}}}});
    manager().Push(match);
    app().Frame(0);
    EXPECT_TRUE(orvane_testing::IsIdle()) << name;
  }
}

TEST_F(CutInTest, TheCutInIsQueuedBeforeTheSnapshotsOtherAnimations) {
  scene.StartGame({});
  app().Frame(0);
  // Stand-ins for the spell effect and the hands, queued by later subscribers of the same
  // snapshot (synchronously and posted to the main loop, the two ways a controller may take it).
  std::vector<std::string> order;
  auto queueMarker = [&order](const std::string& name) {
    tween::Sequence s;
    s.AppendCallback([&order, name] { order.push_back(name); });
    ::Common::CommandQueue::Instance().Enqueue(s);
  };
  manager().LastActionEffectEntity().Subscribe([&](const auto&) { queueMarker("effect"); }).AddTo(bag);
  manager()
      .NumberCardsFieldEntity()
      .ObserveOnMainThread()
      .Subscribe([&](const auto&) { queueMarker("hand"); })
      .AddTo(bag);
  Cast("op", "Exchange");
  bool cutInFirst = false;
  orvane_testing::RunUntil(app(), [&] {
    if (order.empty()) cutInFirst = cutInFirst || IsShown(panel());
    return orvane_testing::IsIdle();
  });
  EXPECT_TRUE(cutInFirst);
  EXPECT_EQ(order, (std::vector<std::string>{"effect", "hand", "hand"}));
}

}  // namespace
}  // namespace spells_testing
