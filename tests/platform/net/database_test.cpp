// Database listeners and whole-node requests against a real server: the current value and then
// every change in order, a server restart, an expired token on an open stream, a cancelled
// listener, and writes the access rules allow or refuse.
#include "platform/net/database.hpp"

#include <gtest/gtest.h>

#include "platform/net/auth.hpp"
#include "platform/net/context.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using nettest::Inbox;
using nlohmann::json;

// Runs a signed-in client against a real server and checks what reaches its listeners and
// requests. Tests change data on the server's side through backend.Db and take the resulting
// events from an inbox, which waits for them. SetUp signs in before anything else, because the
// access rules look for the user's id in the match node. The host orvane-matches.localhost and
// Db("matches") name the same database. TearDown shuts the client down while the events inbox that
// its callbacks fill still exists.
class NetDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    client = net::Context::Create(backend.ClientSettings(dir.Path() / "user.json"));
    Inbox<net::Outcome<net::User>> done;
    client->GetAuth()->SignInAnonymously(done.Sink());
    uid = done.Pop()->Value().UserId;
    matches = client->CreateApp("matches", {"orvane", "https://orvane-matches.localhost/"})->GetDatabase();
  }
  void TearDown() override { client->Shutdown(); }

  // A match node that the signed-in user may read.
  json Match(int n, const std::string& player = "") const {
    // Without a player the node lists the signed-in user: Match(1) has that one id under Users and
    // 1 under N. With another player's id the signed-in user is not in the list, and reading the
    // node is refused.
    return json{{"Users", json::array({json{{"Id", player.empty() ? uid : player}}})}, {"N", n}};
  }

  srvtest::TempDir dir;
  nettest::Backend backend;
  std::shared_ptr<net::Context> client;
  std::shared_ptr<net::Database> matches;
  std::string uid;
  Inbox<net::ValueEvent> events;
};

TEST_F(NetDatabase, AListenerGetsTheCurrentValueAndThenEveryChangeInOrder) {
  backend.Db("matches").Write("m1", Match(0));
  auto listener = matches->GetReference("m1").AddValueListener(events.Sink());
  auto first = events.Pop();
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->Error);
  EXPECT_EQ(first->Value, Match(0));
  // The writes are made in one go with no reading between them, so changes that were merged,
  // dropped or swapped on the way would break the count from 1 to 30.
  for (int n = 1; n <= 30; ++n) backend.Db("matches").Write("m1", Match(n));
  for (int n = 1; n <= 30; ++n) {
    auto e = events.Pop();
    ASSERT_TRUE(e) << n;
    EXPECT_EQ(e->Value["N"], n);
  }
  EXPECT_TRUE(listener.IsActive());
}

TEST_F(NetDatabase, AListenerSurvivesAServerRestartAndGetsTheCurrentValueAgain) {
  backend.Db("matches").Write("m1", Match(1));
  // Slashes at either end do not matter: this is the same node as m1.
  auto listener = matches->GetReference("/m1/").AddValueListener(events.Sink());
  // Takes the first event out, so the next one can only come from after the restart.
  ASSERT_EQ(events.Pop()->Value, Match(1));
  backend.Restart();  // same port, same data
  // The client listens again by itself and receives the whole value once more. Code that uses a
  // listener must therefore accept an event whose value has not changed.
  auto again = events.Pop();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Value, Match(1));
  backend.Db("matches").Write("m1", Match(2));
  auto next = events.Pop();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Value, Match(2));
}

TEST_F(NetDatabase, AStreamWhoseTokenExpiresListensAnewWithAFreshToken) {
  backend.Db("matches").Write("m1", Match(1));
  auto listener = matches->GetReference("m1").AddValueListener(events.Sink());
  ASSERT_EQ(events.Pop()->Value, Match(1));
  // One second past the token's hour. The client reads the same clock, so it also knows that it
  // needs a new token.
  backend.Clock().Advance(3601s);  // the server sends auth_revoked at its next tick
  auto again = events.Pop();
  ASSERT_TRUE(again);
  // The renewal does not show as an error; the listener just sees the current value a second time.
  EXPECT_FALSE(again->Error);
  EXPECT_EQ(again->Value, Match(1));
  backend.Db("matches").Write("m1", Match(2));
  EXPECT_EQ(events.Pop()->Value, Match(2));
}

TEST_F(NetDatabase, AListenerThatLosesItsReadPermissionGetsTheErrorAndStops) {
  backend.Db("matches").Write("m1", Match(1));
  auto listener = matches->GetReference("m1").AddValueListener(events.Sink());
  ASSERT_EQ(events.Pop()->Value, Match(1));
  // The permission hangs on the data itself: this write takes the user out of the match. The
  // listener gets the error in place of the new value.
  backend.Db("matches").Write("m1", Match(2, "somebody-else"));
  auto cancelled = events.Pop();
  ASSERT_TRUE(cancelled);
  ASSERT_TRUE(cancelled->Error);
  EXPECT_NE(cancelled->Error->find("permission denied"), std::string::npos);
  EXPECT_FALSE(listener.IsActive());
}

TEST_F(NetDatabase, AListenThatIsRefusedReportsTheServersSentenceAndStops) {
  backend.Db("matches").Write("m9", Match(1, "somebody-else"));
  // Adding the listener succeeds even here; the refusal arrives later as an event, like a value
  // would.
  auto listener = matches->GetReference("m9").AddValueListener(events.Sink());
  auto refused = events.Pop();
  ASSERT_TRUE(refused);
  ASSERT_TRUE(refused->Error);
  EXPECT_NE(refused->Error->find("permission denied"), std::string::npos);
  EXPECT_FALSE(listener.IsActive());
}

TEST_F(NetDatabase, NothingIsDeliveredAfterRemove) {
  backend.Db("matches").Write("m1", Match(1));
  auto removed = matches->GetReference("m1").AddValueListener(events.Sink());
  ASSERT_TRUE(events.Pop());
  removed.Remove();
  // That nothing comes cannot be waited for, so a second listener on the same node serves as a
  // witness. Once it has Match(2), the write has gone out to the listeners and the removed one can
  // be checked.
  Inbox<net::ValueEvent> other;
  auto witness = matches->GetReference("m1").AddValueListener(other.Sink());
  ASSERT_TRUE(other.Pop());
  backend.Db("matches").Write("m1", Match(2));
  ASSERT_EQ(other.Pop()->Value, Match(2));
  EXPECT_EQ(events.Size(), 0u);
}

TEST_F(NetDatabase, WholeNodeWritesTheRulesAllowAreStoredAndOthersFailWithTheServersSentence) {
  backend.Db("matches").Write("m1", json{{"Users", json::array({json{{"Id", uid}}, json{{"Id", "other"}}})}});
  auto entry = [](const std::string& who, bool alive) {
    return json{{"userId", who}, {"isAlive", alive}, {"StatusMessageKey", ""}};
  };
  backend.Db("connection-check").Write("m1", json::array({entry(uid, false), entry("other", true)}));
  auto checks = client->CreateApp("connection-check", {"orvane", "https://orvane-connection-check.localhost/"})->GetDatabase();
  // The answer turns both flags round, so what is stored differs from what was there before in
  // each entry.
  const json answer = json::array({entry(uid, true), entry("other", false)});

  Inbox<net::Outcome<json>> done;
  checks->GetReference("m1").SetValue(answer, done.Sink());
  auto written = done.Pop();
  ASSERT_TRUE(written);
  ASSERT_TRUE(written->Ok()) << written->ErrorMessage();
  EXPECT_EQ(written->Value(), answer);
  // Read on the server's side, so the check does not rest on the answer to the write alone.
  EXPECT_EQ(backend.Db("connection-check").Read("m1"), answer);
  // One inbox does for all requests here, as each answer is taken out before the next request is
  // sent.
  checks->GetReference("m1").GetValue(done.Sink());
  EXPECT_EQ(done.Pop()->Value(), answer);

  // A null for Users would remove the players from the match, which the rules do not let a client
  // do.
  matches->GetReference("m1").SetValue(json{{"Users", nullptr}}, done.Sink());
  auto refused = done.Pop();
  ASSERT_TRUE(refused);
  ASSERT_FALSE(refused->Ok());
  try {
    std::rethrow_exception(refused->Error());
  } catch (const net::DatabaseError& e) {
    EXPECT_EQ(e.HttpStatus, 403);
    EXPECT_NE(std::string(e.what()).find("permission denied"), std::string::npos);
  }
}

TEST_F(NetDatabase, ADatabaseOutsideTheDomainIsReachedAtItsOwnAddress) {
  backend.Db("matches").Write("m1", Match(4));
  // An IP address cannot name the database as a host under the domain does, so the ns parameter
  // names it.
  const std::string direct = "http://127.0.0.1:" + std::to_string(backend.Port()) + "/?ns=orvane-matches";
  auto db = client->CreateApp("direct", {"orvane", direct})->GetDatabase();
  Inbox<net::Outcome<json>> done;
  db->GetReference("m1").GetValue(done.Sink());
  EXPECT_EQ(done.Pop()->Value(), Match(4));
  // App names are unique within a context, so a second app named direct is refused even with equal
  // options. The address in the line after that has no scheme.
  EXPECT_THROW(client->CreateApp("direct", {"orvane", direct}), std::invalid_argument);
  EXPECT_THROW(client->CreateApp("bad", {"orvane", "orvane-x.localhost"}), std::invalid_argument);
}

}  // namespace
