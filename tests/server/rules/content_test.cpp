// The game's content files, the master data built from them, the season texts, and the agreement
// of the tutorial's spell resource with the server's master data.
#include "server/rules/content.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace rules {
namespace {

using nlohmann::json;

// The static is built on the first call and shared by the tests of this file, so the content files
// are loaded once and handed out const. A Load that throws leaves it unbuilt, and the next call
// tries again.
const Content& TheContent() {
  static const Content c = Content::Load(DefaultContentDir());
  return c;
}

// The ids of a character's spells at one level, by display order.
std::vector<std::string> SpellsAt(const Content& c, const std::string& character, int level) {
  std::vector<std::pair<int, std::string>> found;
  // The entries are read through a const reference, where nlohmann's operator[] cannot add a
  // missing key, so Characters, Level, Order and Id must be present in each master.
  for (const json& m : c.SpellMasters("en")) {
    const auto& owners = m["Characters"];
    if (m["Level"] == level && std::find(owners.begin(), owners.end(), character) != owners.end())
      found.emplace_back(m["Order"].get<int>(), m["Id"].get<std::string>());
  }
  // Only the display order is compared, so two spells with the same Order keep the sequence they
  // have in the master data.
  std::stable_sort(found.begin(), found.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<std::string> ids;
  for (auto& f : found) ids.push_back(f.second);
  return ids;
}

TEST(RulesContent, EverySpellHasMasterDataInBothLanguagesWithLevelsOneToFour) {
  const Content& c = TheContent();
  for (const char* locale : {"en", "ja"}) {
    const json masters = c.SpellMasters(locale);
    ASSERT_EQ(masters.size(), static_cast<size_t>(kSpellCount));
    std::set<std::string> ids;
    std::set<int> levels;
    for (const json& m : masters) {
      ids.insert(m["Id"].get<std::string>());
      levels.insert(m["Level"].get<int>());
      for (const char* key : {"Name", "Effect", "ImgName"}) EXPECT_FALSE(m[key].get<std::string>().empty());
      EXPECT_GT(m["Mana"].get<int>(), 0);
      EXPECT_FALSE(m["Characters"].empty()) << m["Id"] << " belongs to no character";
    }
    // The size check alone would let a repeated id stand in for a missing one; looking up the
    // known ids rules that out.
    for (std::string_view id : kSpellIds) EXPECT_TRUE(ids.count(std::string(id))) << id;
    // Comparing whole sets fails both when one of the four levels has no spell and when a spell
    // has a level outside 1 to 4.
    EXPECT_EQ(levels, (std::set<int>{1, 2, 3, 4}));
  }
  // A lookup that ignored the locale would pass the loop above; comparing one name across the
  // languages catches it.
  EXPECT_NE(c.SpellMasters("ja")[0]["Name"], c.SpellMasters("en")[0]["Name"]);
}

TEST(RulesContent, ThreeCharactersWithSpellsAtEveryLevelAndHonestFitsTheTutorial) {
  const Content& c = TheContent();
  ASSERT_EQ(c.Characters.size(), 3u);
  EXPECT_EQ(c.Characters[0].Id, "honest");
  for (const Character& ch : c.Characters)
    for (int level = 1; level <= 4; ++level)
      EXPECT_FALSE(SpellsAt(c, ch.Id, level).empty()) << ch.Id << level;
  const auto level1 = SpellsAt(c, "honest", 1);
  // Fatal on purpose: the next line reads index 3, which must exist.
  ASSERT_GE(level1.size(), 4u);
  // The position counts here, not just the presence: the fourth spell of level 1 by display order,
  // and the first of level 2 below. Changing an Order value in the content can break this.
  EXPECT_EQ(level1[3], "EliminateHigh");
  EXPECT_EQ(SpellsAt(c, "honest", 2).at(0), "Return");
  const json list = c.CharacterList("ja");
  EXPECT_EQ(list[0]["Id"], "honest");
  EXPECT_TRUE(list[0].contains("name"));
  EXPECT_TRUE(list[0].contains("description"));
}

TEST(RulesContent, SoloHasAtLeastThreeDifficultiesWithRewardsAndDifferentStrategies) {
  const Content& c = TheContent();
  ASSERT_GE(c.Difficulties.size(), 3u);
  std::set<Strategy> strategies;
  for (const Difficulty& d : c.Difficulties) {
    EXPECT_GT(d.Reward, 0);
    // A difficulty refers to its character by id, so the id has to resolve to a loaded character.
    EXPECT_NE(c.FindCharacter(d.CharacterId), nullptr);
    strategies.insert(d.Play);
  }
  // Counts distinct strategies rather than difficulties, so a further difficulty may reuse a
  // strategy but may not leave one out.
  EXPECT_EQ(strategies.size(), 3u);
  EXPECT_EQ(c.Difficulties.back().Play, Strategy::Master);
}

TEST(RulesContent, TheMatchNumbersComeFromTheContent) {
  const Content& c = TheContent();
  EXPECT_EQ(c.Match.HealthBet, 20);
  EXPECT_EQ(c.Match.Rule(Spell::EliminateHigh).Level, 1);
  EXPECT_EQ(c.Match.Rule(Spell::Return).Level, 2);
  EXPECT_GT(c.Match.Rule(Spell::PerfectDraw).Mana, 0);
}

TEST(RulesContent, BadContentIsRefusedWithTheFileAndTheProblem) {
  // Reads the raw JSON without going through Content::Load, so the test can damage one document at
  // a time. A file that cannot be opened yields empty text, on which json::parse throws.
  auto read = [](const char* name) {
    std::ifstream in(DefaultContentDir() + "/" + name);
    std::stringstream b;
    b << in.rdbuf();
    return json::parse(b.str());
  };
  const json spells = read("spells.json"), characters = read("characters.json"), solo = read("solo.json"),
             match = read("match.json");
  // Returns the refusal's message, or an empty string if the content was accepted. The catch takes
  // std::runtime_error alone; nlohmann's own exceptions do not derive from it, so one that escaped
  // Parse would fail the test instead of counting as a refusal.
  auto problem = [&](json sp, json ch, json so, json ma) -> std::string {
    try {
      Content::Parse(sp, ch, so, ma);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  // The untouched files must pass first, otherwise the messages below could come from something
  // other than the one change made.
  EXPECT_EQ(problem(spells, characters, solo, match), "");
  json missing = spells;
  missing.erase(missing.begin());
  EXPECT_NE(problem(missing, characters, solo, match).find("every spell"), std::string::npos);
  json unknown = characters;
  unknown[0]["Spells"].push_back("Fireball");
  EXPECT_NE(problem(spells, unknown, solo, match).find("Fireball"), std::string::npos);
  json noJa = spells;
  // Takes the Japanese name from a single spell and leaves its English one in place.
  noJa[2]["Name"].erase("ja");
  EXPECT_NE(problem(noJa, characters, solo, match).find("ja"), std::string::npos);
  json badSeason = solo;
  badSeason["Season"]["FirstStart"] = "yesterday";
  EXPECT_NE(problem(spells, characters, badSeason, match).find("FirstStart"), std::string::npos);
}

TEST(RulesContent, SeasonsFollowEachOtherAndEndsInIsWrittenInTheCallersLanguage) {
  const Content& c = TheContent();
  const Millis first = c.Season.FirstStart;
  const SeasonNow s1 = c.SeasonAt(first + 1000);
  EXPECT_EQ(s1.Id, "1");
  EXPECT_EQ(s1.EndsAt, first + c.Season.Length);
  // A season includes its start and excludes its end: at exactly FirstStart + Length the second
  // one is already running.
  EXPECT_EQ(c.SeasonAt(first + c.Season.Length).Id, "2");

  // The text keeps the two largest units and drops the rest: 12 days 3 hours 5 minutes loses its
  // minutes. A zero second unit stays, as in "1 day 0 hours". Below an hour there are minutes
  // alone, and 30,000 ms still reads "1 minute", so "Ended" is left for 0.
  struct Case {
    Millis left;
    const char* en;
    const char* ja;
  } cases[] = {
      {((12 * 24 + 3) * 60 + 5) * 60'000LL, "12 days 3 hours", "12日3時間"},
      {(1 * 24 * 60) * 60'000LL, "1 day 0 hours", "1日0時間"},
      {(5 * 60 + 20) * 60'000LL, "5 hours 20 minutes", "5時間20分"},
      {(1 * 60 + 1) * 60'000LL, "1 hour 1 minute", "1時間1分"},
      {7 * 60'000LL, "7 minutes", "7分"},
      {30'000, "1 minute", "1分"},
      {0, "Ended", "終了"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(EndsInText(k.left, "en"), k.en);
    // A tag with a region selects its base language, and the empty tag below falls back to
    // English.
    EXPECT_EQ(EndsInText(k.left, "ja-JP"), k.ja);
    EXPECT_EQ(EndsInText(k.left, ""), k.en);
  }
}

TEST(RulesContent, UtcTimesAreReadExactlyAndMalformedOnesRefused) {
  EXPECT_EQ(ParseUtc("1970-01-01T00:00:00Z"), 0);
  // The day after 29 February 2000: 11,017 days of 86,400 s plus 45,015 s for 12:30:15. Missing
  // that leap day would give a result one day short.
  EXPECT_EQ(ParseUtc("2000-03-01T12:30:15Z"), 951'913'815'000LL);
  EXPECT_FALSE(ParseUtc("2000-13-01T00:00:00Z"));
  EXPECT_FALSE(ParseUtc("2000-01-01 00:00:00"));
}

TEST(RulesContent, TheTutorialsSpellResourceAgreesWithTheMasterData) {
  const std::string path = std::string(ORVANE_SOURCE_DIR) + "/assets/Text/Json/Spells.json";
  std::ifstream in(path);
  // Stops here with the path and the target to build; going on would end in a parse error on empty
  // text.
  ASSERT_TRUE(in) << path << " is made by the build (target orvane_tutorial_spells)";
  std::stringstream b;
  b << in.rdbuf();
  // Compares the complete documents. The order of keys inside an object does not matter, but the
  // order of the spells in the array does.
  EXPECT_EQ(json::parse(b.str()), TheContent().SpellMasters("en"));
}

}  // namespace
}  // namespace rules
