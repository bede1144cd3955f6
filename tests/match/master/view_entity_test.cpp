// Tests of view entities: the placeholder, the picture path, the master data reader.
#include "match/master/view_entity.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Orvane::Scripts::Match::Spells;
using Orvane::Scripts::Match::Entities::SpellEntity;

// Checks how a master row and a spell's argument combine into the view entity to be shown, how its
// picture path is put together, and how master rows are read from JSON. Each case runs the same
// pattern through Name and Effect, since both take the argument, while the other fields must
// arrive unchanged.
TEST(ViewEntity, ThePlaceholderTakesTheSpellArgumentOrDisappears) {
  struct Case {
    std::string_view name;
    std::optional<std::string> argument;
    std::string_view shown;
  };
  // Every occurrence is replaced, and only the exact pair %N counts: in "%%N%" the middle two
  // characters become x, leaving "%x%".
  const Case cases[] = {
      {"Goal %N", std::nullopt, "Goal "},
      {"Goal %N", "24", "Goal 24"},
      {"Goal %N", "", "Goal "},
      {"%N to %N", "7", "7 to 7"},
      {"%%N%", "x", "%x%"},
      {"No placeholder", "5", "No placeholder"},
      {"", "5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const MasterEntity master{.Id = "GoalChange",
                              .Level = 2,
                              .Name = std::string(c.name),
                              .Effect = "Effect " + std::string(c.name),
                              .Mana = 6,
                              .Order = 3,
                              .Characters = {"Wizard"}};
    const ViewEntity view =
        ViewEntity::Initialize(master, SpellEntity{.Id = "GoalChange", .Argument = c.argument});
    EXPECT_EQ(view.Name, c.shown);
    EXPECT_EQ(view.Effect, "Effect " + std::string(c.shown));
    // A missing argument is stored as an empty string, so the view cannot tell it from an empty
    // one.
    EXPECT_EQ(view.Argument, c.argument.value_or(""));
    EXPECT_EQ(view.Id, "GoalChange");
    EXPECT_EQ(view.Level, 2);
    EXPECT_EQ(view.Mana, 6);
    EXPECT_EQ(view.Order, 3);
    EXPECT_EQ(view.Characters, std::vector<std::string>{"Wizard"});
  }
}

TEST(ViewEntity, ThePicturePathIsTheSpellFolderAndTheImageName) {
  ViewEntity view = ViewEntity::Initialize(MasterEntity{.ImgName = "Burn"}, SpellEntity{});
  EXPECT_EQ(view.ImgPath(), "Sprites/Match/Spells/Burn");
  // Only the part after the folder is replaced, and a slash within it is kept.
  view.SetImgPath("Ice/Freeze");
  EXPECT_EQ(view.ImgPath(), "Sprites/Match/Spells/Ice/Freeze");
}

TEST(ViewEntity, MasterDataReadsFromAnArrayWithAnyKeyCase) {
  const auto masters = ReadMasterEntities(
      R"([{"id":"Burn","level":1,"NAME":"Burn %N","effect":"e","imgName":"Burn","mana":3,"order":2,)"
      R"("characters":["Wizard","Knight"],"extra":1},{"Id":"Heal"}])");
  ASSERT_EQ(masters.size(), 2u);
  EXPECT_EQ(masters[0].Name, "Burn %N");
  EXPECT_EQ(masters[0].Characters, (std::vector<std::string>{"Wizard", "Knight"}));
  EXPECT_EQ(masters[1].Id, "Heal");
  // Fields absent from the JSON keep their defaults, and the unknown key "extra" above is ignored.
  EXPECT_EQ(masters[1].Level, 0);
  EXPECT_TRUE(masters[1].Characters.empty());
  // A quoted number is not converted; the read throws.
  EXPECT_THROW(ReadMasterEntities(R"([{"Id":"Burn","Mana":"3"}])"), rec::ReadError);
}

}  // namespace
