// Every spell of the server's content shows a readable cell, cast panel and cut-in in English and
// Japanese: a picture, and each text inside its box.
#include <gtest/gtest.h>

#include "platform/ui/image.hpp"
#include "tests/match/spells/spells_screen_test.hpp"

namespace spells_testing {
namespace {

class TextFitTest : public SpellsScreenTest, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string Language() const override { return GetParam(); }
  // The laid-out text lies inside its node's rectangle.
  static void ExpectFits(const ui::Text& text, const std::string& what) {
    ASSERT_FALSE(text.GetText().empty()) << what;
    const ui::Rect box = text.GetNode().GetRect();
    const ui::Rect used = text.GetLayout().bounds;
    EXPECT_LE(used.w, box.w + 0.5f) << what << ": \"" << text.GetText() << "\"";
    EXPECT_LE(used.h, box.h + 0.5f) << what << ": \"" << text.GetText() << "\"";
  }
};

TEST_P(TextFitTest, EverySpellHasAPictureAndItsTextsFit) {
  namespace Spells = Orvane::Scripts::Match::Spells;
  const auto spells = Spells::ViewEntityFactory::Instance().GetAllViewEntities();
  ASSERT_EQ(spells.size(), 17u);
  MatchState state;
  state.Level = 4;
  state.Mana = 99;
  scene.StartGame(state);
  Open();
  // Every spell in the list (a group per spell), all unlocked.
  Spells::LevelViewEntityMap map;
  int level = 1;
  for (const auto& spell : spells) map[level++] = {spell};
  list().Initialize(map);
  list().DisplayMode();
  app().Frame(0);
  for (const auto& spell : spells) {
    SCOPED_TRACE(spell->Id + " " + GetParam());
    EXPECT_TRUE(ui::LoadSprite(spell->ImgPath())) << spell->ImgPath();
    auto& c = cell(spell->Id);
    app().Frame(0);
    ExpectFits(*c.SpellNameText, "cell name");
    ExpectFits(*c.ManaText, "cell mana");
    EXPECT_NE(c.SpellIcon->SpellImage->GetSprite(), nullptr);

    ::Common::CommandQueue::Instance().PlayInstantly(castPanel().Show(spell, 4, 99));
    app().Frame(0);
    EXPECT_EQ(Overflows(rootPanel().GetNode()), std::vector<std::string>{});
    ExpectFits(*castPanel().SpellNameText, "cast panel name");
    ExpectFits(*castPanel().SpellEffectText, "cast panel effect");
    ExpectFits(*castPanel().SpellManaText, "cast panel cost");

    // The cut-in's strips show the name as the cut-in's callback sets it.
    auto& cutIn = *scene.CutIn->CutInPanel;
    cutIn.PlayerSpellNameText->SetText(spell->Name);
    cutIn.OpponentSpellNameText->SetText(spell->Name);
    ExpectFits(*cutIn.PlayerSpellNameText, "cut-in name");
    ExpectFits(*cutIn.OpponentSpellNameText, "cut-in name (opponent)");
    EXPECT_EQ(Overflows(cutIn.GetNode()), std::vector<std::string>{});
  }
  // The level-up panel's texts at the highest level-up.
  ::Common::CommandQueue::Instance().PlayInstantly(levelUpPanel().Show(nullptr, 3, 99, 40, 12));
  Run(0.3);
  ASSERT_TRUE(IsShown(levelUpPanel()));
  ExpectFits(*levelUpPanel().TitleText, "level-up title");
  ExpectFits(*levelUpPanel().LevelUpEffectText, "level-up benefits");
  // And every other text of the inventory in a match: titles, level-up buttons, the panels'.
  scene.StartGame(state);
  app().Frame(0);
  app().Frame(0);
  EXPECT_EQ(Overflows(rootPanel().GetNode()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest, ::testing::Values("en", "ja"));

}  // namespace
}  // namespace spells_testing
