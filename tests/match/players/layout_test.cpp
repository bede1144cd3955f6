// The players area's layout on the 1080 x 1920 canvas: the bands it uses, and every text of the
// area fitting its box in English and in Japanese with the longest values it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/device.hpp"
#include "shell/localization/localization.hpp"
#include "tests/match/players/players_test_support.hpp"

namespace {

using namespace players_testing;
using Orvane::Scripts::Common::Localization;
namespace Views = Orvane::Scripts::Match::Players::Views;

// Runs each test once per language, with the whole players area built in that language. The
// override has to be in place before the base fixture and Build() create the texts, and TearDown
// undoes it after the base fixture is gone, along with the Localization instance, so that the next
// test chooses its language afresh.
class LayoutTest : public PlayersTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ui::Device::OverrideSystemLanguage(std::string(GetParam()));
    PlayersTest::SetUp();
    Build();
  }
  void TearDown() override {
    PlayersTest::TearDown();
    ui::Device::OverrideSystemLanguage(std::nullopt);
    Localization::ResetInstance();
  }
  // The text's laid-out lines lie inside its node's rectangle.
  static void ExpectFits(ui::Text& text, const std::string& value) {
    // The layout is read after the new value is set, so the size belongs to that value. Widths and
    // heights are compared, with half a unit of slack for rounding.
    text.SetText(value);
    const ui::Rect box = text.GetNode().GetRect();
    const ui::Rect drawn = text.GetLayout().bounds;
    EXPECT_LE(drawn.w, box.w + 0.5f) << text.GetNode().GetPath() << ": \"" << value << "\"";
    EXPECT_LE(drawn.h, box.h + 0.5f) << text.GetNode().GetPath() << ": \"" << value << "\"";
  }
};

TEST_P(LayoutTest, EveryTextFitsItsBox) {
  // A frame of no length: it is processed before anything is measured, and no animation moves on.
  app().Frame(0);
  const std::vector<std::string> speeches = {"matchSpeechDraw",          "matchSpeechStay",
                                             "matchSpeechCastSpell",     "matchSpeechSurrender",
                                             "matchSpeechRetire",        "matchSpeechCheckingCards",
                                             "matchSpeechCheckingSpells", "matchSpeechDoesNotRespond"};
  // The two sides have different types, so they are cast to the base they share to go through one
  // loop.
  for (Views::AvatarBasePanel* side : {static_cast<Views::AvatarBasePanel*>(&player()),
                                       static_cast<Views::AvatarBasePanel*>(&opponent())}) {
    // These are keys looked up in the language under test. The values further down are fixed
    // strings, the same in both runs.
    for (const std::string& key : speeches) ExpectFits(*side->SpeechPanel->SpeechText, Localization::Get(key));
    ExpectFits(*side->HealthBar->CurrentHealthText, "100");
    ExpectFits(*side->HealthBar->MaxHealthText, "/100");
  }
  // The line break makes two lines, so the height of the box matters here as well as its width.
  ExpectFits(*player().DrawPanel->ButtonText, "Draw \r\n +10 mana");
  ExpectFits(*player().StayPanel->ButtonText, "Stay \r\n +10 mana");
  ExpectFits(*player().SurrenderPanel->ButtonText, "Surrender \r\n 10/10");
  ExpectFits(*player().SpellsPanel->ButtonText, "Spell");
  ExpectFits(*player().ManaPanel->ManaText, "99");
  ExpectFits(*player().StayGainManaPanel->BonusText, "Stay");
  ExpectFits(*player().StayGainManaPanel->ManaPanel->ManaText, "10");
  ExpectFits(*area.TurnChangePanel->MessageText, "Opponent Turn");
  ExpectFits(*area.LevelUpPanel->Text, "The Opponent Level Up \r\n3 > 4");
  ExpectFits(*area.TimeLimitPanel->TimeLimitText, "60");
  ExpectFits(*area.TimeLimitPanel->ExpansionTimeLimitText, "10");
}

TEST_P(LayoutTest, TheAreaKeepsToItsBandsAndLeavesTheMiddleToTheCards) {
  app().Frame(0);
  // y grows upwards, so the opponent has the high values. Its band is 1620 to 1920, the time limit
  // sits at 1560 to 1620 and the player ends at 640, which leaves 640 to 1560 for the cards.
  const ui::Rect top = opponent().GetNode().GetWorldBounds();
  const ui::Rect bottom = player().GetNode().GetWorldBounds();
  const ui::Rect time = area.TimeLimitPanel->GetNode().GetWorldBounds();
  EXPECT_GE(top.y, 1620 - 0.5f);
  EXPECT_LE(top.YMax(), 1920 + 0.5f);
  EXPECT_LE(bottom.YMax(), 640 + 0.5f);
  EXPECT_GE(time.y, 1560 - 0.5f);
  EXPECT_LE(time.YMax(), 1620 + 0.5f);
  // Each panel's parts lie within the canvas and their own band (the buttons' in-positions).
  for (ui::Node* n : {&player().AvatarImage->GetNode(), &player().HealthBar->GetNode(), &player().SpeechPanel->GetNode(),
                      &player().ManaPanel->GetNode(), &player().DrawPanel->GetNode(), &player().SpellsPanel->GetNode()}) {
    const ui::Rect r = n->GetWorldBounds();
    // Only the upper edge is checked on the player's side, the one that borders on the cards.
    EXPECT_LE(r.YMax(), 640 + 0.5f) << n->GetPath();
  }
  for (ui::Node* n : {&opponent().AvatarImage->GetNode(), &opponent().HealthBar->GetNode(),
                      &opponent().SpeechPanel->GetNode(), &opponent().LevelPanel->GetNode()}) {
    const ui::Rect r = n->GetWorldBounds();
    EXPECT_GE(r.y, 1620 - 0.5f) << n->GetPath();
    EXPECT_LE(r.YMax(), 1920 + 0.5f) << n->GetPath();
  }
  // A button out of sight is wholly off the canvas.
  for (Views::ActionPanel* b : {&*player().DrawPanel, &*player().StayPanel}) {
    // The out-position is taken as the button's centre, so half the width is added or removed. A
    // button 200 wide must stop at 1180 or more on the right, or at -100 or less on the left.
    const float half = b->GetNode().GetSize().x / 2;
    EXPECT_TRUE(b->OutPositionX() - half >= 1080 || b->OutPositionX() + half <= 0) << b->GetNode().GetPath();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest, ::testing::Values("en", "ja"));

}  // namespace
