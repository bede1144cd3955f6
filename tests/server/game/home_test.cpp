// The opening's initial load and the home data.
#include <gtest/gtest.h>

#include "tests/server/game/game_fixture.hpp"

namespace gametest {
namespace {

// Calls the opening load and the home function for a newly signed-up player and checks the json
// they return. The opening load is fetched once in English and once in Japanese, so that texts can
// be checked for being different, while ids and counts are checked in the English answer.
TEST(GameHome, TheInitialLoadCarriesTheMasterDataInTheCallersLanguageAndTheHome) {
  GameServer g;
  Client a(g.Server);
  const json en = a.Call("v1_openingInitialLoad", {{"locale", "en"}}).Result;
  const json ja = a.Call("v1_openingInitialLoad", {{"locale", "ja"}}).Result;
  ASSERT_EQ(en["MasterData"]["SpellMasters"].size(), 17u);
  EXPECT_EQ(en["MasterData"]["Characters"].size(), 3u);
  EXPECT_EQ(en["MasterData"]["Characters"][0]["Id"], "honest");
  EXPECT_NE(en["MasterData"]["SpellMasters"][0]["Name"], ja["MasterData"]["SpellMasters"][0]["Name"]);
  EXPECT_NE(en["MasterData"]["Characters"][0]["name"], ja["MasterData"]["Characters"][0]["name"]);
  EXPECT_EQ(en["Home"]["User"]["Id"], a.Id());
  EXPECT_FALSE(en["Home"]["Season"]["Id"].get<std::string>().empty());
  EXPECT_NE(en["Home"]["Season"]["EndsIn"], ja["Home"]["Season"]["EndsIn"]);
  EXPECT_EQ(a.Call("v1_openingInitialLoad", {{"locale", 5}}).Status, "INVALID_ARGUMENT");
}

TEST(GameHome, OnlyTheFirstDifficultyIsOpenAtFirst) {
  GameServer g;
  Client a(g.Server);
  const json home = a.Call("v1_homeAll").Result;
  const json& list = home["SoloDifficulties"];
  ASSERT_GE(list.size(), 3u);
  for (size_t i = 0; i < list.size(); ++i) {
    // Index 0 alone must be open, since nothing is cleared yet; the size check above keeps the
    // loop from passing on an empty list.
    EXPECT_EQ(list[i]["canChallenge"], i == 0) << i;
    EXPECT_EQ(list[i]["IsCleared"], false);
    EXPECT_GT(list[i]["Reward"].get<int>(), 0);
  }
  EXPECT_EQ(home["User"]["Gold"], 0);
}

}  // namespace
}  // namespace gametest
