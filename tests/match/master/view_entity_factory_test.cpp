// Tests of the spell catalogue: ordering, level groups per character, rebuilds, unknown ids.
#include "match/master/view_entity_factory.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Orvane::Scripts::Match::Spells;

// Checks how ViewEntityFactory turns master rows into shared view entities that can be listed by
// order, grouped by level, narrowed to a character or fetched by id. Spell makes rows that differ
// only in id, level, order and characters, and Ids reduces a list to its ids so that content and
// sequence are compared in one step. Most tests load kMasters into a factory of their own, because
// lookups find nothing until InitializeMasterData has run and a second call discards the first
// load.
MasterEntity Spell(std::string id, int32_t level, int32_t order, std::vector<std::string> characters) {
  return MasterEntity{.Id = std::move(id),
                      .Level = level,
                      .Name = "Name %N",
                      .Effect = "Effect",
                      .ImgName = "Img",
                      .Mana = 1,
                      .Order = order,
                      .Characters = std::move(characters)};
}

std::vector<std::string> Ids(const ViewEntityList& list) {
  std::vector<std::string> ids;
  for (const auto& v : list) ids.push_back(v->Id);
  return ids;
}

const std::vector<MasterEntity> kMasters = {
    Spell("D", 2, 5, {"Wizard"}), Spell("A", 1, 9, {"Wizard", "Knight"}),
    Spell("B", 2, 3, {"Knight"}), Spell("C", 2, 5, {"Wizard", "Knight"}),  // same Order as D: stays after D
    Spell("E", 3, 1, {"Knight"}), Spell("F", 1, 0, {}),                    // no characters: nobody's
};

TEST(ViewEntityFactory, EntitiesAreOrderedByOrderAndGroupedByLevel) {
  ViewEntityFactory factory;
  factory.InitializeMasterData(kMasters);
  // The Order values 0, 1, 3, 5, 5, 9 give this sequence, and level plays no part: E of level 3
  // precedes B of level 2. The tie between D and C needs a sort that keeps input order.
  EXPECT_EQ(Ids(factory.GetAllViewEntities()), (std::vector<std::string>{"F", "E", "B", "D", "C", "A"}));
  const LevelViewEntityMap levels = factory.GetLevelViewEntityMap();
  ASSERT_EQ(levels.size(), 3u);
  // F belongs to no character but still appears in the map that is not narrowed to one.
  EXPECT_EQ(Ids(levels.at(1)), (std::vector<std::string>{"F", "A"}));
  EXPECT_EQ(Ids(levels.at(2)), (std::vector<std::string>{"B", "D", "C"}));
  EXPECT_EQ(Ids(levels.at(3)), (std::vector<std::string>{"E"}));
}

TEST(ViewEntityFactory, ACharactersLevelMapKeepsEveryLevelAndOnlyItsSpells) {
  ViewEntityFactory factory;
  factory.InitializeMasterData(kMasters);
  struct Case {
    std::string_view character;
    std::vector<std::string> level1, level2, level3;
  };
  // Wizard owns D, A and C. A goes to level 1, D and C go to level 2 in catalogue order, and level
  // 3 stays empty.
  const Case cases[] = {
      {"Wizard", {"A"}, {"D", "C"}, {}},  // no level-3 spells: an empty entry
      {"Knight", {"A"}, {"B", "C"}, {"E"}},
      {"wizard", {}, {}, {}},  // exact comparison
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.character));
    const LevelViewEntityMap map = factory.GetLevelViewEntityMap(c.character);
    // The levels come from the whole catalogue, so even an unknown character gets an entry for
    // each of the three and at() does not throw below.
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(Ids(map.at(1)), c.level1);
    EXPECT_EQ(Ids(map.at(2)), c.level2);
    EXPECT_EQ(Ids(map.at(3)), c.level3);
  }
}

TEST(ViewEntityFactory, LookupsGiveTheEntityOrNothingForAnUnknownId) {
  ViewEntityFactory factory;
  EXPECT_EQ(factory.GetViewEntity("A"), nullptr);
  EXPECT_EQ(factory.GetMasterEntity("A"), nullptr);
  // Before any load there are no levels at all, unlike an unknown character after a load, who gets
  // empty entries.
  EXPECT_TRUE(factory.GetLevelViewEntityMap("Wizard").empty());

  factory.InitializeMasterData(kMasters);
  const auto view = factory.GetViewEntity("C");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Name, "Name ");                            // built without an argument
  EXPECT_EQ(factory.GetMasterEntity("C")->Name, "Name %N");  // the raw master name
  EXPECT_EQ(view->ImgPath(), "Sprites/Match/Spells/Img");
  EXPECT_EQ(factory.GetViewEntity("c"), nullptr);
  EXPECT_EQ(factory.GetViewEntity("Z"), nullptr);
  EXPECT_EQ(factory.GetMasterEntity("Z"), nullptr);
  // The same shared entity everywhere.
  EXPECT_EQ(factory.GetLevelViewEntityMap("Wizard").at(2)[1], view);
}

TEST(ViewEntityFactory, ARebuildReplacesEverythingAndEarlierMapsKeepTheOldEntities) {
  ViewEntityFactory factory;
  factory.InitializeMasterData(kMasters);
  // This map is held across the rebuild; its shared pointers keep the old entities alive after the
  // factory drops them.
  const LevelViewEntityMap before = factory.GetLevelViewEntityMap("Knight");

  factory.InitializeMasterData({Spell("X", 4, 1, {"Knight"}), Spell("Y", 4, 0, {"Knight"})});
  EXPECT_EQ(Ids(factory.GetAllViewEntities()), (std::vector<std::string>{"Y", "X"}));
  EXPECT_EQ(factory.GetViewEntity("A"), nullptr);
  EXPECT_EQ(factory.GetMasterEntity("B"), nullptr);
  const LevelViewEntityMap after = factory.GetLevelViewEntityMap("Knight");
  // Levels 1 to 3 vanish with their spells; no empty entries remain from the earlier load.
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(Ids(after.at(4)), (std::vector<std::string>{"Y", "X"}));

  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(Ids(before.at(2)), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(before.at(3)[0]->Id, "E");
}

TEST(ViewEntityFactory, ARepeatedIdKeepsItsFirstPlaceAndItsLastContent) {
  ViewEntityFactory factory;
  MasterEntity later = Spell("A", 2, 1, {"Knight"});
  later.Name = "Later";
  // All three rows have Order 1, so position alone decides. The second A takes over the first
  // one's slot ahead of B; had it been appended, the list would read B, A.
  factory.InitializeMasterData({Spell("A", 1, 1, {"Wizard"}), Spell("B", 1, 1, {"Wizard"}), later});
  EXPECT_EQ(Ids(factory.GetAllViewEntities()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(factory.GetMasterEntity("A")->Name, "Later");
  EXPECT_EQ(factory.GetViewEntity("A")->Level, 2);
  // The first A's Wizard and level 1 are gone as well: the later row replaces the whole content
  // and is not merged into it.
  EXPECT_EQ(Ids(factory.GetLevelViewEntityMap("Wizard").at(1)), (std::vector<std::string>{"B"}));
  EXPECT_EQ(Ids(factory.GetLevelViewEntityMap("Knight").at(2)), (std::vector<std::string>{"A"}));
}

TEST(ViewEntityFactory, TheSharedInstanceIsOneObject) {
  // Whatever is loaded through Instance is shared by all its users, which is why the tests above
  // create local factories.
  EXPECT_EQ(&ViewEntityFactory::Instance(), &ViewEntityFactory::Instance());
}

}  // namespace
