// The spell inventory on a headless match screen: the list built from the player's character,
// the groups and cells following the snapshots, the cast and level-up panels, the calls with
// their answers, refusals and retries, the toggle, and the tutorial's activations.
#include <gtest/gtest.h>

#include <cmath>

#include "shell/widgets/orvane_color.hpp"
#include "tests/match/spells/spells_screen_test.hpp"

namespace spells_testing {
namespace {

using Orvane::Scripts::Common::OrvaneColor;
using Orvane::Scripts::Match::Connection::BehaviorStatus;
using Orvane::Scripts::Match::Entities::UserActionNames;

class InventoryTest : public SpellsScreenTest {};

ui::Color Rgba(std::uint32_t v) { return ui::Color::FromRgba(v); }
// Alpha is compared too, because some expected colours differ in nothing else: an unlocked title
// is 0xFFFFFFFF and a locked one 0xFFFFFF66. The tolerance of 0.01 is wider than one 8-bit step
// (1/255, about 0.004), so rounding does not fail a match.
bool Near(const ui::Color& a, const ui::Color& b) {
  return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f &&
         std::abs(a.a - b.a) < 0.01f;
}

TEST_F(InventoryTest, TheListHasOneGroupPerLevelHighestFirstWithHeightsByRows) {
  scene.StartGame({});
  Open();
  // "honest": level 1 has five spells, 2 three, 3 two, 4 two.
  ASSERT_EQ(list().GroupPanelObjects.size(), 4u);
  const int levels[] = {4, 3, 2, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list().GroupPanelObjects[i]->Level(), levels[i]);
  struct Case {
    int spells;
    float height;
  };
  // A group's height: two cells per row, 100 per row, plus 100 for the header.
  const Case cases[] = {{0, 100}, {1, 200}, {2, 200}, {3, 300}, {5, 400}};
  auto spells = Orvane::Scripts::Match::Spells::ViewEntityFactory::Instance().GetAllViewEntities();
  // Each pass rebuilds the same list with a single level. Finding exactly one group afterwards
  // shows that Initialize replaces the earlier groups instead of adding to them.
  for (const Case& c : cases) {
    Orvane::Scripts::Match::Spells::LevelViewEntityMap map;
    // Takes the first spells of the full set whatever their own level, since only their number
    // matters for the height. Three spells need two rows, so 2 * 100 + 100 = 300; five need three
    // rows, so 400. With none, the header's 100 remains.
    map[3] = Orvane::Scripts::Match::Spells::ViewEntityList(spells.begin(), spells.begin() + c.spells);
    list().Initialize(map);
    app().Frame(0);
    app().Frame(0);
    ASSERT_EQ(list().GroupPanelObjects.size(), 1u);
    auto& g = *list().GroupPanelObjects[0];
    EXPECT_EQ(g.LevelText->GetText(), "Level 3");
    EXPECT_EQ(g.CellObjects.size(), static_cast<std::size_t>(c.spells));
    EXPECT_FLOAT_EQ(g.LayoutElement->minHeight, c.height) << c.spells << " spells";
    EXPECT_FLOAT_EQ(g.GetNode().GetSize().y, c.height) << c.spells << " spells";
  }
}

TEST_F(InventoryTest, AtLevelOneTheLevelTwoButtonShowsAndIsUsableOnlyWithEnoughMana) {
  struct Case {
    int mana;
    bool usable;
  };
  // The cost is 20, so the rows stand one below it, exactly on it and above it: having just the
  // cost is enough. The button is shown in all three cases and only its usability changes.
  for (const Case c : {Case{19, false}, Case{20, true}, Case{35, true}}) {
    MatchState state;
    state.Level = 1;
    state.Mana = c.mana;
    state.LevelUpMana = 20;
    scene.StartGame(state);
    app().Frame(0);
    auto& two = group(2);
    EXPECT_TRUE(two.ShowLevelUpPanelButton->GetNode().IsActiveSelf()) << c.mana;
    EXPECT_EQ(two.ShowLevelUpPanelButton->GetInteractable(), c.usable) << c.mana;
    EXPECT_EQ(two.UnlockButtonText->GetText(), "Level Up \r\n <sprite=0> 20");
    EXPECT_TRUE(Near(two.LevelText->GetColor(), Rgba(0xFFFFFFFF)));
    EXPECT_TRUE(Near(two.GridPanel->GetColor(), Rgba(0x00000080)));
    // Levels beyond the next one offer no button at all, even with 35 mana, and their titles are
    // dimmed. Levels can only be taken one at a time.
    for (int level : {3, 4}) {
      EXPECT_FALSE(group(level).ShowLevelUpPanelButton->GetNode().IsActiveSelf()) << level;
      EXPECT_TRUE(Near(group(level).LevelText->GetColor(), Rgba(0xFFFFFF66))) << level;
      EXPECT_TRUE(Near(group(level).GridPanel->GetColor(), Rgba(0x00000080))) << level;
    }
    // The player's own level has nothing left to unlock: no button, a transparent grid panel and a
    // full header in the level's colour. The next level's header stays empty until it is bought.
    auto& one = group(1);
    EXPECT_FALSE(one.ShowLevelUpPanelButton->GetNode().IsActiveSelf());
    EXPECT_TRUE(Near(one.GridPanel->GetColor(), Rgba(0xFFFFFF00)));
    EXPECT_FLOAT_EQ(one.ActivatedHeaderPanel->GetFillAmount(), 1);
    EXPECT_TRUE(Near(one.ActivatedHeaderPanel->GetColor(), OrvaneColor::Level1));
    EXPECT_FLOAT_EQ(two.ActivatedHeaderPanel->GetFillAmount(), 0);
  }
}

TEST_F(InventoryTest, AUsedSpellShowsTheOverlayWhichTakesItsTapsUntilTheNextGame) {
  MatchState state;
  state.UsedSpells = {"ReplicateHigh"};
  scene.StartGame(state);
  Open();
  auto& used = cell("ReplicateHigh");
  EXPECT_FALSE(used.GetInteractable());
  EXPECT_TRUE(used.InactivePanel->GetNode().IsActiveSelf());
  EXPECT_TRUE(cell("ReplicateLow").GetInteractable());
  // A tap on the used spell lands on its overlay and opens nothing.
  auto tap = Tap(used.GetNode());
  EXPECT_EQ(tap.hit, &used.InactivePanel->GetNode());
  Run(0.3);
  EXPECT_FALSE(IsShown(castPanel()));
  // Later snapshots of the same game keep it inactive.
  state.Mana = 12;
  // The state still lists the used spell and only the mana differs, so a plain status update must
  // not re-enable the cell.
  manager().Push(MatchJson(state));
  app().Frame(0);
  EXPECT_FALSE(cell("ReplicateHigh").GetInteractable());
  // The next game's first status clears it.
  manager().ResetGame();
  // This state names no used spell. It is pushed between ResetGame and StartGame so that the
  // second game's data is there when that game starts, and the cell is checked only after
  // ProgressGame and a frame.
  MatchState next;
  next.GameCount = 2;
  manager().Push(MatchJson(next));
  manager().StartGame();
  manager().ProgressGame();
  app().Frame(0);
  EXPECT_TRUE(cell("ReplicateHigh").GetInteractable());
  EXPECT_FALSE(cell("ReplicateHigh").InactivePanel->GetNode().IsActiveSelf());
}

TEST_F(InventoryTest, TheCastPanelSaysWhyASpellCannotBeCast) {
  struct Case {
    int level, mana;
    std::string spell;
    bool castable;
    std::string required;  // empty: hidden
  };
  // The level is checked ahead of the mana, and each limit is inclusive. PerfectDraw costs 40:
  // with 39 mana the text names the full 40 and not the missing 1, and with exactly 40 the spell
  // can be cast and the text is hidden.
  const Case cases[] = {
      {2, 99, "PerfectDraw", false, "Required Level 4"},  // level 4 spell at level 2, mana enough
      {4, 39, "PerfectDraw", false, "Need 40 Mana"},      // the cost, not the shortfall
      {4, 40, "PerfectDraw", true, ""},
      {1, 10, "ReplicateHigh", true, ""},
  };
  for (const Case& c : cases) {
    MatchState state;
    state.Level = c.level;
    state.Mana = c.mana;
    scene.StartGame(state);
    Open();
    // Clicks the button directly instead of tapping a point on the screen, so the row does not
    // depend on where the list is scrolled.
    cell(c.spell).BackgroundButton->Click();
    Run(0.3);
    ASSERT_TRUE(IsShown(castPanel())) << c.spell;
    EXPECT_EQ(castPanel().ViewEntity->Id, c.spell);
    EXPECT_EQ(castPanel().CastButton->GetInteractable(), c.castable) << c.spell << " " << c.level;
    EXPECT_EQ(castPanel().RequiredText->GetNode().IsActiveSelf(), !c.required.empty());
    if (!c.required.empty()) {
      EXPECT_EQ(castPanel().RequiredText->GetText(), c.required);
    }
    EXPECT_EQ(castPanel().CurrentManaText->GetText(), "/" + std::to_string(c.mana));
    // Cancelling must also clear the panel's ViewEntity, so that no earlier choice is left behind.
    // The inventory is then toggled shut because the next row starts its game and opens the list
    // on the same scene.
    castPanel().CancelButton->Button->Click();
    Run(0.3);
    EXPECT_FALSE(IsShown(castPanel()));
    EXPECT_EQ(castPanel().ViewEntity, nullptr);
    Toggle();
    Run(0.3);
  }
}

TEST_F(InventoryTest, CastingSendsTheSpellClosesTheInventoryAtOnceAndReleasesTheButtonsOnTheAnswer) {
  MatchState state;
  state.Mana = 30;
  scene.StartGame(state);
  Open();
  EXPECT_EQ(behaviors, std::vector<BehaviorStatus>{BehaviorStatus::SpellInventory});
  // The groups run from the highest level down, so level 1 is the last one and position 0, the
  // bottom of the list, is where it can be seen.
  EXPECT_EQ(list().ScrollRect->GetVerticalNormalizedPosition(), 0);  // level 1 in view
  Tap(cell("DrawLow").GetNode());
  Run(0.3);
  ASSERT_TRUE(IsShown(castPanel()));
  Tap(castPanel().CastButton->GetNode());
  // The manager only records the call and the test answers it later. Everything checked from here
  // to Answer therefore happens while the request is still open: the Spell action is published, a
  // request is flagged as running and the behavior is back to None.
  ASSERT_EQ(manager().Casts.size(), 1u);
  EXPECT_EQ(manager().Casts[0].SpellId, "DrawLow");
  EXPECT_EQ(manager().Casts[0].SpellArg, std::nullopt);  // built from master data: no argument
  EXPECT_EQ(manager().Casts[0].SpellMana, 20);
  EXPECT_EQ(actions, std::vector<UserActionNames>{UserActionNames::Spell});
  EXPECT_EQ(requests, std::vector<bool>{true});
  EXPECT_EQ(behaviors.back(), BehaviorStatus::None);
  // The inventory fades out before the server answers.
  Run(0.3);
  EXPECT_FALSE(IsShown(rootPanel()));
  EXPECT_FLOAT_EQ(rootPanel().Alpha(), 0);
  TestManager::Answer(manager().Casts[0]);
  app().Frame(0);
  // The false entry appears only once the answer has arrived; it is what releases the buttons.
  EXPECT_EQ(requests, (std::vector<bool>{true, false}));
}

TEST_F(InventoryTest, ARefusedCastClosesTheCastPanelAndLeavesTheInventoryUsable) {
  MatchState state;
  state.Mana = 30;
  scene.StartGame(state);
  Open();
  cell("DrawLow").BackgroundButton->Click();
  Run(0.3);
  castPanel().CastButton->Button->Click();
  Run(0.3);
  // A snapshot took the mana meanwhile: the server refuses; nothing is retried.
  TestManager::Refuse(manager().Casts[0]);
  // A whole second passes so that a repeat would have time to show up. A refusal is a final
  // answer, unlike a lost connection, so there is still one cast and no report of an unstable
  // connection, yet the request must be marked as finished.
  Run(1);
  EXPECT_EQ(manager().Casts.size(), 1u);
  EXPECT_EQ(unstable, 0);
  EXPECT_EQ(requests, (std::vector<bool>{true, false}));
  EXPECT_FALSE(IsShown(castPanel()));
  // The Spell button opens the inventory again and a spell can be chosen.
  Open();
  EXPECT_TRUE(IsShown(rootPanel()));
  Tap(cell("ReplicateHigh").GetNode());
  Run(0.3);
  EXPECT_TRUE(IsShown(castPanel()));
  EXPECT_EQ(castPanel().ViewEntity->Id, "ReplicateHigh");
}

TEST_F(InventoryTest, ALevelUpKeepsTheInventoryOpenFillsTheHeaderAndARefusalUndoesTheFill) {
  MatchState state;
  state.Level = 1;
  state.Mana = 30;
  state.LevelUpMana = 20;
  state.NextLevelStartBonusMana = 6;
  scene.StartGame(state);
  Open();
  auto& two = group(2);
  two.ShowLevelUpPanelButton->Click();
  Run(0.3);
  ASSERT_TRUE(IsShown(levelUpPanel()));
  EXPECT_EQ(levelUpPanel().TitleText->GetText(), "Level Up 1 > 2");
  EXPECT_EQ(levelUpPanel().LevelUpEffectText->GetText(), "Start bonus becomes 6 mana\r\nLevel 2 spells unlocked");
  // The two labels read together as "20/30", the cost against the mana in hand.
  EXPECT_EQ(levelUpPanel().LevelUpManaText->GetText(), "20");
  EXPECT_EQ(levelUpPanel().CurrentManaText->GetText(), "/30");
  levelUpPanel().LevelUpButton->Button->Click();
  // The call is still unanswered here. The panel has closed and the header is already filled to 1,
  // so the fill runs ahead of the server and has to be taken back if the level-up is refused.
  Run(0.4);
  EXPECT_EQ(manager().LevelUps.size(), 1u);
  EXPECT_EQ(requests, std::vector<bool>{true});
  EXPECT_FALSE(IsShown(levelUpPanel()));
  EXPECT_TRUE(IsShown(rootPanel()));
  EXPECT_FLOAT_EQ(two.ActivatedHeaderPanel->GetFillAmount(), 1);
  TestManager::Refuse(manager().LevelUps[0], "notYourTurn");
  Run(0.1);
  EXPECT_EQ(requests, (std::vector<bool>{true, false}));
  EXPECT_FLOAT_EQ(two.ActivatedHeaderPanel->GetFillAmount(), 0);
  EXPECT_TRUE(IsShown(rootPanel()));
  // After the refusal the player is still at level 1 with 30 mana against a cost of 20, so the
  // button must be usable for another try.
  EXPECT_TRUE(two.ShowLevelUpPanelButton->GetInteractable());
}

TEST_F(InventoryTest, ALostConnectionRepeatsTheSameCastFiveTimesThenReportsIt) {
  MatchState state;
  scene.StartGame(state);
  Open();
  cell("ReplicateLow").BackgroundButton->Click();
  Run(0.3);
  castPanel().CastButton->Button->Click();
  // Pass i fails call i and then waits long enough for the next attempt. Passes 0 to 4 each lead
  // to one more call, which makes the first cast plus five repeats; the sixth failure, in pass 5,
  // brings no seventh call but the single report.
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(manager().Casts.size(), static_cast<std::size_t>(i + 1));
    TestManager::Fail(manager().Casts[i]);
    Run(9);
  }
  EXPECT_EQ(manager().Casts.size(), 6u);
  for (const auto& call : manager().Casts) EXPECT_EQ(call.SpellId, "ReplicateLow");
  EXPECT_EQ(unstable, 1);
}

TEST_F(InventoryTest, TapsBetweenGamesShowNothing) {
  MatchState state;
  scene.StartGame(state);
  Open();
  // The cell and the level-up button are both tried while no game is running. Neither may open its
  // panel, and no cast may reach the manager.
  manager().ResetGame();  // the next game has not started yet
  app().Frame(0);
  Tap(cell("ReplicateHigh").GetNode());
  group(2).ShowLevelUpPanelButton->Click();
  Run(0.3);
  EXPECT_FALSE(IsShown(castPanel()));
  EXPECT_FALSE(IsShown(levelUpPanel()));
  EXPECT_TRUE(manager().Casts.empty());
}

TEST_F(InventoryTest, TheToggleDecidesByTheCurrentAlpha) {
  scene.StartGame({});
  Open();
  EXPECT_FLOAT_EQ(rootPanel().Alpha(), 1);
  // Closing, then the Spell button again halfway through the fade-out: it closes.
  Toggle();
  // A tenth of a second leaves the window partly faded, as the two alpha checks confirm. Any alpha
  // above zero still counts as open, so the second toggle closes it again instead of reopening it.
  Run(0.1);
  EXPECT_GT(rootPanel().Alpha(), 0);
  EXPECT_LT(rootPanel().Alpha(), 1);
  Toggle();
  Run(0.3);
  EXPECT_FALSE(IsShown(rootPanel()));
  EXPECT_FLOAT_EQ(rootPanel().Alpha(), 0);
  // The second None comes from the toggle in mid-fade; had it reopened the window, SpellInventory
  // would stand there instead.
  EXPECT_EQ(behaviors, (std::vector<BehaviorStatus>{BehaviorStatus::SpellInventory, BehaviorStatus::None,
                                                     BehaviorStatus::None}));
  // Once faded out, it opens again; a tap on the background closes it.
  Open();
  EXPECT_TRUE(IsShown(rootPanel()));
  // Canvas y grows upwards, so 1860 is near the top of the screen.
  const auto tap = automation->TapAt({540, 1860});  // above the window
  EXPECT_EQ(tap.hit, &rootPanel().BackGroundButton->GetNode());
  Run(0.3);
  EXPECT_FALSE(IsShown(rootPanel()));
}

TEST_F(InventoryTest, TheInventoryLeavesTheActionBandFreeForTaps) {
  scene.StartGame({});
  Open();
  // A tap in the action band (bottom 400 of the canvas) does not reach the inventory.
  auto tap = automation->TapAt({540, 200});
  // The tap may hit nothing or some other control of the screen; all that matters is that the hit
  // node does not lie inside the inventory.
  EXPECT_TRUE(tap.hit == nullptr || !rootPanel().GetNode().IsAncestorOf(*tap.hit));
  EXPECT_TRUE(IsShown(rootPanel()));
  // Just above it, the background takes the tap and closes the inventory.
  tap = automation->TapAt({540, 410});
  // 410 is just 10 above the band's upper edge at 400, so this pair of taps pins down where the
  // inventory begins to take input.
  ASSERT_NE(tap.hit, nullptr);
  EXPECT_TRUE(rootPanel().GetNode().IsAncestorOf(*tap.hit));
}

TEST_F(InventoryTest, TutorialActivationsAllowExactlyOneControlAndPublishTheirTapOnce) {
  // The counters listen on the shared default broker, and their subscriptions are held in the
  // fixture's bag.
  int spellTaps = 0, levelUpTaps = 0;
  MessageBroker::Default().Receive<Msg::Tutorial::TutorialTapSpellMessage>().Subscribe([&] { ++spellTaps; }).AddTo(bag);
  MessageBroker::Default()
      .Receive<Msg::Tutorial::TutorialTapLevelUpButtonMessage>()
      .Subscribe([&] { ++levelUpTaps; })
      .AddTo(bag);
  MatchState state;
  state.Mana = 40;
  scene.StartGame(state);
  Open();
  MessageBroker::Default().Publish(Msg::Tutorial::TutorialSpellInteractableMessage{"ReplicateLow"});
  app().Frame(0);
  // Counting over all cells proves that the others are locked, which checking the permitted cell
  // alone would not. The level-up button and the background are locked as well, so the player can
  // neither level up nor close the window.
  int usable = 0;
  for (auto* c : list().AllCells()) usable += c->GetInteractable() ? 1 : 0;
  EXPECT_EQ(usable, 1);
  EXPECT_TRUE(cell("ReplicateLow").GetInteractable());
  EXPECT_TRUE(cell("ReplicateLow").IsHighlighting());
  EXPECT_FALSE(group(2).ShowLevelUpPanelButton->GetInteractable());
  EXPECT_FALSE(rootPanel().BackGroundButton->GetInteractable());
  // Another cell's tap lands on its overlay; the allowed one's tap is published once.
  Tap(cell("ReplicateHigh").GetNode());
  Tap(cell("ReplicateLow").GetNode());
  Tap(cell("ReplicateLow").GetNode());
  app().Frame(0);
  // The permitted cell was tapped twice and the other cell once, yet a single message went out, so
  // a tutorial step cannot be advanced twice.
  EXPECT_EQ(spellTaps, 1);
  Run(0.3);
  EXPECT_EQ(castPanel().ViewEntity->Id, "ReplicateLow");
  // Locks the cancel button, so the player cannot back out of the cast panel at this step.
  MessageBroker::Default().Publish(Msg::Tutorial::TutorialOpenCastPanelMessage{});
  app().Frame(0);
  EXPECT_FALSE(castPanel().CancelButton->GetInteractable());

  // The new permission replaces the earlier one: no cell stays usable, not even ReplicateLow, and
  // level 2's button becomes the one allowed control.
  MessageBroker::Default().Publish(Msg::Tutorial::TutorialLevelupInteractableMessage{2});
  app().Frame(0);
  usable = 0;
  for (auto* c : list().AllCells()) usable += c->GetInteractable() ? 1 : 0;
  EXPECT_EQ(usable, 0);
  int buttons = 0;
  for (auto& g : list().GroupPanelObjects) buttons += g->ShowLevelUpPanelButton->GetInteractable() ? 1 : 0;
  EXPECT_EQ(buttons, 1);
  EXPECT_TRUE(group(2).IsColorLoopPlaying());
  group(2).ShowLevelUpPanelButton->Click();
  group(2).ShowLevelUpPanelButton->Click();
  app().Frame(0);
  EXPECT_EQ(levelUpTaps, 1);
  // The level-up clicks must leave the spell counter alone: each permission publishes its own
  // message, once.
  EXPECT_EQ(spellTaps, 1);
}

}  // namespace
}  // namespace spells_testing
