// The game functions on a running match: checks and refusals, the server's turn clock, forced ends,
// retiring, ratings, a match that goes on after a restart, and the removal of finished matches.
#include <gtest/gtest.h>

#include "tests/server/game/game_fixture.hpp"

namespace gametest {
namespace {

// Plays matches through the HTTP functions of a real server and compares the answers with the
// snapshots read back from the nodes. Online does the setup: the server is declared first because
// both clients sign up on it, then the constructor pairs and joins them, so a test starts inside a
// running match. Turn() and Other() read the snapshot anew at each call but return a fixed client,
// so a reference kept from them does not follow the turn. Time moves when a test advances the
// clock, and a Tick() or an action then has to follow for a limit to take effect.
struct Online {
  GameServer g;
  Client a{g.Server}, b{g.Server};
  std::string path;
  explicit Online(json config = TestConfig()) : g(config) { path = PairUp(a, b); }
  json Match() { return a.Get("matches", path); }
  Client& Turn() { return Match()["Game"]["TurnUserId"] == a.Id() ? a : b; }
  Client& Other() { return Match()["Game"]["TurnUserId"] == a.Id() ? b : a; }
};

TEST(GameFunctions, RefusedActionsAnswerWithAReasonAndChangeNothing) {
  Online m;
  Client stranger(m.g.Server);
  Client& t = m.Turn();
  Client& o = m.Other();
  const json before = m.Match();
  struct Case {
    Client* who;
    const char* function;
    // Empty braces make a null json here, whose items() yields nothing, so Act then sends just the
    // match type and path.
    json extra;
    const char* status;
  } cases[] = {
      {&o, "v1_gameDraw", {}, "FAILED_PRECONDITION"},
      {&o, "v1_gameStay", {}, "FAILED_PRECONDITION"},
      {&o, "v1_gameLevelUp", {}, "FAILED_PRECONDITION"},
      {&stranger, "v1_gameDraw", {}, "PERMISSION_DENIED"},
      {&stranger, "v1_gameRetire", {}, "PERMISSION_DENIED"},
      {&t, "v1_gameLevelUp", {}, "FAILED_PRECONDITION"},  // 10 mana, the level-up costs 30
      {&t,
       "v1_gameCastSpell",
       {{"spellId", "EliminateHigh"}, {"spellArg", nullptr}, {"spellMana", 5}},
       "INVALID_ARGUMENT"},
      {&t,
       "v1_gameCastSpell",
       {{"spellId", "Fireball"}, {"spellArg", nullptr}, {"spellMana", 10}},
       "INVALID_ARGUMENT"},
      {&t,
       "v1_gameCastSpell",
       {{"spellId", "EliminateHigh"}, {"spellArg", 3}, {"spellMana", 10}},
       "INVALID_ARGUMENT"},
      {&t,
       "v1_gameCastSpell",
       {{"spellId", "Return"}, {"spellArg", nullptr}, {"spellMana", 20}},
       "FAILED_PRECONDITION"},
      {&t,
       "v1_gameCastSpell",
       {{"spellId", "Exchange"}, {"spellArg", nullptr}, {"spellMana", 30}},
       "FAILED_PRECONDITION"},
      {&t, "v1_gameForceEndMatch", {}, "FAILED_PRECONDITION"},
  };
  // The cases share one match and their clients were chosen before the loop, so each must be
  // refused: one accepted draw would pass the turn and make t and o the wrong players for the
  // cases after it.
  for (const Case& c : cases) {
    const Answer r = c.who->Act(c.function, "matches", m.path, c.extra);
    EXPECT_EQ(r.Status, c.status) << c.function << " " << c.extra;
    EXPECT_FALSE(r.Message.empty());
  }
  // t holds the turn, so the status comes from how the match is addressed: an unknown path, an
  // unknown type, then no path at all.
  EXPECT_EQ(t.Act("v1_gameDraw", "matches", "no-such-match").Status, "NOT_FOUND");
  EXPECT_EQ(t.Act("v1_gameDraw", "elsewhere", m.path).Status, "INVALID_ARGUMENT");
  EXPECT_EQ(t.Call("v1_gameDraw", {{"matchType", "matches"}}).Status, "INVALID_ARGUMENT");
  // json compares by content, so this covers the whole snapshot: hands, deck, mana, log and turn
  // must be as they were before the first refused call.
  EXPECT_EQ(m.Match(), before);
}

TEST(GameFunctions, AnAcceptedActionReachesThePlayersAsANewSnapshot) {
  Online m;
  Client& t = m.Turn();
  Client& o = m.Other();
  const json before = m.Match();
  ASSERT_TRUE(t.Act("v1_gameDraw", "matches", m.path).Ok());
  const json after = m.Match();
  EXPECT_EQ(HandOf(after, t.Id())["NumberCards"].size(), 2u);
  // The bonus is added to the mana read before the draw: from 10, t goes to 20.
  EXPECT_EQ(StatusOf(after, t.Id())["Mana"], StatusOf(before, t.Id())["Mana"].get<int>() + 10);
  EXPECT_EQ(StatusOf(after, t.Id())["BonusManaText"], "Draw Bonus");
  EXPECT_EQ(after["Game"]["TurnUserId"], o.Id());
  EXPECT_EQ(after["Game"]["Deck"].size(), 8u);
  const Answer cast = o.Act("v1_gameCastSpell", "matches", m.path,
                            {{"spellId", "EliminateHigh"}, {"spellArg", nullptr}, {"spellMana", 10}});
  ASSERT_TRUE(cast.Ok()) << cast.Message;
  const json spelled = m.Match();
  EXPECT_EQ(HandOf(spelled, o.Id())["UsedSpells"][0]["Id"], "EliminateHigh");
  const json& run = spelled["Game"]["ActionLog"].back();
  EXPECT_EQ(run["UserId"], o.Id());
  EXPECT_EQ(run["Actions"][0]["SpellId"], "EliminateHigh");
  EXPECT_EQ(spelled["Game"]["TurnUserId"], o.Id()) << "a spell does not end the turn";
  EXPECT_EQ(o.Act("v1_gameCastSpell", "matches", m.path,
                  {{"spellId", "EliminateHigh"}, {"spellArg", nullptr}, {"spellMana", 10}})
                .Status,
            "FAILED_PRECONDITION")
      << "once per game";
}

TEST(GameFunctions, APlayerWhoLetsTheTurnRunOutStaysOnTheServersSide) {
  // The long delay keeps the finished game in the snapshot. With the fixture's 0 the next game is
  // dealt at once, and the IsGameSet check at the end could meet that one instead.
  Online m(TestConfig({{"NextGameDelaySeconds", 600}}));
  Client& t = m.Turn();
  Client& o = m.Other();
  // The first turn: 30 s limit, 10 s grace and 22 s for the match and game start dialogs.
  m.g.Server.Clock().Advance(std::chrono::seconds(61));
  // 61 s is one short of 30 + 10 + 22 = 62, so this sweep must leave the turn alone; 2 s more make
  // 63, and the next sweep forces the stay.
  m.g.Service->Tick();
  // HandOf returns a reference into the temporary snapshot, which is valid only until this
  // statement ends. To use a hand again, keep the snapshot in a variable, as after does below.
  EXPECT_EQ(HandOf(m.Match(), t.Id())["IsStay"], false);
  m.g.Server.Clock().Advance(std::chrono::seconds(2));
  m.g.Service->Tick();
  const json after = m.Match();
  EXPECT_EQ(HandOf(after, t.Id())["IsStay"], true);
  EXPECT_EQ(after["Game"]["TurnUserId"], o.Id());
  EXPECT_EQ(t.Act("v1_gameDraw", "matches", m.path).Status, "FAILED_PRECONDITION");
  // A late action after the limit is judged after the forced stay.
  m.g.Server.Clock().Advance(std::chrono::seconds(41));
  // o's turn has no dialog time, so its 30 + 10 = 40 s are over after 41. No Tick() runs here: the
  // draw call itself applies the overdue stay first, and with both players staying the game is
  // set.
  EXPECT_EQ(o.Act("v1_gameDraw", "matches", m.path).Status, "FAILED_PRECONDITION");
  EXPECT_EQ(m.Match()["Game"]["IsGameSet"], true);
}

TEST(GameFunctions, AForcedEndNeedsTheOpponentShownNotAliveForTheWholeWait) {
  Online m;
  Client& a = m.a;
  Client& b = m.b;
  const json answerOfB = json::array({{{"userId", a.Id()}, {"isAlive", false}, {"StatusMessageKey", ""}},
                                      {{"userId", b.Id()}, {"isAlive", true}, {"StatusMessageKey", ""}}});
  m.g.Server.Clock().Advance(std::chrono::seconds(30));
  ASSERT_EQ(b.Put("connection-check", m.path, answerOfB), 200);
  m.g.Server.Clock().Advance(std::chrono::seconds(30));
  EXPECT_EQ(a.Act("v1_gameForceEndMatch", "matches", m.path).Status, "FAILED_PRECONDITION")
      << "B answered 30 s ago";
  const json answerOfA = json::array({{{"userId", a.Id()}, {"isAlive", true}, {"StatusMessageKey", ""}},
                                      {{"userId", b.Id()}, {"isAlive", false}, {"StatusMessageKey", ""}}});
  ASSERT_EQ(a.Put("connection-check", m.path, answerOfA), 200);
  m.g.Server.Clock().Advance(std::chrono::seconds(39));
  // B's last answer is 69 s old here, yet the end is refused: the wait runs from A's list that
  // shows B as not alive, and 39 s of it have passed. At 41 s the same call succeeds.
  EXPECT_EQ(a.Act("v1_gameForceEndMatch", "matches", m.path).Status, "FAILED_PRECONDITION");
  m.g.Server.Clock().Advance(std::chrono::seconds(2));
  ASSERT_TRUE(a.Act("v1_gameForceEndMatch", "matches", m.path).Ok());
  const json end = m.Match();
  EXPECT_EQ(end["RetiredUserId"], b.Id());
  EXPECT_NE(end["RetireReason"].get<std::string>().find("stopped answering"), std::string::npos);
  EXPECT_EQ(end["Winner"], a.Id());
  EXPECT_GT(
      std::stoi(end["Users"][0]["Id"] == a.Id() ? end["Users"][0]["RatingAfterMatch"].get<std::string>()
                                                : end["Users"][1]["RatingAfterMatch"].get<std::string>()),
      1500);
  EXPECT_EQ(a.Act("v1_gameDraw", "matches", m.path).Status, "FAILED_PRECONDITION") << "the match is over";
}

TEST(GameFunctions, ALivenessEntryWithTwoSpellingsOfAFieldCannotMakeAnAnsweringOpponentLookGone) {
  Online m;
  Client& a = m.a;
  Client& b = m.b;
  const json answerOfB = json::array({{{"userId", a.Id()}, {"isAlive", false}, {"StatusMessageKey", ""}},
                                      {{"userId", b.Id()}, {"isAlive", true}, {"StatusMessageKey", ""}}});
  ASSERT_EQ(b.Put("connection-check", m.path, answerOfB), 200);
  // A tries to show B as alive to B's client and as not alive to the server, in one entry.
  json forged = answerOfB;
  // Keys are case sensitive in nlohmann::json, so this entry holds isAlive true and ISALIVE false
  // side by side, and a reader that ignores case could take either one.
  forged[1]["ISALIVE"] = false;
  EXPECT_EQ(a.Put("connection-check", m.path, forged), 400);
  EXPECT_EQ(a.Put("connection-check", m.path + "/1/ISALIVE", false), 400);
  EXPECT_EQ(m.g.Server.Db("connection-check").Read(m.path), answerOfB);
  // Such a list does not reach the server's liveness either, even when it is stored by other means.
  m.g.Server.Db("connection-check").Write(m.path, forged);
  // 45 s is longer than the 41 s that were enough in the forced-end test, so too short a wait
  // cannot explain the refusal below.
  m.g.Server.Clock().Advance(std::chrono::seconds(45));
  EXPECT_EQ(a.Act("v1_gameForceEndMatch", "matches", m.path).Status, "FAILED_PRECONDITION");
  EXPECT_FALSE(m.Match().contains("RetiredUserId"));
}

TEST(GameFunctions, RetiringEndsTheMatchAndMovesTheRatings) {
  Online m;
  m.a.Call("v1_userUpdateUserName", {{"name", "Quitter"}});
  ASSERT_TRUE(m.a.Act("v1_gameRetire", "matches", m.path).Ok());
  const json end = m.Match();
  EXPECT_EQ(end["RetiredUserId"], m.a.Id());
  EXPECT_EQ(end["Winner"], m.b.Id());
  EXPECT_FALSE(end["RetireReason"].get<std::string>().empty());
  const int ra = m.a.Call("v1_userLookupUser").Result["Rating"];
  const int rb = m.b.Call("v1_userLookupUser").Result["Rating"];
  // Both players start at 1500 and 16 points move from the loser to the winner: 1500 - 16 = 1484
  // and 1500 + 16 = 1516.
  EXPECT_EQ(ra, 1484);
  EXPECT_EQ(rb, 1516);
  const json ranking = m.a.Get("ranking", "");
  EXPECT_EQ(ranking[0]["Id"], m.b.Id());
  EXPECT_EQ(ranking[1]["Rating"], 1484);
  EXPECT_EQ(m.g.Service->RunningMatches(), 0u);
}

TEST(GameFunctions, ASoloMatchHasNoOpponentToForceOut) {
  GameServer g;
  Client a(g.Server);
  const std::string path =
      a.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "novice"}})
          .Result["matchPath"];
  // 100 s is more than double the 41 s that suffice in an online match, so the refusal cannot come
  // from too short a wait.
  g.Server.Clock().Advance(std::chrono::seconds(100));
  EXPECT_EQ(a.Act("v1_gameForceEndMatch", "single-matches", path).Status, "FAILED_PRECONDITION");
}

TEST(GameFunctions, ARunningMatchGoesOnAfterARestart) {
  Online m;
  Client& t = m.Turn();
  ASSERT_TRUE(t.Act("v1_gameDraw", "matches", m.path).Ok());
  const json before = m.Match();
  // Restart replaces the service object, so the new one has to take up the match from stored data.
  // The clients stay usable because they ask the server for its port at every call and their
  // tokens are still accepted.
  m.g.Server.Restart();
  EXPECT_EQ(m.Match(), before);
  Client& next = m.Turn();
  EXPECT_NE(&next, &t);
  const Answer stay = next.Act("v1_gameStay", "matches", m.path);
  ASSERT_TRUE(stay.Ok()) << stay.Status << " " << stay.Message;
  EXPECT_EQ(HandOf(m.Match(), next.Id())["IsStay"], true);
}

// A finished match's nodes stay for the keeping time (the result screens read them), then the
// snapshot, the liveness list and the queue entries that still point at it are removed; a queue
// entry of a player who has queued again is left alone.
TEST(GameFunctions, AFinishedMatchIsRemovedOnceItsKeepingTimeIsOver) {
  Online m(TestConfig({{"KeepFinishedSeconds", 60}}));
  ASSERT_TRUE(m.a.Act("v1_gameRetire", "matches", m.path).Ok());
  EXPECT_EQ(m.g.Service->KeptMatches(), 1u);
  m.g.Server.Clock().Advance(std::chrono::seconds(59));
  m.g.Service->Tick();
  EXPECT_TRUE(m.Match().is_object());
  EXPECT_TRUE(m.a.Get("connection-check", m.path).is_array());
  EXPECT_EQ(m.a.Get("match-queues", m.a.Id())["matchPath"], m.path);
  // B queues again while the old match is still kept. A is not waiting, so B's new entry has no
  // matchPath, and that is what spares it from the removal at 61 s.
  ASSERT_TRUE(m.b.Call("v1_matchMakingOnline", {{"matchType", "matches"}, {"characterId", "honest"}}).Ok());

  m.g.Server.Clock().Advance(std::chrono::seconds(2));
  m.g.Service->Tick();
  // Read through Db and not as a player: Client::Get gives null for a node the player may not read
  // as well, so the direct read is what shows the removal.
  EXPECT_TRUE(m.g.Server.Db("matches").Read(m.path).is_null());
  EXPECT_TRUE(m.g.Server.Db("connection-check").Read(m.path).is_null());
  EXPECT_TRUE(m.g.Server.Db("match-queues").Read(m.a.Id()).is_null());
  const json requeued = m.g.Server.Db("match-queues").Read(m.b.Id());
  EXPECT_TRUE(requeued.is_object() && !requeued.contains("matchPath")) << requeued;
  EXPECT_EQ(m.g.Service->KeptMatches(), 0u);
  // A late liveness write cannot bring the list back.
  EXPECT_EQ(m.a.Put("connection-check", m.path, json::array({{{"userId", m.a.Id()}, {"isAlive", true}}})),
            403);
  EXPECT_TRUE(m.g.Server.Db("connection-check").Read(m.path).is_null());
}

// Finished solo and online matches left from before a restart are kept from their last update on,
// and liveness lists without a match are removed at the next sweep.
TEST(GameFunctions, FinishedMatchesLeftBeforeARestartAreRemovedInTime) {
  Online m(TestConfig({{"KeepFinishedSeconds", 60}}));
  Client& solo = m.a;
  const std::string soloPath =
      solo.Call("matchMakingSingle", {{"matchType", "single-matches"}, {"difficultyId", "novice"}})
          .Result["matchPath"];
  ASSERT_TRUE(solo.Act("v1_gameRetire", "single-matches", soloPath).Ok());
  ASSERT_TRUE(m.a.Act("v1_gameRetire", "matches", m.path).Ok());
  m.g.Server.Db("connection-check").Write("strayList", json::array({{{"userId", "x"}, {"isAlive", false}}}));
  m.g.Server.Clock().Advance(std::chrono::seconds(30));
  m.g.Server.Restart();
  // The restarted service counts the online match, the solo match and the stray list.
  EXPECT_EQ(m.g.Service->KeptMatches(), 3u);
  m.g.Service->Tick();
  EXPECT_TRUE(m.g.Server.Db("connection-check").Read("strayList").is_null());
  EXPECT_TRUE(m.Match().is_object());
  EXPECT_TRUE(m.g.Server.Db("single-matches").Read(soloPath).is_object());
  // 30 s before the restart and 31 s after it make 61, past the 60 s of keeping. Had the count
  // begun anew at the restart, the nodes would still be there.
  m.g.Server.Clock().Advance(std::chrono::seconds(31));
  m.g.Service->Tick();
  EXPECT_TRUE(m.g.Server.Db("matches").Read(m.path).is_null());
  EXPECT_TRUE(m.g.Server.Db("connection-check").Read(m.path).is_null());
  EXPECT_TRUE(m.g.Server.Db("single-matches").Read(soloPath).is_null());
  EXPECT_TRUE(m.g.Server.Db("match-queues").Read(m.b.Id()).is_null());
}

}  // namespace
}  // namespace gametest
