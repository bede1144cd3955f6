// Every access rule, over HTTP: who may read, listen to and write which node; refusals change nothing.
#include "server/core/access_rules.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

namespace srvtest {
namespace {

using nlohmann::json;

// Players A and B in online match m1 (with its connection-check list), A against the computer in solo
// match s1, A's queue entry, a ranking, and C who plays in nothing.
class AccessRulesTest : public ::testing::Test {
 protected:
  AccessRulesTest() : client(server.Port()) {
    a = server.SignUp();
    b = server.SignUp();
    c = server.SignUp();
    // These writes go straight to the server's databases and not through a client. A is entry 0
    // and B entry 1 of the match, an order that paths such as "m1/Users/1/Id" and "m1/1/userId" in
    // the tests rely on.
    server.Db("matches").Write("m1", {{"Id", "m1"}, {"Users", {{{"Id", a.Uid}}, {{"Id", b.Uid}}}}});
    server.Db("single-matches").Write("s1", {{"Users", {{{"Id", a.Uid}}, {{"Id", "cpu"}}}}});
    server.Db("connection-check").Write("m1", CheckList(true, false));
    server.Db("match-queues").Write(a.Uid, {{"matchPath", "m1"}});
    // An empty path is the root, so the ranking is the whole content of its database.
    server.Db("ranking").Write("", json::array({{{"Id", b.Uid}, {"Rating", 1500}}}));
    // No rule opens this database, which gives the refusal cases a node that does exist.
    server.Db("secrets").Write("x", 1);
  }

  // The key goes into A's entry alone; B's status key stays empty.
  json CheckList(bool aliveA, bool aliveB, const std::string& key = "") const {
    return json::array({{{"userId", a.Uid}, {"isAlive", aliveA}, {"StatusMessageKey", key}},
                        {{"userId", b.Uid}, {"isAlive", aliveB}, {"StatusMessageKey", ""}}});
  }

  // Members are built in the order they are declared, and the client asks the server for its port,
  // so the server has to come first.
  TestServer server;
  HttpClient client;
  Tokens a, b, c;
};

TEST_F(AccessRulesTest, ReadsAndListensFollowTheRules) {
  struct Case {
    std::string Db, Path;
    const Tokens* Who;
    int Status;
  };
  // A match that does not exist answers 403, the same as one with other players. The roots of the
  // match, connection-check and queue databases are closed even to a player who may read a node
  // below them. B may read its own queue entry although none was written, since that right rests
  // on the user id in the path and not on stored data.
  const std::vector<Case> cases = {
      {"matches", "m1", &a, 200},           {"matches", "m1", &b, 200},          {"matches", "m1/Users/0", &b, 200},
      {"matches", "m1", &c, 403},           {"matches", "", &a, 403},            {"matches", "nope", &a, 403},
      {"single-matches", "s1", &a, 200},    {"single-matches", "s1", &b, 403},   {"connection-check", "m1", &a, 200},
      {"connection-check", "m1", &b, 200},  {"connection-check", "m1", &c, 403}, {"connection-check", "", &a, 403},
      {"match-queues", a.Uid, &a, 200},     {"match-queues", a.Uid, &b, 403},    {"match-queues", "", &a, 403},
      {"match-queues", b.Uid, &b, 200},     {"ranking", "", &c, 200},            {"ranking", "0/Rating", &a, 200},
      {"secrets", "x", &a, 403},            {"unknown-db", "", &a, 403},
  };
  for (const auto& k : cases) {
    const auto res = client.Get(k.Db, k.Path, k.Who->IdToken);
    EXPECT_EQ(res.Status, k.Status) << k.Db << "/" << k.Path << ": " << res.Body;
    if (k.Status == 403) {
      EXPECT_NE(res.Json()["error"].get<std::string>().find("permission denied"), std::string::npos);
    }
    // Reading and listening must agree, so each case is tried both ways with the same path and
    // token. On success the first event has to carry the same value as the GET above.
    EventStreamClient listener(server.Port(), k.Db, k.Path, k.Who->IdToken);
    EXPECT_EQ(listener.Status(), k.Status) << "listen " << k.Db << "/" << k.Path;
    if (k.Status == 200) {
      EXPECT_EQ(listener.Next()->Data["data"], res.Json());
    }
  }
  EXPECT_EQ(client.Get("ranking", "", a.IdToken).Json(), json::parse(R"([{"Id": ")" + b.Uid + R"(", "Rating": 1500}])"));
}

TEST_F(AccessRulesTest, ClientsWriteOnlyTheirMatchsConnectionCheckAndKeepItsUserIds) {
  struct Case {
    std::string Db, Path;
    const Tokens* Who;
    json Value;  // null deletes
    int Status;
  };
  // Each altered list starts from CheckList(false, true), which is accepted from a player further
  // down, so the single change made to it is what gets it refused. Here B's id is replaced by C's.
  json renamed = CheckList(false, true);
  renamed[1]["userId"] = c.Uid;
  json extraEntry = CheckList(false, true);
  extraEntry.push_back({{"userId", c.Uid}, {"isAlive", true}});
  json extraKey = CheckList(false, true);
  extraKey[0]["Admin"] = true;
  json badType = CheckList(false, true);
  badType[0]["isAlive"] = "yes";
  // C's list is well formed and fails only because C does not play in m1. The last two rows try a
  // match that does not exist and a write at the root, which would otherwise reach m1 through its
  // parent.
  const std::vector<Case> cases = {
      {"matches", "m1", &a, json{{"Winner", a.Uid}}, 403},
      {"matches", "m1/Winner", &a, a.Uid, 403},
      {"matches", "m1", &a, nullptr, 403},
      {"single-matches", "s1", &a, 1, 403},
      {"match-queues", a.Uid, &a, json{{"matchPath", "x"}}, 403},
      {"ranking", "", &a, json::array(), 403},
      {"secrets", "x", &a, 2, 403},
      {"connection-check", "m1", &c, CheckList(false, true), 403},
      {"connection-check", "m1", &a, renamed, 403},
      {"connection-check", "m1", &a, extraEntry, 403},
      {"connection-check", "m1", &a, extraKey, 403},
      {"connection-check", "m1", &a, badType, 403},
      {"connection-check", "m1", &a, nullptr, 403},
      {"connection-check", "m1/1/userId", &b, c.Uid, 403},
      {"connection-check", "m2", &a, CheckList(true, false), 403},
      {"connection-check", "", &a, json{{"m1", CheckList(true, true)}}, 403},
  };
  // The whole database is kept, so a refused write that still created m2 would show up at the end.
  const json before = server.Db("connection-check").Read("");
  for (const auto& k : cases) {
    // The cases touch several databases, so the target node is also compared before and after its
    // own request.
    const json was = server.Db(k.Db).Read(k.Path);
    // A null value is sent as DELETE, so removal is held to the same rules as writing.
    const auto res = k.Value.is_null() ? client.Delete(k.Db, k.Path, k.Who->IdToken) : client.Put(k.Db, k.Path, k.Value, k.Who->IdToken);
    EXPECT_EQ(res.Status, k.Status) << k.Db << "/" << k.Path << " " << k.Value.dump() << ": " << res.Body;
    EXPECT_EQ(server.Db(k.Db).Read(k.Path), was) << k.Db << "/" << k.Path;
  }
  EXPECT_EQ(server.Db("connection-check").Read(""), before);

  // The players' own writes: the whole list, then one field.
  auto res = client.Put("connection-check", "m1", CheckList(false, true), b.IdToken);
  ASSERT_EQ(res.Status, 200) << res.Body;
  // A successful PUT answers with the value it stored. B may change both entries, A's included, as
  // long as the user ids stay where they are.
  EXPECT_EQ(res.Json(), CheckList(false, true));
  res = client.Put("connection-check", "m1/0/StatusMessageKey", "matchSpeechCheckingCards", a.IdToken);
  ASSERT_EQ(res.Status, 200) << res.Body;
  // A write to one field leaves the rest of B's earlier list as it was.
  EXPECT_EQ(server.Db("connection-check").Read("m1"), CheckList(false, true, "matchSpeechCheckingCards"));
  // Keys are matched without regard to letter case, as the clients read them.
  json upper = json::array({{{"UserId", a.Uid}, {"IsAlive", true}}, {{"UserId", b.Uid}, {"IsAlive", false}}});
  // These entries carry no status key at all, so that field may be left out.
  EXPECT_EQ(client.Put("connection-check", "m1", upper, a.IdToken).Status, 200);
}

TEST_F(AccessRulesTest, AConnectionCheckEntryHoldsEachFieldOnceAndOnlyAKnownStatusKey) {
  struct Case {
    std::string Path;
    json Value;
    int Status;
  };
  // Field names match regardless of letter case, so "isAlive" next to "ISALIVE" is the same field
  // twice and a reader could take either value.
  json twoAlive = CheckList(false, true);
  twoAlive[1]["ISALIVE"] = false;
  json twoUsers = CheckList(false, true);
  // The second spelling holds the correct id and is still refused: repeating a field is the error,
  // whatever its value.
  twoUsers[0]["USERID"] = a.Uid;
  json twoKeys = CheckList(false, true);
  twoKeys[0]["statusMessageKey"] = "matchSpeechCheckingCards";
  json longKey = CheckList(false, true);
  // 500 * 1024 is 512,000 characters. The answer is 403, as for the short unknown key "hello".
  longKey[0]["StatusMessageKey"] = std::string(500 * 1024, 'x');
  json numberId = CheckList(false, true);
  numberId[0]["userId"] = 12;
  // A repeated field answers 400 and a forbidden value or field 403. A write to a single field is
  // judged together with the stored entry: "m1/1/ISALIVE" would add a second spelling beside the
  // stored "isAlive", so it also counts as a repeat.
  const std::vector<Case> cases = {
      {"m1", twoAlive, 400},
      {"m1", twoUsers, 400},
      {"m1", twoKeys, 400},
      {"m1/1/ISALIVE", false, 400},
      {"m1/0/STATUSMESSAGEKEY", "matchSpeechCheckingSpells", 400},
      {"m1/0/USERID", a.Uid, 400},
      {"m1", longKey, 403},
      {"m1", CheckList(false, true, "hello"), 403},
      {"m1/0/StatusMessageKey", "matchSpeechDoesNotRespond", 403},
      {"m1/0/StatusMessageKey2", "x", 403},
      {"m1", numberId, 403},
  };
  const json before = server.Db("connection-check").Read("m1");
  for (const auto& k : cases) {
    const auto res = client.Put("connection-check", k.Path, k.Value, a.IdToken);
    // The value is cut to 200 characters so that a failure on the very long key stays readable.
    EXPECT_EQ(res.Status, k.Status) << k.Path << " " << k.Value.dump().substr(0, 200) << ": " << res.Body;
    EXPECT_EQ(server.Db("connection-check").Read("m1"), before) << k.Path;
  }
  // These keys pass, the empty one included, which shows that the refusals above come from the
  // values and not from the path or the player.
  for (const char* key : {"matchSpeechCheckingCards", "matchSpeechCheckingSpells", ""}) {
    EXPECT_EQ(client.Put("connection-check", "m1", CheckList(false, true, key), a.IdToken).Status, 200) << key;
  }
}

TEST_F(AccessRulesTest, AListenerThatLosesItsPlaceInTheMatchIsCancelled) {
  EventStreamClient listener(server.Port(), "matches", "m1", b.IdToken);
  ASSERT_EQ(listener.Status(), 200);
  // The first event is the current value of the node; it is taken off the stream so that the next
  // one belongs to the write below.
  EXPECT_EQ(listener.Next()->Name, "put");
  // This takes B out of the match. The right to listen is checked again on the change, so B gets a
  // cancel and not the new content.
  server.Db("matches").Write("m1/Users/1/Id", c.Uid);
  const auto event = listener.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->Name, "cancel");
  EXPECT_TRUE(listener.WaitClosed());
}

TEST_F(AccessRulesTest, ADeletedMatchReachesItsListenersAsNull) {
  EventStreamClient listener(server.Port(), "matches", "m1", a.IdToken);
  ASSERT_EQ(listener.Next()->Name, "put");
  server.Db("matches").Write("m1", nullptr);
  const auto deleted = listener.Next();
  ASSERT_TRUE(deleted);
  // With the match gone no player list names A any more, yet the deletion is delivered as a put of
  // null and the stream stays open, so that clients learn of the end of their match.
  EXPECT_EQ(deleted->Name, "put");
  EXPECT_TRUE(deleted->Data["data"].is_null());
  // A new match under the same id with other players is not shown to the old listener.
  server.Db("matches").Write("m1", {{"Users", {{{"Id", c.Uid}}}}});
  EXPECT_EQ(listener.Next()->Name, "cancel");
}

TEST(AccessRulesPlayers, PlayersAreReadFromUsersWithoutRegardToLetterCase) {
  // An entry without an id is skipped, not returned as an empty name.
  EXPECT_EQ(srv::AccessRules::Players(json::parse(R"({"users": [{"id": "a"}, {"Id": "b"}, {"Name": "x"}]})")),
            (std::vector<std::string>{"a", "b"}));
  // A list may also come as an object keyed by index, and it gives the same result as an array.
  EXPECT_EQ(srv::AccessRules::Players(json::parse(R"({"Users": {"0": {"Id": "a"}}})")), (std::vector<std::string>{"a"}));
  // A null match, as after a deletion, has no players.
  EXPECT_TRUE(srv::AccessRules::Players(json()).empty());
}

}  // namespace
}  // namespace srvtest
