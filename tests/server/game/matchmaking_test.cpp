// Match making: the online queue, pairing, joining, cancelling, the join time-out, and solo matches.
#include <gtest/gtest.h>

#include "tests/server/game/game_fixture.hpp"

namespace gametest {
namespace {

// Follows players from the queue into a match, and out again when it does not start. Queueing
// writes an entry under the player's id; once two players wait, both entries get the same
// matchPath, and a match node and a liveness list appear under that path. Both must then join
// before a draw is accepted, while a cancel, or a join time found expired by Tick(), removes the
// match for both. Solo matches skip the queue and return their path at once.
TEST(GameMatchMaking, TwoWaitingPlayersArePairedIntoAMatchAndALivenessList) {
  GameServer g;
  Client a(g.Server), b(g.Server);
  a.Call("v1_userUpdateUserName", {{"name", "Alice"}});
  const Answer queued = a.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "sage"}});
  ASSERT_TRUE(queued.Ok()) << queued.Message;
  const std::string queuePath = queued.Result["matchQueuePath"];
  EXPECT_EQ(a.Get("match-queues", queuePath).value("matchPath", ""), "") << "nobody to play yet";

  // a queued as sage above and PairUp queues a once more as honest, so the character check below
  // expects the later choice. With join false the match stays as pairing left it.
  const std::string path = PairUp(a, b, false);
  EXPECT_EQ(b.Get("match-queues", b.Id())["matchPath"], path);
  const json match = a.Get("matches", path);
  ASSERT_TRUE(match.is_object());
  ASSERT_EQ(match["Users"].size(), 2u);
  for (const json& u : match["Users"]) EXPECT_EQ(u["IsJoined"], false);
  EXPECT_EQ(match["Users"][0]["CharacterId"], "honest") << "the character of the latest queueing";
  const json list = b.Get("connection-check", path);
  ASSERT_EQ(list.size(), 2u);
  for (const json& e : list) {
    EXPECT_EQ(e["isAlive"], false);
    EXPECT_EQ(e["StatusMessageKey"], "");
  }
  // The liveness list starts with the same player as Users, so an index means the same player in
  // both.
  EXPECT_EQ(list[0]["userId"], match["Users"][0]["Id"]);
}

// A player paired just before a restart still finds the match in the queue entry afterwards.
TEST(GameMatchMaking, APairedMatchsQueueEntriesSurviveARestart) {
  GameServer g;
  Client a(g.Server), b(g.Server);
  const std::string path = PairUp(a, b, false);
  g.Server.Restart();
  EXPECT_EQ(a.Get("match-queues", a.Id())["matchPath"], path);
  // Both joins succeed after the restart, so the match that nobody had joined yet is carried over
  // along with the queue entries.
  for (Client* c : {&a, &b})
    EXPECT_TRUE(c->Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}}).Ok());
}

TEST(GameMatchMaking, TheMatchStartsOnceBothPlayersHaveJoined) {
  GameServer g;
  Client a(g.Server), b(g.Server), stranger(g.Server);
  const std::string path = PairUp(a, b, false);
  const json join = {{"matchType", "matches"}, {"matchPath", path}};
  EXPECT_EQ(stranger.Call("v1_matchMakingJoin", join).Status, "PERMISSION_DENIED");
  EXPECT_EQ(a.Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", "nope"}}).Status,
            "NOT_FOUND");
  EXPECT_EQ(a.Call("v1_matchMakingJoin", {{"matchType", "single-matches"}, {"matchPath", path}}).Status,
            "INVALID_ARGUMENT");
  ASSERT_TRUE(a.Call("v1_matchMakingJoin", join).Ok());
  const json half = a.Get("matches", path);
  EXPECT_EQ(HandOf(half, a.Id())["UserId"], a.Id());
  const std::string turn = half["Game"]["TurnUserId"];
  // After one join the snapshot already has hands and names a turn player, who may be either
  // client, so the caller is picked by id. The same player's draw is accepted below, which leaves
  // the missing join as the reason here.
  EXPECT_EQ((turn == a.Id() ? a : b).Act("v1_gameDraw", "matches", path).Status, "FAILED_PRECONDITION")
      << "no action before both have joined";
  ASSERT_TRUE(b.Call("v1_matchMakingJoin", join).Ok());
  const json started = a.Get("matches", path);
  for (const json& u : started["Users"]) EXPECT_EQ(u["IsJoined"], true);
  EXPECT_TRUE((turn == a.Id() ? a : b).Act("v1_gameDraw", "matches", path).Ok());
}

TEST(GameMatchMaking, AMatchNotJoinedInTimeIsAbandoned) {
  GameServer g;
  Client a(g.Server), b(g.Server);
  const std::string path = PairUp(a, b, false);
  ASSERT_TRUE(a.Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}}).Ok());
  // One player has joined, which does not stop the join clock: the match survives the sweep at 29
  // s and is gone after the one at 31 s.
  g.Server.Clock().Advance(std::chrono::seconds(29));
  g.Service->Tick();
  EXPECT_TRUE(a.Get("matches", path).is_object());
  g.Server.Clock().Advance(std::chrono::seconds(2));
  g.Service->Tick();
  EXPECT_TRUE(a.Get("matches", path).is_null());
  EXPECT_TRUE(a.Get("match-queues", a.Id()).is_null());
  EXPECT_EQ(b.Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}}).Status,
            "NOT_FOUND");
  EXPECT_EQ(g.Service->RunningMatches(), 0u);
}

TEST(GameMatchMaking, CancellingLeavesTheQueueAndGivesUpAPairedMatch) {
  GameServer g;
  Client a(g.Server), b(g.Server), c(g.Server);
  ASSERT_TRUE(a.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Ok());
  ASSERT_TRUE(a.Call("v1_matchMakingCancel").Ok());
  EXPECT_TRUE(a.Get("match-queues", a.Id()).is_null());
  ASSERT_TRUE(b.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Ok());
  // If a were still queued, b would have been paired with it at once and this entry would hold a
  // matchPath.
  EXPECT_FALSE(b.Get("match-queues", b.Id()).contains("matchPath")) << "a cancelled player is not paired";

  ASSERT_TRUE(c.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Ok());
  const std::string path = c.Get("match-queues", c.Id()).value("matchPath", "");
  ASSERT_FALSE(path.empty());
  // b is already paired here, so the cancel has to take back the match as well; c then finds no
  // node and cannot join.
  ASSERT_TRUE(b.Call("v1_matchMakingCancel").Ok());
  EXPECT_TRUE(c.Get("matches", path).is_null());
  EXPECT_EQ(c.Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}}).Status,
            "NOT_FOUND");
}

TEST(GameMatchMaking, MatchMakingChecksItsParameters) {
  GameServer g;
  Client a(g.Server);
  EXPECT_EQ(
      a.Call("v1_matchMakingOnline", {{"matchType", "single-matches"}, {"characterId", "honest"}}).Status,
      "INVALID_ARGUMENT");
  EXPECT_EQ(a.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "wizard"}}).Status,
            "INVALID_ARGUMENT");
  EXPECT_EQ(a.Call("v1_matchMakingOnline", {{"matchType", "matches"}}).Status, "INVALID_ARGUMENT");
  EXPECT_EQ(
      a.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "godlike"}}).Status,
      "INVALID_ARGUMENT");
  EXPECT_EQ(a.Call("matchMakingSingle", {{"matchType", "matches"}, {"difficultyId", "novice"}}).Status,
            "INVALID_ARGUMENT");
}

TEST(GameMatchMaking, ASoloMatchIsMadeOnlyForAnOpenDifficulty) {
  GameServer g;
  Client a(g.Server);
  // A new player has just the first difficulty open, so adept is refused with FAILED_PRECONDITION,
  // unlike godlike in the parameter test, which is INVALID_ARGUMENT.
  const Answer closed =
      a.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "adept"}});
  EXPECT_EQ(closed.Status, "FAILED_PRECONDITION");
  const Answer made =
      a.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "novice"}});
  ASSERT_TRUE(made.Ok()) << made.Message;
  const json match = a.Get("single-matches", made.Result["matchPath"]);
  ASSERT_TRUE(match.is_object());
  EXPECT_EQ(match["Users"][0]["Id"], a.Id()) << "the player is the first user";
  EXPECT_EQ(match["Users"][1]["Id"], "cpu:novice");
  // Neither side needs a join call in a solo match: both users count as joined in the first
  // snapshot, and the player has the turn.
  for (const json& u : match["Users"]) EXPECT_EQ(u["IsJoined"], true);
  EXPECT_EQ(match["Game"]["TurnUserId"], a.Id());
  EXPECT_EQ(match["GameCount"], 1);
}

}  // namespace
}  // namespace gametest
