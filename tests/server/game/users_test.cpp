// Users: created at the first lookup, kept across restarts, names and avatars checked.
#include <gtest/gtest.h>

#include "tests/server/game/game_fixture.hpp"

namespace gametest {
namespace {

// A first lookup both creates and returns the user, so one call gives the record whose starting
// values are checked here.
TEST(GameUsers, TheFirstLookupCreatesTheUserWithTheStartingValues) {
  GameServer g;
  Client a(g.Server);
  const Answer first = a.Call("v1_userLookupUser");
  ASSERT_TRUE(first.Ok()) << first.Message;
  const json& u = first.Result;
  EXPECT_EQ(u["Id"], a.Id());
  EXPECT_EQ(u["Rating"], 1500);
  EXPECT_EQ(u["Gold"], 0);
  EXPECT_EQ(u["DidTutorial"], false);
  EXPECT_EQ(u["AvatarImageName"], "0");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // name begins with "Player "; what follows is left open.
  EXPECT_EQ(u["Name"].get<std::string>().rfind("Player ", 0), 0u);
  EXPECT_EQ(a.Call("v1_userLookupUser").Result, u) << "the same user the second time";
}

TEST(GameUsers, TheTutorialFlagNameAndAvatarSurviveARestart) {
  GameServer g;
  Client a(g.Server);
  EXPECT_EQ(a.Call("v1_userCompleteTutorial").Result["DidTutorial"], true);
  EXPECT_EQ(a.Call("v1_userUpdateUserName", {{"name", "Ada, the 2nd"}}).Result["Name"], "Ada, the 2nd");
  EXPECT_EQ(a.Call("v1_userUpdateAvatarImageName", {{"avatarImageName", "3"}}).Result["AvatarImageName"],
            "3");
  // The restart keeps the data directory but may change the port. The client asks the server for
  // its port on each call, so it can go on with the token it already has.
  g.Server.Restart();
  const json u = a.Call("v1_userLookupUser").Result;
  EXPECT_EQ(u["DidTutorial"], true);
  EXPECT_EQ(u["Name"], "Ada, the 2nd");
  EXPECT_EQ(u["AvatarImageName"], "3");
}

TEST(GameUsers, NamesFollowTheLobbysRulesAndRefusalsChangeNothing) {
  GameServer g;
  Client a(g.Server);
  const std::string before = a.Call("v1_userLookupUser").Result["Name"];
  // The name is held as JSON so that a non-string such as 42 can be sent too. The pair of 21 and
  // 22 characters pins the length limit from both sides.
  struct Case {
    json name;
    bool ok;
  } cases[] = {
      {"A", true},           {std::string(21, 'x'), true},  {"Tom Riddle, 3", true},
      {"", false},           {std::string(22, 'x'), false}, {"Zoë", false},
      {"semi;colon", false}, {"tab\there", false},          {"   ", false},
      {42, false},
  };
  for (const Case& c : cases) {
    const Answer r = a.Call("v1_userUpdateUserName", {{"name", c.name}});
    EXPECT_EQ(r.Ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(r.Status, "INVALID_ARGUMENT") << c.name;
      EXPECT_FALSE(r.Message.empty());
    }
  }
  // The loop's accepted names replaced the original, the last with "Tom Riddle, 3". Putting it
  // back first means the final lookup shows whether the refused empty name changed anything.
  a.Call("v1_userUpdateUserName", {{"name", before}});
  EXPECT_EQ(a.Call("v1_userUpdateUserName", {{"name", ""}}).Status, "INVALID_ARGUMENT");
  EXPECT_EQ(a.Call("v1_userLookupUser").Result["Name"], before);
}

TEST(GameUsers, OnlyTheFourAvatarsCanBeChosen) {
  GameServer g;
  Client a(g.Server);
  for (const char* ok : {"0", "1", "2", "3"})
    EXPECT_TRUE(a.Call("v1_userUpdateAvatarImageName", {{"avatarImageName", ok}}).Ok()) << ok;
  // The number 1 must be refused although the string "1" is accepted above.
  for (const json& bad : {json("4"), json("../0"), json(""), json(1)})
    EXPECT_EQ(a.Call("v1_userUpdateAvatarImageName", {{"avatarImageName", bad}}).Status, "INVALID_ARGUMENT")
        << bad;
  // "3" was the last accepted choice, so finding it here shows that the refusals left the avatar
  // alone.
  EXPECT_EQ(a.Call("v1_userLookupUser").Result["AvatarImageName"], "3");
}

TEST(GameUsers, UserRecordsAreNotReadableByClients) {
  GameServer g;
  Client a(g.Server);
  // Creates the record first, so the refusal below concerns a user that exists, read with that
  // user's own token.
  a.Call("v1_userLookupUser");
  EXPECT_NE(a.GetStatus("users", "users/" + a.Id()), 200);
  EXPECT_NE(a.GetStatus("match-states", ""), 200);
}

TEST(GameUsers, TheRankingListsUsersByRating) {
  GameServer g;
  Client a(g.Server), b(g.Server);
  // No lookup comes before this call, so the rename itself has to create the user for two rows to
  // appear.
  a.Call("v1_userUpdateUserName", {{"name", "Alpha"}});
  b.Call("v1_userLookupUser");
  const json ranking = a.Get("ranking", "");
  ASSERT_TRUE(ranking.is_array());
  ASSERT_EQ(ranking.size(), 2u);
  // Both ratings are equal, so rows are told apart by Id and their order is not checked.
  for (const json& row : ranking) {
    EXPECT_EQ(row["Rating"], 1500);
    EXPECT_TRUE(row.contains("AvatarImageName"));
    if (row["Id"] == a.Id()) {
      EXPECT_EQ(row["Name"], "Alpha");
    }
  }
}

}  // namespace
}  // namespace gametest
