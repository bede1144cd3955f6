// Event streams (current value, ordered changes, keep-alives, expiry, slow listeners), functions off the
// IO threads, HTTPS, and shutdown with open listeners.
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace srvtest {
namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// A ranking that every signed-in user may listen to.
class ListenerTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so server must stay declared before user: SignUp
  // needs the running server. Derived fixtures pass their own options through configure.
  explicit ListenerTest(TestServer::Configure configure = {}) : server(std::move(configure)), user(server.SignUp()) {}
  TestServer server;
  Tokens user;
};

TEST_F(ListenerTest, AListenerGetsTheCurrentValueAndThenEveryChangeInOrder) {
  auto& ranking = server.Db("ranking");
  ranking.Write("", json::array({json{{"Id", "first"}}}));
  std::vector<std::unique_ptr<EventStreamClient>> listeners;
  for (int i = 0; i < 5; ++i) listeners.push_back(std::make_unique<EventStreamClient>(server.Port(), "ranking", "", user.IdToken));
  // At this point the array element has no Rating, so this stream opens on a path without a value
  // and its first event carries null.
  auto child = std::make_unique<EventStreamClient>(server.Port(), "ranking", "0/Rating", user.IdToken);
  for (auto& l : listeners) {
    ASSERT_EQ(l->Status(), 200);
    const auto first = l->Next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Name, "put");
    EXPECT_EQ(first->Data, json::parse(R"({"path": "/", "data": [{"Id": "first"}]})"));
  }
  EXPECT_TRUE(child->Next()->Data["data"].is_null());
  // All the writes are made before the test reads any of their events, so the values have to wait
  // for each listener in order and none may be merged or dropped. One write at 0/Rating reaches
  // the root listeners as the whole array and the child listener as the bare number.
  for (int i = 1; i <= 100; ++i) ranking.Write("0/Rating", i);
  for (auto& l : listeners) {
    for (int i = 1; i <= 100; ++i) {
      const auto e = l->Next();
      ASSERT_TRUE(e) << i;
      EXPECT_EQ(e->Data["data"], json::parse(R"([{"Id": "first", "Rating": )" + std::to_string(i) + "}]")) << i;
    }
  }
  for (int i = 1; i <= 100; ++i) EXPECT_EQ(child->Next()->Data["data"], i);
  // Deleting the root also removes the child below it, so both kinds of listener are told null.
  ranking.Write("", nullptr);
  EXPECT_TRUE(listeners[0]->Next()->Data["data"].is_null());
  EXPECT_TRUE(child->Next()->Data["data"].is_null());
}

TEST_F(ListenerTest, AFreshListenAfterARestartGivesThePersistedValue) {
  server.Db("ranking").Write("", json::array({json{{"Id", "kept"}, {"Rating", 1}}}));
  {
    EventStreamClient before(server.Port(), "ranking", "", user.IdToken);
    ASSERT_TRUE(before.Next());
    // The stream is still open here, so the restart has to end it rather than wait for the client
    // to leave.
    server.Restart();
    EXPECT_TRUE(before.WaitClosed());  // the old server closed it
  }
  EventStreamClient after(server.Port(), "ranking", "", user.IdToken);
  // The token was issued before the restart, so this status also shows that it is still accepted
  // afterwards.
  ASSERT_EQ(after.Status(), 200);
  EXPECT_EQ(after.Next()->Data["data"], json::parse(R"([{"Id": "kept", "Rating": 1}])"));
}

class ShortTimersTest : public ListenerTest {
 protected:
  ShortTimersTest()
      : ListenerTest([](srv::ServerOptions& o) { o.KeepAliveInterval = std::chrono::milliseconds(50); }) {}
};

TEST_F(ShortTimersTest, IdleListenersGetKeepAlives) {
  EventStreamClient listener(server.Port(), "ranking", "", user.IdToken);
  ASSERT_EQ(listener.Next()->Name, "put");
  // The second argument makes Next hand back the keep-alive event. The five seconds are only an
  // upper limit; with the 50 ms interval the event is due long before.
  const auto e = listener.Next(std::chrono::seconds(5), true);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Name, "keep-alive");
  EXPECT_TRUE(e->Data.is_null());
}

TEST(HttpSessionKeepAlive, AnIdleStreamIsNeverSilentForLongerThanTheInterval) {
  constexpr auto kInterval = std::chrono::milliseconds(400);
  TestServer server([&](srv::ServerOptions& o) { o.KeepAliveInterval = kInterval; });
  const Tokens user = server.SignUp();
  EventStreamClient listener(server.Port(), "ranking", "", user.IdToken);
  ASSERT_EQ(listener.Next()->Name, "put");
  // Waiting for a keep-alive first fixes the phase: the write below then falls just after a tick,
  // which is the case where a fixed tick would leave the longest silence.
  ASSERT_EQ(listener.Next(std::chrono::seconds(5), true)->Name, "keep-alive");
  // A value right after a keep-alive: the next keep-alive is due one interval after the value, not
  // at the second tick after it.
  server.Db("ranking").Write("", 1);
  ASSERT_EQ(listener.Next()->Name, "put");
  const auto put = std::chrono::steady_clock::now();
  const auto next = listener.Next(std::chrono::seconds(5), true);
  const auto gap = std::chrono::steady_clock::now() - put;
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Name, "keep-alive");
  // The bound is 600 ms for an interval of 400 ms. A timer that ticked regardless of values and
  // skipped the tick following one would send its keep-alive about 800 ms after this value and
  // fail; one restarted by the value sends it after about 400 ms, with 200 ms to spare for
  // scheduling.
  EXPECT_LT(gap, kInterval * 3 / 2) << std::chrono::duration_cast<std::chrono::milliseconds>(gap).count() << " ms";
}

TEST_F(ShortTimersTest, AListenerWhoseTokenExpiresIsToldAndClosed) {
  EventStreamClient listener(server.Port(), "ranking", "", user.IdToken);
  ASSERT_EQ(listener.Next()->Name, "put");
  // The test moves the server's clock instead of waiting, far enough for the token from the
  // fixture's sign-up to expire while its stream is open.
  server.Clock().Advance(std::chrono::seconds(3600));
  const auto e = listener.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Name, "auth_revoked");
  EXPECT_TRUE(listener.WaitClosed());
}

class SlowListenerTest : public ListenerTest {
 protected:
  SlowListenerTest() : ListenerTest([](srv::ServerOptions& o) { o.MaxListenerQueueEvents = 4; }) {}
};

TEST_F(SlowListenerTest, AListenerThatDoesNotReadIsClosedAndOthersCarryOn) {
  EventStreamClient slow(server.Port(), "ranking", "", user.IdToken);
  ASSERT_EQ(slow.Status(), 200);
  const std::string big(128 << 10, 'x');
  // The 200 values come to about 25 MiB, while four queued events of this size hold only about 512
  // KiB. The client reads none of them during the loop, so its queue passes the limit.
  for (int i = 0; i < 200; ++i) server.Db("ranking").Write("", json::array({json{{"Pad", big}, {"N", i}}}));
  // The listener now reads: it gets some values, then the end of the stream instead of all 200.
  int received = 0;
  while (auto e = slow.Next(std::chrono::seconds(5))) {
    if (e->Name == "put") ++received;
  }
  // An unbroken stream would give 201 puts: the value current at the opening and the 200 writes.
  // The loop above also ends when Next times out, so WaitClosed is needed to show that the server
  // really closed the stream.
  EXPECT_LT(received, 201);
  EXPECT_TRUE(slow.WaitClosed());
  EventStreamClient fresh(server.Port(), "ranking", "", user.IdToken);
  // The last write carries N = 199, so the slow listener neither stopped the writer nor cost the
  // database a value.
  EXPECT_EQ(fresh.Next()->Data["data"][0]["N"], 199);
}

TEST(HttpSessionListenerBound, AValueLargerThanTheListenerBoundEndsTheStreamWithAClearEvent) {
  TestServer server([](srv::ServerOptions& o) { o.MaxListenerQueueBytes = 64 << 10; });
  const Tokens user = server.SignUp();
  server.Db("ranking").Write("small", std::string(30 << 10, 's'));
  server.Db("ranking").Write("big", std::string(100 << 10, 'b'));
  EventStreamClient small(server.Port(), "ranking", "small", user.IdToken);
  EXPECT_EQ(small.Next()->Name, "put");
  // The empty path is the root, which holds both values, about 130 KiB together. It passes the 64
  // KiB bound just as the 100 KiB node does on its own, although the 30 KiB node fits.
  for (const char* path : {"big", ""}) {
    EventStreamClient big(server.Port(), "ranking", path, user.IdToken);
    ASSERT_EQ(big.Status(), 200);
    const auto e = big.Next();
    ASSERT_TRUE(e) << path;
    EXPECT_EQ(e->Name, "cancel") << path;
    EXPECT_NE(e->Data.get<std::string>().find("larger"), std::string::npos);
    EXPECT_TRUE(big.WaitClosed());
  }
  // A later change past the bound ends a stream the same way.
  server.Db("ranking").Write("small", std::string(70 << 10, 's'));
  // This stream opened normally with 30 KiB; the 70 KiB change is the first value it cannot take,
  // and it gets the cancel event in place of that value.
  const auto e = small.Next();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Name, "cancel");
  EXPECT_TRUE(small.WaitClosed());
}

TEST(HttpSessionWorkers, ABlockedFunctionDoesNotStopEventsOrOtherRequests) {
  // The state shared with the registered function is declared before the server, so it is
  // destroyed after it.
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  TestServer server([&](srv::ServerOptions& o) {
    o.Workers = 2;
    o.Install = [&](srv::Services& s) {
      s.Functions.Register("wait", [&](const srv::CallContext&, const json&) {
        std::unique_lock lock(mutex);
        // The predicate makes the order of events irrelevant: a call that starts after release is
        // set returns at once, and a spurious wake-up goes back to waiting.
        cv.wait(lock, [&] { return release; });
        return json("released");
      });
    };
  });
  const Tokens t = server.SignUp();
  EventStreamClient listener(server.Port(), "ranking", "", t.IdToken);
  ASSERT_TRUE(listener.Next());
  // Call does not return until the function is released, so it needs a thread and a connection of
  // its own while the test goes on using the server.
  auto blocked = std::async(std::launch::async, [&] { return HttpClient(server.Port()).Call("wait", json::object(), t.IdToken); });
  server.Db("ranking").Write("", 1);
  EXPECT_EQ(listener.Next()->Data["data"], 1);
  HttpClient client(server.Port());
  EXPECT_EQ(client.Request(http::verb::get, "/v1/remoteConfig").Status, 200);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(blocked.get().Json()["result"], "released");
}

// With the only worker busy, what needs no worker is still answered, by the same rules, and the
// answers on one connection keep the order of its requests.
TEST(HttpSessionWorkers, RefusedTokensAndStreamOpeningsNeedNoWorkerAndAnswersKeepTheirOrder) {
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false;
  int entered = 0;
  TestServer server([&](srv::ServerOptions& o) {
    o.Workers = 1;
    o.Install = [&](srv::Services& s) {
      s.Functions.Register("wait", [&](const srv::CallContext&, const json&) {
        std::unique_lock lock(mutex);
        ++entered;
        // The same condition variable serves two waits, the test's for entered and the function's
        // for release, so each change notifies all waiters and each waiter checks its own
        // predicate.
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return json("released");
      });
    };
  });
  const Tokens t = server.SignUp();
  // The Users list decides who may listen to a match: the first record leaves the signed-in user
  // out and must give 403, the second names them and must give 200.
  server.Db("matches").Write("theirs", json{{"Users", json::array({json{{"Id", "someone-else"}}})}});
  server.Db("matches").Write("mine", json{{"Users", json::array({json{{"Id", t.Uid}}})}});
  auto blocked = std::async(std::launch::async, [&] { return HttpClient(server.Port()).Call("wait", json::object(), t.IdToken); });
  {
    std::unique_lock lock(mutex);
    // Only past this point is the single worker known to be occupied. The pipelined call to the
    // same function is sent later, so entered is exactly 1 here.
    cv.wait(lock, [&] { return entered == 1; });
  }
  const std::string call = "POST /functions/wait HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           "Authorization: Bearer " + t.IdToken + "\r\nContent-Length: 11\r\n\r\n{\"data\":{}}";
  const std::string refused = "POST /functions/wait HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                              "Authorization: Bearer not-a-token\r\nConnection: close\r\nContent-Length: 11\r\n\r\n{\"data\":{}}";
  // The first request needs the busy worker, while the second is refused for its token and could
  // be answered at once. Its 401 must nevertheless wait behind the 200. Connection: close stands
  // on the second request only, so the connection stays open until both are answered.
  auto pipelined = std::async(std::launch::async, [&] { return HttpClient(server.Port()).Raw(call + refused); });

  HttpClient client(server.Port());
  const auto badToken = client.Call("wait", json::object(), "not-a-token");
  EXPECT_EQ(badToken.Status, 401);
  EXPECT_EQ(badToken.Json()["error"]["status"], "UNAUTHENTICATED");
  EXPECT_EQ(client.Get("matches", "mine", "").Status, 401);
  EventStreamClient denied(server.Port(), "matches", "theirs", t.IdToken);
  EXPECT_EQ(denied.Status(), 403);
  EventStreamClient allowed(server.Port(), "matches", "mine", t.IdToken);
  // Only the status is required while the worker is blocked; the stream's first value is read
  // after the release.
  EXPECT_EQ(allowed.Status(), 200);

  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(blocked.get().Json()["result"], "released");
  const auto first = allowed.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Data["data"]["Users"][0]["Id"], t.Uid);
  const std::string answers = pipelined.get();
  // Both answers arrive as one raw text, so their positions in it give the order in which the
  // server sent them.
  const auto ok = answers.find("HTTP/1.1 200 "), unauthorized = answers.find("HTTP/1.1 401 ");
  ASSERT_NE(ok, std::string::npos) << answers;
  ASSERT_NE(unauthorized, std::string::npos) << answers;
  EXPECT_LT(ok, unauthorized) << answers;
  EXPECT_NE(answers.find("released"), std::string::npos) << answers;
}

// The value of `key` of `db` as the store's file holds it, read through a connection of its own.
std::string StoredRow(const std::filesystem::path& file, const std::string& db, const std::string& key) {
  sqlite3* conn = nullptr;
  std::string value;
  if (sqlite3_open_v2(file.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, "SELECT value FROM nodes WHERE db = ?1 AND key = ?2", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, db.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, key.c_str(), -1, SQLITE_TRANSIENT);
    // The text belongs to the statement and is gone once it is finalized, so it is copied into
    // value first.
    if (sqlite3_step(st) == SQLITE_ROW) value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  // Closing is unconditional because SQLite usually hands out a connection even when opening
  // fails, and closing a null one does nothing.
  sqlite3_close(conn);
  return value;
}

// A function's write does not hold its worker through the commit, yet its answer comes only once the
// change is in the file and its listeners have it; answers on one connection keep their order.
TEST(HttpSessionWorkers, AWriteIsAnsweredOnlyOnceStoredAndHeardAndPipelinedAnswersKeepTheirOrder) {
  std::mutex mutex;
  std::vector<json> heard;
  TestServer server([&](srv::ServerOptions& o) {
    o.Workers = 2;
    o.Install = [&](srv::Services& s) {
      s.Functions.Register("set", [&s](const srv::CallContext&, const json& data) {
        s.Databases.Get("scores").Write("n", data.at("n"));
        return data.at("n");
      });
      // Watch delivers the current value at registration, so heard already starts with a null
      // before any call. The check that matters below is therefore the one on the last element,
      // not the one for emptiness.
      s.Databases.Get("scores").Watch("n", [&](const json& value) {
        std::lock_guard lock(mutex);
        heard.push_back(value);
      });
    };
  });
  const Tokens t = server.SignUp();
  HttpClient client(server.Port());
  for (int n = 1; n <= 5; ++n) {
    const auto answer = client.Call("set", json{{"n", n}}, t.IdToken);
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    // There is no polling or delay here: once the answer has arrived, the row and the listener's
    // value must both be in place already.
    EXPECT_EQ(StoredRow(server.DataDir() / "data" / "orvane.db", "scores", "n"), std::to_string(n));
    std::lock_guard lock(mutex);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), n);
  }

  // Only the last request asks for the connection to be closed, so the earlier ones leave it open
  // for those behind them.
  auto call = [&](int n, bool last) {
    const std::string body = "{\"data\":{\"n\":" + std::to_string(n) + "}}";
    return "POST /functions/set HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
           t.IdToken + (last ? "\r\nConnection: close" : "") + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  const std::string answers = HttpClient(server.Port()).Raw(call(10, false) + call(11, false) + call(12, true));
  std::size_t at = 0;
  for (int n : {10, 11, 12}) {
    // Each search starts at the previous match, so an answer sent ahead of its turn is not found
    // and the test fails.
    const auto found = answers.find("\"result\":" + std::to_string(n), at);
    ASSERT_NE(found, std::string::npos) << answers;
    at = found;
  }
  // The final row is 12, so the pipelined writes also took effect in the order they were sent, not
  // just their answers.
  EXPECT_EQ(StoredRow(server.DataDir() / "data" / "orvane.db", "scores", "n"), "12");
}

TEST(HttpSessionContinue, AClientThatAsksBeforeSendingItsBodyIsToldToGoOn) {
  TestServer server;
  HttpClient client(server.Port());
  const std::string answer = client.Raw(
      "POST /v1/accounts:signUp HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
      "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
  // rfind with position 0 matches at the start only, so the interim answer must come first and the
  // final one directly after it.
  EXPECT_EQ(answer.rfind("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n", 0), 0u) << answer;
}

TEST(HttpSessionFraming, ABodyInAnotherTransferCodingIsRefusedAndNeverRunAsARequest) {
  TestServer server;
  HttpClient client(server.Port());
  // A complete request stands where the body would be. A server that answered the first request
  // without settling where its body ends could take these bytes for a second one.
  const std::string hidden = "GET /v1/remoteConfig HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
  // Besides codings other than chunked, the list has chunked together with a Content-Length, and a
  // second Transfer-Encoding line that adds gzip to an acceptable first one.
  for (const std::string& coding : std::vector<std::string>{"Transfer-Encoding: gzip\r\n", "Transfer-Encoding: gzip, chunked\r\n",
                                   "Transfer-Encoding: identity\r\n",
                                   "Transfer-Encoding: chunked\r\nContent-Length: " + std::to_string(hidden.size()) + "\r\n",
                                   "Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n"}) {
    const std::string answer = client.Raw("POST /v1/accounts:signUp HTTP/1.1\r\nHost: x\r\n" + coding +
                                          "Content-Type: application/json\r\n\r\n" + hidden);
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << coding << answer;
    // The search starts at index 1 to skip the status line of the first answer; a further status
    // line would mean that the hidden request was run.
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << coding << "a second answer:\n" << answer;
  }
  // A chunked body is read as the body it is.
  const std::string answer = client.Raw(
      "POST /v1/accounts:signUp HTTP/1.1\r\nHost: x\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n"
      "Content-Type: application/json\r\n\r\n2\r\n{}\r\n0\r\n\r\n");
  // The body is one chunk of two bytes, {}, followed by the zero-length chunk that ends it, so it
  // is the same empty object a Content-Length of 2 would carry.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
}

TEST(HttpSessionTls, TheServerSpeaksHttpsWithACertificateAndKey) {
  TempDir certs;
  const auto [cert, key] = WriteSelfSignedCertificate(certs.Path());
  TestServer server([&](srv::ServerOptions& o) {
    o.TlsCert = cert;
    o.TlsKey = key;
  });
  ASSERT_TRUE(server.Server().Tls());
  const Tokens t = server.SignUp();  // over HTTPS
  HttpClient client(server.Port(), true);
  EXPECT_EQ(client.Get("ranking", "", t.IdToken).Status, 200);
  HttpClient plain(server.Port());
  // This client sends unencrypted HTTP to the TLS port, so the exchange must end in an error and
  // not in an answer.
  EXPECT_THROW(plain.Get("ranking", "", t.IdToken), std::exception);
}

TEST(HttpSessionShutdown, StopClosesListenersAndPendingConnections) {
  auto server = std::make_unique<TestServer>();
  const Tokens t = server->SignUp();
  std::vector<std::unique_ptr<EventStreamClient>> listeners;
  for (int i = 0; i < 20; ++i) listeners.push_back(std::make_unique<EventStreamClient>(server->Port(), "ranking", "", t.IdToken));
  for (auto& l : listeners) ASSERT_TRUE(l->Next());
  HttpClient idle(server->Port());
  ASSERT_EQ(idle.Request(http::verb::get, "/v1/remoteConfig").Status, 200);  // leaves a keep-alive connection
  const auto started = std::chrono::steady_clock::now();
  // Twenty streams and one idle connection are open, and none of the clients will hang up by
  // itself. Stop has to close them from its side, within two seconds.
  server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  for (auto& l : listeners) EXPECT_TRUE(l->WaitClosed());
}

}  // namespace
}  // namespace srvtest
