// Tests of the match snapshot records: reading a snapshot, null versus empty, lookups, enums.
#include "match/entities/match_entities.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "match/entities/enum_extensions.hpp"

namespace {

using namespace Orvane::Scripts::Match::Entities;
using Orvane::Scripts::Common::EnumExtensions;

// Checks what ReadMatch makes of JSON text and JSON trees, then the queries and enum texts of the
// records it fills. Fixture supplies the snapshot text from disk and Capitalized rewrites its
// keys, so that both spellings can be read and compared as records and as rec::Dump text. The
// later tests use short inline JSON or records built by hand, and no test depends on another
// having run. Fixture does not report a file that fails to open: it returns an empty string, and
// the problem appears in the test that reads it.
std::string Fixture() {
  std::ifstream in(std::string(ORVANE_SOURCE_DIR) + "/tests/match/entities/mid_game_snapshot.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same tree with every object key's first letter upper-cased (the field names' own case).
nlohmann::json Capitalized(const nlohmann::json& j) {
  // Arrays keep their order and are walked too, so keys inside list entries also change:
  // {"users":[{"id":"a"}]} becomes {"Users":[{"Id":"a"}]}.
  if (j.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : j) out.push_back(Capitalized(e));
    return out;
  }
  // Strings, numbers, booleans and null come back untouched; only keys are rewritten, never
  // values.
  if (!j.is_object()) return j;
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : j.items()) {
    std::string k = key;
    // The cast to unsigned char is needed because toupper is undefined for negative char values. A
    // key that starts with a digit, such as "0", stays as it is.
    k[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(k[0])));
    out[k] = Capitalized(value);
  }
  return out;
}

TEST(MatchEntities, AMidGameSnapshotReadsIntoTheRecords) {
  // The text is a temporary that is gone after this statement, so nothing in the records may point
  // into it.
  const auto match = ReadMatch(std::string_view(Fixture()));
  ASSERT_NE(match, nullptr);
  // This value does not fit in 32 bits, so the field has to be a 64-bit integer.
  EXPECT_EQ(match->UpdatedAt, 1718000000123);
  EXPECT_EQ(match->GameCount, 3);
  EXPECT_EQ(match->RetiredUserId, std::nullopt);
  EXPECT_EQ(match->Winner, std::nullopt);
  // ASSERT leaves the test at once, which keeps the indexing below from running past the end of a
  // short list. The later ASSERT lines guard the optional values in the same way.
  ASSERT_EQ(match->Users.size(), 2u);
  EXPECT_EQ(match->Users[1].CharacterId, "Knight");
  EXPECT_EQ(match->Users[0].RatingAfterMatch, std::nullopt);
  EXPECT_EQ(match->Statuses[0].BonusManaText, "Draw Bonus");
  EXPECT_EQ(match->Statuses[1].BonusManaText, std::nullopt);
  EXPECT_EQ(match->Config.TimeLimit, 30);
  ASSERT_TRUE(match->Game.has_value());
  const GameEntity& game = *match->Game;
  EXPECT_EQ(game.Goal, 24);
  // Comparing the optional list with a vector fails when the list is null, so this covers
  // presence, content and order together.
  EXPECT_EQ(game.Deck, (std::vector<int32_t>{7, 2, 10, 5, 1}));
  ASSERT_EQ(game.Statuses.size(), 2u);
  EXPECT_FALSE(game.Statuses[0].NumberCards[0].IsFace);
  EXPECT_EQ(game.Statuses[1].NumberCards.size(), 4u);
  ASSERT_TRUE(game.Statuses[1].UsedSpells.has_value());
  EXPECT_EQ((*game.Statuses[1].UsedSpells)[1].Argument, std::nullopt);
  // An argument stays text even when it looks like a number.
  EXPECT_EQ((*game.Statuses[0].UsedSpells)[0].Argument, "24");
  ASSERT_TRUE(game.ActionLog.has_value());
  EXPECT_EQ(game.ActionLog->size(), 5u);
  EXPECT_EQ((*game.ActionLog)[2].Actions[0].Name, "Level Up");
  EXPECT_EQ((*game.ActionLog)[2].Actions[0].Effect, std::nullopt);
  EXPECT_EQ(game.Surrenderer, std::nullopt);
}

TEST(MatchEntities, KeysInCamelCaseAndInTheFieldNamesCaseFillTheSameFields) {
  const auto camel = nlohmann::json::parse(Fixture());
  const auto pascal = Capitalized(camel);
  // Proves that the keys really changed; otherwise the comparison below could pass on two
  // identical trees.
  ASSERT_TRUE(pascal.contains("Game"));
  // Both pointers are dereferenced so that the records are compared by value; the pointers
  // themselves would differ.
  EXPECT_EQ(*ReadMatch(pascal), *ReadMatch(camel));
  const std::string fromCamel = rec::Dump(*ReadMatch(camel));
  // Takes the capitalized tree through the text overload as well, since the line above used only
  // the overload for parsed JSON.
  EXPECT_EQ(rec::Dump(*ReadMatch(std::string_view(pascal.dump()))), fromCamel);
  // Writing then reading again gives the same snapshot.
  EXPECT_EQ(rec::Dump(*ReadMatch(std::string_view(fromCamel))), fromCamel);
}

TEST(MatchEntities, NullAbsentAndEmptyListsStayApart) {
  struct Case {
    std::string_view game;
    bool deckNull;
    bool logNull;
  };
  // An absent key and an explicit null both leave the list null, while [] gives a list that is
  // present but empty. The last case writes the log as an object keyed by "0" instead of an array,
  // and it still counts as present.
  const Case cases[] = {
      {R"({"goal":21})", true, true},
      {R"({"goal":21,"deck":null,"actionLog":null})", true, true},
      {R"({"goal":21,"deck":[],"actionLog":[]})", false, false},
      {R"({"goal":21,"deck":[4],"actionLog":{"0":{"userId":"a","actions":[{"name":"Draw"}]}}})", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.game));
    const auto match = ReadMatch(std::string_view("{\"game\":" + std::string(c.game) + "}"));
    ASSERT_TRUE(match && match->Game);
    EXPECT_EQ(!match->Game->Deck.has_value(), c.deckNull);
    EXPECT_EQ(!match->Game->ActionLog.has_value(), c.logNull);
  }
  // A snapshot without a game still yields a match, so callers have to check Game separately from
  // the match pointer.
  EXPECT_FALSE(ReadMatch(std::string_view(R"({"id":"m"})"))->Game.has_value());
}

// A JSON null gives a null pointer, whether it arrives as text or as a parsed value, so callers
// must test the result before using it. A value of the wrong type is not treated as missing or
// zero: it throws.
TEST(MatchEntities, AnEmptyMatchNodeGivesNoMatch) {
  EXPECT_EQ(ReadMatch(std::string_view("null")), nullptr);
  EXPECT_EQ(ReadMatch(nlohmann::json()), nullptr);
  EXPECT_THROW(ReadMatch(std::string_view("{\"gameCount\":\"three\"}")), rec::ReadError);
}

TEST(MatchEntities, IsMatchSetWhenSomeHealthIsBelowOne) {
  struct Case {
    int32_t first, second;
    bool set;
  };
  // The limit lies between 1 and 0: {1, 1} is still open, {0, 5} and {5, 0} are set whichever side
  // is down, and a negative health counts as well.
  const Case cases[] = {{1, 1, false}, {10, 3, false}, {0, 5, true}, {5, 0, true}, {-2, 4, true}};
  for (const Case& c : cases) {
    MatchEntity m;
    m.Statuses = {MatchStatusEntity{.UserId = "a", .CurrentHealth = c.first},
                  MatchStatusEntity{.UserId = "b", .CurrentHealth = c.second}};
    EXPECT_EQ(m.IsMatchSet(), c.set) << c.first << " " << c.second;
  }
  // With no statuses there is no health to be below one, so the answer is false.
  EXPECT_FALSE(MatchEntity{}.IsMatchSet());
}

TEST(MatchEntities, LookupsFindEntriesByExactPlayerId) {
  MatchEntity m;
  // Users and Statuses hold the same ids in opposite order, so a lookup that searched the wrong
  // list would give a different index: "b" is 0 here but 1 in Statuses.
  m.Users = {MatchUserEntity{.Id = "b", .Name = "Bee"}, MatchUserEntity{.Id = "a", .Name = "Ay"}};
  m.Statuses = {MatchStatusEntity{.UserId = "a", .Mana = 1}, MatchStatusEntity{.UserId = "b", .Mana = 2}};
  GameEntity g;
  g.TurnUserId = "a";
  g.Statuses = {GameStatusEntity{.UserId = "a", .HealthBet = 1},
                GameStatusEntity{.UserId = "b", .HealthBet = 2}};

  EXPECT_EQ(m.GetUserIndex("b"), 1);  // position in Statuses, not in Users
  EXPECT_EQ(m.GetUserIndex("a"), 0);
  EXPECT_EQ(m.GetUserIndex("c"), std::nullopt);
  EXPECT_EQ(m.GetUserIndex("A"), std::nullopt);
  EXPECT_EQ(m.GetMatchStatus("b")->Mana, 2);
  EXPECT_EQ(m.GetMatchStatus("B"), nullptr);
  // The opponent lookup does not confirm that the given id belongs to a player. A result that is
  // not null therefore says nothing about the id; only an empty list gives null here.
  EXPECT_EQ(m.GetOpponentMatchStatus("a")->UserId, "b");
  EXPECT_EQ(m.GetOpponentMatchStatus("b")->UserId, "a");
  EXPECT_EQ(m.GetOpponentMatchStatus("nobody")->UserId, "a");  // the first entry
  EXPECT_EQ(m.GetUser("a")->Name, "Ay");
  EXPECT_EQ(m.GetUser("c"), nullptr);
  EXPECT_EQ(MatchEntity{}.GetOpponentMatchStatus("a"), nullptr);

  EXPECT_EQ(g.GetMyGameStatus("b")->HealthBet, 2);
  EXPECT_EQ(g.GetMyGameStatus("c"), nullptr);
  EXPECT_EQ(g.GetOpponentGameStatus("a")->UserId, "b");
  EXPECT_EQ(g.GetOpponentGameStatus("c")->UserId, "a");
  EXPECT_TRUE(g.IsMyTurn("a"));
  EXPECT_FALSE(g.IsMyTurn("b"));
  EXPECT_FALSE(g.IsMyTurn("A"));

  // The non-const forms hand out the entries themselves, for the local simulation.
  g.GetMyGameStatus("a")->IsStay = true;
  // A returned copy would leave this entry unchanged. Since the pointer leads into the vector, it
  // must not be kept across a change that reallocates Statuses.
  EXPECT_TRUE(g.Statuses[0].IsStay);
}

TEST(MatchEntities, EnumerationsTravelByTheirDescriptionTexts) {
  struct Case {
    UserActionNames member;
    std::string_view text;
  };
  const Case actions[] = {{UserActionNames::Draw, "Draw"},           {UserActionNames::Stay, "Stay"},
                          {UserActionNames::Spell, "Spell"},         {UserActionNames::LevelUp, "Level Up"},
                          {UserActionNames::Surrender, "Surrender"}, {UserActionNames::Retire, "Retire"}};
  // Each pair is checked in both directions and through a record's Name, so changing a text on one
  // side only would fail here.
  for (const Case& c : actions) {
    EXPECT_EQ(EnumExtensions::GetDescription(c.member), c.text);
    EXPECT_EQ(EnumExtensions::FromDescription<UserActionNames>(c.text), c.member);
    EXPECT_TRUE(UserActionEntity{.Name = std::string(c.text)}.IsAction(c.member));
  }
  const UserActionEntity levelUp{.Name = "Level Up"};
  EXPECT_EQ(levelUp.GetActionName(), UserActionNames::LevelUp);
  const UserActionEntity wrong{.Name = "LevelUp"};  // the member name is not the text
  // An unknown name gives no value instead of throwing, and IsAction then answers false.
  EXPECT_EQ(wrong.GetActionName(), std::nullopt);
  EXPECT_FALSE(wrong.IsAction(UserActionNames::LevelUp));
  // Pins the numeric value too; a member inserted ahead of Retire could shift it.
  EXPECT_EQ(static_cast<int>(UserActionNames::Retire), 5);

  const std::pair<BonusManaText, std::string_view> bonuses[] = {{BonusManaText::Start, "Start Bonus"},
                                                                {BonusManaText::Draw, "Draw Bonus"},
                                                                {BonusManaText::Stay, "Stay Bonus"},
                                                                {BonusManaText::Goal, "Goal Bonus"}};
  for (const auto& [member, text] : bonuses) {
    EXPECT_EQ(EnumExtensions::GetDescription(member), text);
    EXPECT_EQ(EnumExtensions::FromDescription<BonusManaText>(text), member);
  }
  // EnumName gives the member's own name, GetDescription the longer text: "Stay" against "Stay
  // Bonus". The two are not interchangeable.
  EXPECT_EQ(rec::EnumName(BonusManaText::Stay), "Stay");
}

TEST(MatchEntities, ANewRecordIsEmpty) {
  const MatchEntity m;
  // The exact text fixes the field order, the key case and the defaults: null for unset optionals,
  // [] for plain lists, 0 for numbers. Adding or moving a field of these records means updating
  // this string.
  EXPECT_EQ(rec::Dump(m),
            R"({"Id":"","RetiredUserId":null,"RetireReason":null,"UpdatedAt":0,"Users":[],"Game":null,)"
            R"("GameCount":0,"Statuses":[],"Winner":null,"Config":{"Id":"","TimeLimit":0,"MaxHealth":0,)"
            R"("HealthBet":0,"StartBonusMana":0,"DrawBonusMana":0,"GoalBonusMana":0,"StayBonusMana":0,)"
            R"("NumberOfSurrender":0}})");
}

}  // namespace
