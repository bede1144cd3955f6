// Whole matches over the real protocol against a real server: scripted clients that listen to the
// match node and act on their turns, for a solo match against the computer and an online match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/server/game/game_fixture.hpp"

namespace gametest {
namespace {

// The scripted player: draws below 17 while it may, stays otherwise.
std::string Choose(const json& match, const std::string& me) {
  // A hand of 16 draws and a hand of 17 stays. When CanDraw is false the player stays whatever the
  // sum.
  const json& hand = HandOf(match, me);
  return SumOf(hand) < 17 && hand["CanDraw"].get<bool>() ? "v1_gameDraw" : "v1_gameStay";
}

// The latest value of a listened node: the next event, then whatever else has already arrived.
std::optional<json> NextValue(srvtest::EventStreamClient& stream) {
  // Waits up to 10 s for the first event, which must be a put. The zero timeouts after it take
  // further events without waiting, and other event names among those are skipped.
  auto event = stream.Next(std::chrono::seconds(10));
  if (!event || event->Name != "put") return std::nullopt;
  // Each put replaces the value as a whole, so this relies on the events carrying the full node
  // rather than a change below it.
  json value = event->Data["data"];
  while (auto more = stream.Next(std::chrono::milliseconds(0))) {
    if (more->Name == "put") value = more->Data["data"];
  }
  return value;
}

struct Outcome {
  json last;
  int actions = 0, games = 0;
  bool computerActed = false;
};

// Plays a solo match to its end as `me`.
Outcome PlaySolo(Client& me, const std::string& difficulty) {
  // Starts the match, then acts at most once per snapshot and waits for the next one. Failing to
  // start, a missing snapshot or too many steps throws and fails the test.
  const Answer made =
      me.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", difficulty}});
  if (!made.Ok()) throw std::runtime_error(made.Message);
  const std::string path = made.Result["matchPath"];
  auto stream = me.Listen("single-matches", path);
  EXPECT_EQ(stream->Status(), 200);
  Outcome out;
  // The bound turns a match that never finishes into a failure instead of a hang.
  for (int step = 0; step < 2000; ++step) {
    auto value = NextValue(*stream);
    if (!value) throw std::runtime_error("no snapshot arrived");
    const json& m = *value;
    // Copied before any check, so the returned outcome holds the final snapshot.
    out.last = m;
    // The log may be absent from a snapshot, and the default makes that an empty loop.
    for (const json& run : m["Game"].value("ActionLog", json::array()))
      if (run["UserId"] != me.Id()) out.computerActed = true;
    // Checked before the turn: a finished match may still name a turn user, and acting on it would
    // fail.
    if (MatchOver(m)) return out;
    // Between games and on the computer's turn there is nothing to send, so the loop waits for the
    // next snapshot.
    if (m["Game"]["IsGameSet"] == true || m["Game"]["TurnUserId"] != me.Id()) continue;
    const Answer r = me.Act(Choose(m, me.Id()), "single-matches", path);
    EXPECT_TRUE(r.Ok()) << r.Message;
    ++out.actions;
  }
  throw std::runtime_error("the match did not end");
}

TEST(GameEndToEnd, AWholeSoloMatchAgainstTheComputerPaysTheRewardWhenWon) {
  GameServer g;
  Client me(g.Server);
  me.Call("v1_userLookupUser");
  Outcome won;
  int played = 0;
  // Only a win breaks out, so `played` counts the matches not won and reaches 6 when there was no
  // win.
  for (; played < 6; ++played) {
    Outcome o = PlaySolo(me, "novice");
    EXPECT_TRUE(o.computerActed);
    EXPECT_GT(o.actions, 0);
    if (o.last.value("Winner", "") == me.Id()) {
      won = o;
      break;
    }
    // Checked after every match that was not won, so the 100 gold at the end can only come from
    // the single win.
    EXPECT_EQ(me.Call("v1_homeAll").Result["User"]["Gold"], 0) << "a lost match pays nothing";
  }
  ASSERT_LT(played, 6) << "the draw-below-17 player should beat the novice within six matches";
  EXPECT_TRUE(won.last["Game"]["IsGameSet"].get<bool>() || won.last["Game"].contains("Surrenderer"));
  EXPECT_FALSE(won.last["Users"][0].contains("RatingAfterMatch")) << "solo matches are not rated";
  const json home = me.Call("v1_homeAll").Result;
  EXPECT_EQ(home["User"]["Gold"], 100);
  EXPECT_EQ(home["SoloDifficulties"][0]["IsCleared"], true);
  // The win clears the first difficulty and opens the second, which the call below confirms by
  // starting a match on it.
  EXPECT_EQ(home["SoloDifficulties"][1]["canChallenge"], true);
  EXPECT_TRUE(
      me.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "adept"}}).Ok());
  // The one running match is the adept match just started; the finished ones are no longer
  // counted.
  EXPECT_EQ(g.Service->RunningMatches(), 1u);
}

TEST(GameEndToEnd, TheMastersSpellsAndLevelUpsReachThePlayerAsSnapshots) {
  // The same content with the master as the first, open difficulty.
  srvtest::TempDir dir;
  for (const auto& file : std::filesystem::directory_iterator(rules::DefaultContentDir()))
    std::filesystem::copy(file.path(), dir.Path() / file.path().filename());
  // The temporary stream is gone at the end of this statement, before the same file is written
  // again below.
  json solo = json::parse(std::ifstream(dir.Path() / "solo.json"));
  std::swap(solo["Difficulties"][0], solo["Difficulties"][2]);
  std::ofstream(dir.Path() / "solo.json") << solo.dump();
  GameServer g(TestConfig({{"ContentDir", dir.Path().string()}}));
  Client me(g.Server);
  std::set<std::string> seen;
  // Names are gathered over three matches, and each adds only the log of its last snapshot. One
  // match without a spell there does not fail the test.
  for (int match = 0; match < 3; ++match) {
    const Outcome o = PlaySolo(me, "master");
    EXPECT_TRUE(o.computerActed);
    for (const json& run : o.last["Game"].value("ActionLog", json::array()))
      if (run["UserId"] == "cpu:master")
        for (const json& a : run["Actions"]) seen.insert(a["Name"].get<std::string>());
    EXPECT_GE(StatusOf(o.last, "cpu:master")["Level"].get<int>(), 2) << "the master levels up";
  }
  EXPECT_TRUE(seen.count("Spell")) << "the master casts spells";
}

TEST(GameEndToEnd, AWholeOnlineMatchBetweenTwoScriptedClients) {
  GameServer g;
  Client a(g.Server), b(g.Server), stranger(g.Server);
  a.Call("v1_userUpdateUserName", {{"name", "Ann"}});
  b.Call("v1_userUpdateUserName", {{"name", "Ben"}});

  // The lobby: queue, wait for the match path in the queue entry, join, wait until both joined.
  auto queueA = a.Listen("match-queues", a.Id());
  ASSERT_TRUE(a.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Ok());
  ASSERT_TRUE(b.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "sage"}}).Ok());
  std::string path;
  // The first values of the queue entry may lack the path, so up to five are read. The object
  // check matters because value() throws on a null, which a missing entry would give.
  for (int i = 0; i < 5 && path.empty(); ++i)
    if (auto v = NextValue(*queueA); v && v->is_object()) path = v->value("matchPath", "");
  ASSERT_FALSE(path.empty());
  EXPECT_NE(stranger.GetStatus("matches", path), 200) << "only the players read the match";
  for (Client* c : {&a, &b})
    ASSERT_TRUE(c->Call("v1_matchMakingJoin", {{"matchType", "matches"}, {"matchPath", path}}).Ok());

  auto streamA = a.Listen("matches", path);
  // Opened before play starts but not read until the end, so B's snapshots wait in its stream
  // while A's listener drives the loop.
  auto streamB = b.Listen("matches", path);
  ASSERT_EQ(streamB->Status(), 200);
  json last;
  int actions = 0;
  for (int step = 0; step < 2000; ++step) {
    auto value = NextValue(*streamA);
    ASSERT_TRUE(value) << "no snapshot arrived";
    last = *value;
    for (const json& u : last["Users"]) ASSERT_EQ(u["IsJoined"], true);
    if (MatchOver(last)) break;
    if (last["Game"]["IsGameSet"] == true) continue;
    // One loop plays both sides: A's snapshot names whose turn it is, and that client sends the
    // action.
    Client& turn = last["Game"]["TurnUserId"] == a.Id() ? a : b;
    const Answer r = turn.Act(Choose(last, turn.Id()), "matches", path);
    ASSERT_TRUE(r.Ok()) << r.Message;
    ++actions;
  }
  // The loop also ends when its 2000 steps run out, so a finished match has to be confirmed here.
  ASSERT_TRUE(MatchOver(last));
  EXPECT_GT(last["GameCount"].get<int>(), 1);
  EXPECT_TRUE(last["Game"]["IsGameSet"].get<bool>()) << "the last game ends in the same snapshot";
  const std::string winner = last.value("Winner", "");
  for (const json& u : last["Users"]) {
    ASSERT_TRUE(u.contains("RatingAfterMatch"));
    // The match stores the new rating as text while the user record returns a number, so it is
    // converted before comparing.
    const int after = std::stoi(u["RatingAfterMatch"].get<std::string>());
    Client& who = u["Id"] == a.Id() ? a : b;
    EXPECT_EQ(who.Call("v1_userLookupUser").Result["Rating"], after);
    // Without a winner no direction is expected. Otherwise the winner must be above 1500 and the
    // other player must not be.
    if (!winner.empty()) {
      EXPECT_EQ(after > 1500, u["Id"] == winner);
    }
  }
  // B's own listener saw the same end.
  json seenByB;
  // Goes through the waiting snapshots until the final one, which must equal the one A saw last.
  while (auto v = NextValue(*streamB)) {
    seenByB = *v;
    if (MatchOver(seenByB)) break;
  }
  EXPECT_EQ(seenByB, last);
  const json ranking = a.Get("ranking", "");
  ASSERT_EQ(ranking.size(), 2u) << "the stranger never looked itself up";
  // The ranking comes with the highest rating first; equal ratings are allowed.
  EXPECT_GE(ranking[0]["Rating"].get<int>(), ranking[1]["Rating"].get<int>());
  EXPECT_EQ(g.Service->RunningMatches(), 0u);
}

}  // namespace
}  // namespace gametest
