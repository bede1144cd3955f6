// Callable functions, remote configuration, database addressing, and bad input of every kind.
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace srvtest {
namespace {

using nlohmann::json;
namespace http = boost::beast::http;

// Functions for the tests: echo, a thrower of each kind, and one that returns nothing.
TestServer::Configure WithFunctions(TestServer::Configure more = {}) {
  // The hook is captured by value because the returned function runs after this call has ended.
  return [more](srv::ServerOptions& o) {
    // One parameter is an object and the other a plain text, because the two are handed out
    // differently: the object as JSON text, the text unchanged.
    o.RemoteConfig = {{"app_version", {{"LatestVersion", "1.2.0"}, {"StoreUrl", "https://store.example/orvane"}}},
                      {"motd", "hello"}};
    o.Install = [](srv::Services& s) {
      s.Functions.Register("v1_echo", [](const srv::CallContext& c, const json& data) {
        return json{{"uid", c.Uid}, {"locale", c.Locale}, {"data", data}};
      });
      s.Functions.Register("fails", [](const srv::CallContext&, const json& data) -> json {
        const std::string kind = data.value("kind", "");
        // The message stands for a detail of the server that must stay there; the caller may see
        // only "internal error".
        if (kind == "runtime") throw std::runtime_error("secret detail /var/lib/x");
        // An int does not derive from std::exception, so a handler for that type alone would let
        // it through.
        if (kind == "int") throw 7;
        // The kind doubles as the status name, so a name the server does not know can be tried as
        // well.
        throw srv::FunctionError(kind, "it failed: " + kind);
      });
      s.Functions.Register("nothing", [](const srv::CallContext&, const json&) { return json(); });
    };
    // Runs last, so a test can replace what was set above.
    if (more) more(o);
  };
}

TEST(RoutesFunctions, ACallGetsTheResultWithTheCallersIdAndParameters) {
  TestServer server(WithFunctions());
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  // Of the Accept-Language list only the first tag, ja-JP, reaches the function as its locale. The
  // charset after the content type must not get the call refused.
  const auto res = client.Request(http::verb::post, "/functions/v1_echo", R"({"data": {"matchType": "matches", "n": 3}})",
                                  {{"Content-Type", "application/json; charset=utf-8"},
                                   {"Authorization", "Bearer " + t.IdToken},
                                   {"Accept-Language", "ja-JP,en;q=0.5"}});
  ASSERT_EQ(res.Status, 200) << res.Body;
  EXPECT_EQ(res.Json(), json::parse(R"({"result": {"uid": ")" + t.Uid + R"(", "locale": "ja-JP", "data": {"matchType": "matches", "n": 3}}})"));
  EXPECT_EQ(client.Call("nothing", json::object(), t.IdToken).Json(), json::parse(R"({"result": null})"));
  // Parameters of null reach the function as an empty object, so a function can look up keys
  // without checking for null first.
  EXPECT_EQ(client.Request(http::verb::post, "/functions/v1_echo", R"({"data": null})",
                           {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + t.IdToken}})
                .Json()["result"]["data"],
            json::object());
}

TEST(RoutesFunctions, FailuresCarryTheirCanonicalStatusAndHttpCode) {
  TestServer server(WithFunctions());
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  // What is thrown, the HTTP code and the status in the body. Several statuses share a code, such
  // as ABORTED and ALREADY_EXISTS with 409, so both are compared. The last three kinds all end as
  // INTERNAL.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"INVALID_ARGUMENT", 400, "INVALID_ARGUMENT"}, {"FAILED_PRECONDITION", 400, "FAILED_PRECONDITION"},
      {"NOT_FOUND", 404, "NOT_FOUND"},               {"PERMISSION_DENIED", 403, "PERMISSION_DENIED"},
      {"ALREADY_EXISTS", 409, "ALREADY_EXISTS"},     {"ABORTED", 409, "ABORTED"},
      {"RESOURCE_EXHAUSTED", 429, "RESOURCE_EXHAUSTED"}, {"UNAVAILABLE", 503, "UNAVAILABLE"},
      {"DEADLINE_EXCEEDED", 504, "DEADLINE_EXCEEDED"}, {"UNIMPLEMENTED", 501, "UNIMPLEMENTED"},
      {"NO_SUCH_STATUS", 500, "INTERNAL"},           {"runtime", 500, "INTERNAL"},
      {"int", 500, "INTERNAL"}};
  for (const auto& [kind, code, status] : cases) {
    const auto res = client.Call("fails", {{"kind", kind}}, t.IdToken);
    EXPECT_EQ(res.Status, code) << kind;
    EXPECT_EQ(res.Json()["error"]["status"], status) << kind;
    const std::string message = res.Json()["error"]["message"];
    // An internal failure hides its own text, while any other status passes the function's message
    // on to the caller.
    if (status == "INTERNAL") {
      EXPECT_EQ(message, "internal error") << kind;
    } else {
      EXPECT_EQ(message, "it failed: " + kind);
    }
  }
  // A name that is not registered gives the same status as a function that throws NOT_FOUND, so
  // only the message tells the two apart.
  const auto unknown = client.Call("v1_noSuchFunction", json::object(), t.IdToken);
  EXPECT_EQ(unknown.Status, 404);
  EXPECT_EQ(unknown.Json()["error"]["status"], "NOT_FOUND");
  EXPECT_EQ(unknown.Json()["error"]["message"], "no function is named v1_noSuchFunction");
}

TEST(RoutesFunctions, MalformedCallsAreInvalidArguments) {
  TestServer server(WithFunctions());
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  struct Case {
    http::verb Method;
    std::string ContentType, Body, Reason;
  };
  // The cases fail at successive stages: the method, the content type, the JSON text, the envelope
  // with "data" as its one key, and the type of the parameters. Reason is a piece of the message
  // that shows which stage refused the call, since the status is the same for all of them.
  const std::vector<Case> cases = {
      {http::verb::get, "application/json", "", "POST"},
      {http::verb::post, "text/plain", R"({"data": {}})", "Content-Type"},
      {http::verb::post, "", R"({"data": {}})", "Content-Type"},
      {http::verb::post, "application/json", "{not json", "not valid JSON"},
      {http::verb::post, "application/json", "", "not valid JSON"},
      {http::verb::post, "application/json", R"([1])", "{\"data\": PARAMETERS}"},
      {http::verb::post, "application/json", R"({"params": {}})", "{\"data\": PARAMETERS}"},
      {http::verb::post, "application/json", R"({"data": {}, "extra": 1})", "{\"data\": PARAMETERS}"},
      {http::verb::post, "application/json", R"({"data": [1, 2]})", "JSON object"},
      {http::verb::post, "application/json", R"({"data": "text"})", "JSON object"},
      {http::verb::post, "application/json", "{\"data\": " + std::string(100, '[') + std::string(100, ']') + "}", "too deeply"},
  };
  for (const auto& k : cases) {
    Headers headers = {{"Authorization", "Bearer " + t.IdToken}};
    // An empty ContentType stands for a request to which no such header is added.
    if (!k.ContentType.empty()) headers.emplace_back("Content-Type", k.ContentType);
    const auto res = client.Request(k.Method, "/functions/v1_echo", k.Body, headers);
    EXPECT_EQ(res.Status, 400) << k.Body;
    EXPECT_EQ(res.Json()["error"]["status"], "INVALID_ARGUMENT") << k.Body;
    EXPECT_NE(res.Json()["error"]["message"].get<std::string>().find(k.Reason), std::string::npos) << res.Body;
  }
}

TEST(RoutesRemoteConfig, ValuesAreTextsAndNeedNoSignIn) {
  TestServer server(WithFunctions());
  HttpClient client(server.Port());
  const auto res = client.Request(http::verb::get, "/v1/remoteConfig");
  ASSERT_EQ(res.Status, 200);
  const auto params = res.Json()["parameters"];
  // The value is a text that itself holds JSON, so it has to be parsed a second time. Comparing
  // the parsed forms keeps the order of keys and the spacing out of the test.
  const std::string appVersion = params["app_version"]["defaultValue"]["value"];
  EXPECT_EQ(json::parse(appVersion), json::parse(R"({"LatestVersion": "1.2.0", "StoreUrl": "https://store.example/orvane"})"));
  EXPECT_EQ(params["motd"]["defaultValue"]["value"], "hello");
  EXPECT_TRUE(res.Json()["etag"].is_string());
}

TEST(RoutesRemoteConfig, WithoutAConfiguredAppVersionTheServersOwnVersionIsTheLatest) {
  TestServer server([](srv::ServerOptions& o) { o.RemoteConfig = {{"motd", "hello"}}; });
  HttpClient client(server.Port());
  const auto params = client.Request(http::verb::get, "/v1/remoteConfig").Json()["parameters"];
  ASSERT_TRUE(params.contains("app_version")) << params;
  // The server fills in app_version when the configuration has none, with an empty StoreUrl, and
  // leaves the other parameters as they are.
  EXPECT_EQ(json::parse(params["app_version"]["defaultValue"]["value"].get<std::string>()),
            (json{{"LatestVersion", srv::ServerVersion()}, {"StoreUrl", ""}}));
  EXPECT_EQ(params["motd"]["defaultValue"]["value"], "hello");
}

TEST(RoutesDatabases, TheDatabaseIsNamedByTheHostLabelOrTheNsParameter) {
  TestServer server;
  HttpClient client(server.Port());
  const Tokens t = server.SignUp();
  // The empty path is the root, so the list becomes the whole content of the database.
  server.Db("ranking").Write("", json::array({1, 2}));
  const Headers auth = {{"Authorization", "Bearer " + t.IdToken}};
  // The public name carries the prefix "orvane-" before the name that Db() takes; without that
  // prefix, as in the last request of this test, the name is refused.
  EXPECT_EQ(client.Request(http::verb::get, "/.json?ns=orvane-ranking", "", auth).Json(), json::array({1, 2}));
  Headers hosted = auth;
  // Only the first label of the host counts; the rest of the domain and the port are ignored. The
  // path /1 then picks the second element, 2.
  hosted.emplace_back("Host", "orvane-ranking.db.example:443");
  EXPECT_EQ(client.Request(http::verb::get, "/1.json", "", hosted).Json(), 2);
  // With neither a fitting host nor the parameter, the error has to tell the caller how to name a
  // database.
  const auto unnamed = client.Request(http::verb::get, "/1.json", "", auth);
  EXPECT_EQ(unnamed.Status, 400);
  EXPECT_NE(unnamed.Json()["error"].get<std::string>().find("?ns=orvane-NAME"), std::string::npos);
  EXPECT_EQ(client.Request(http::verb::get, "/.json?ns=other-ranking", "", auth).Status, 400);
}

TEST(RoutesBadInput, EveryKindOfBadRequestGetsItsErrorAndTheServerKeepsServing) {
  // 64 KiB, so that the body of 70 KiB below goes over the limit.
  TestServer server([](srv::ServerOptions& o) { o.MaxBodyBytes = 64 << 10; });
  HttpClient client(server.Port());
  const Tokens a = server.SignUp(), b = server.SignUp();
  server.Db("matches").Write("m1", {{"Users", {{{"Id", a.Uid}}, {{"Id", b.Uid}}}}});
  server.Db("connection-check").Write("m1", json::array({{{"userId", a.Uid}, {"isAlive", true}}, {{"userId", b.Uid}, {"isAlive", false}}}));
  // The state before the bad requests, read back through the server so that it can be compared
  // with each later answer.
  const json cc = server.Db("connection-check").Read("m1");
  const std::string auth = "Authorization: Bearer " + a.IdToken + "\r\n";
  // Builds the request by hand so that it can carry targets and bodies an ordinary client might
  // change or refuse. Connection: close makes the server end the connection after its answer.
  const auto put = [&](const std::string& target, const std::string& body) {
    return "PUT " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
  // The innermost text already lies one key deep, and 32 wrappers put it at 33, past the limit of
  // 32 even before the key m1 of the path is counted.
  std::string deep = R"({"userId": "x"})";
  for (int i = 0; i < 32; ++i) deep = "{\"k\": " + deep + "}";
  struct Case {
    std::string Request;
    int Status;
    std::string Reason;
  };
  // The cases reach different layers. Broken framing and oversized headers fail in the HTTP
  // reader, bad paths and keys in the tree code, and the plain text is valid JSON that only the
  // rules of this database refuse, hence its 403.
  const std::vector<Case> cases = {
      {put("/m1.json?ns=orvane-connection-check", "{not json"), 400, "not valid JSON"},
      {put("/m1.json?ns=orvane-connection-check", R"({"a.b": 1})"), 400, "may not contain"},
      {put("/m1.json?ns=orvane-connection-check", deep), 400, "deeper than 32"},
      {put("/m1.json?ns=orvane-connection-check", "{\"" + std::string(800, 'k') + "\": 1}"), 400, "768 bytes"},
      {put("/m1.json?ns=orvane-connection-check", R"("just text")"), 403, "entry per player"},
      {put("/m1/../m2.json?ns=orvane-connection-check", "[]"), 400, "is not allowed"},
      {put("/m1/%01.json?ns=orvane-connection-check", "1"), 400, "control characters"},
      {put("/m1.json?ns=orvane-connection-check", std::string(70 << 10, ' ')), 413, "larger than"},
      {"GET /m1.json?ns=orvane-connection-check HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(10 << 10, 'h') + "\r\n\r\n", 431, "header"},
      {"HELLO WORLD\r\n\r\n", 400, "malformed HTTP request"},
      {"GET /m1.json HTTP/1.1\r\nHost: x\r\nContent-Length: nope\r\n\r\n", 400, "malformed HTTP request"},
      {"POST /m1.json?ns=orvane-connection-check HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + auth + "Content-Length: 2\r\n\r\n{}", 405, "PUT"},
      {"GET /m1.json?ns=orvane-connection-check&auth=%zz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400, "percent escape"},
      {"GET /nothing/here HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, "no such endpoint"},
  };
  for (const auto& k : cases) {
    const std::string answer = client.Raw(k.Request);
    // "HTTP/1.1 " takes 9 characters and the code 3 more, so a shorter answer has no status to
    // read. The assertion stops the test before substr or stoi could throw.
    ASSERT_GE(answer.size(), 12u) << k.Request.substr(0, 80);
    EXPECT_EQ(std::stoi(answer.substr(9, 3)), k.Status) << k.Request.substr(0, 80) << "\n" << answer;
    // The body starts after the blank line, whose search string is 4 characters long.
    const auto body = answer.substr(answer.find("\r\n\r\n") + 4);
    EXPECT_NE(body.find(k.Reason), std::string::npos) << body;
    // The server still serves, and nothing changed.
    EXPECT_EQ(client.Get("connection-check", "m1", a.IdToken).Json(), cc);
  }
}

TEST(RoutesBadInput, ARequestThatNeverEndsIsCutOffAtTheTimeout) {
  TestServer server([](srv::ServerOptions& o) { o.RequestTimeout = std::chrono::milliseconds(200); });
  HttpClient client(server.Port());
  // The header block is never complete, so there is no request to answer: the server closes the
  // connection without sending a byte.
  const std::string answer = client.Raw("GET /.json?ns=orvane-ranking HTTP/1.1\r\nHost: x\r\n");  // no blank line
  EXPECT_EQ(answer, "");
  EXPECT_EQ(client.Request(http::verb::get, "/v1/remoteConfig").Status, 200);
}

TEST(RoutesBadInput, AUserCannotFloodTheQueueOfWorkers) {
  TestServer server([](srv::ServerOptions& o) {
    o.Workers = 1;
    // With no room in the queue even the first request that needs a worker is turned away,
    // although nothing else is running.
    o.MaxQueuedRequests = 0;
  });
  HttpClient client(server.Port());
  // (A request that needs a worker: one refused by its token alone is answered without the queue.)
  const auto res = client.Request(http::verb::post, "/v1/accounts:signUp", "{}", {{"Content-Type", "application/json"}});
  EXPECT_EQ(res.Status, 503);
  EXPECT_NE(res.Body.find("busy"), std::string::npos);
}

// Requests waiting for a blocked worker: the queue takes them only up to its byte bound, however few.
TEST(RoutesBadInput, TheQueueOfWorkersIsBoundedInBytesToo) {
  // These are declared before the server, so they are destroyed after it; the function installed
  // below refers to them from a worker thread.
  std::mutex mutex;
  std::condition_variable cv;
  bool release = false, entered = false;
  TestServer server([&](srv::ServerOptions& o) {
    o.Workers = 1;
    // 1048576 bytes. The limit on the number of requests keeps its default here, so the byte limit
    // is the one under test.
    o.MaxQueuedRequestBytes = 1 << 20;
    o.Install = [&](srv::Services& s) {
      // Holds the only worker until the test sets release. The wait gives up the mutex meanwhile,
      // which lets the test take it to see entered and later to set release.
      s.Functions.Register("wait", [&](const srv::CallContext&, const json&) {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return json(nullptr);
      });
      s.Functions.Register("echo", [](const srv::CallContext&, const json& data) { return data["n"]; });
    };
  });
  const Tokens t = server.SignUp();
  auto blocker = std::async(std::launch::async, [&] {
    HttpClient client(server.Port());
    // Longer than the 10 seconds the test may spend counting refusals, so the blocked call does
    // not time out first.
    client.Timeout = std::chrono::seconds(30);
    return client.Call("wait", json::object(), t.IdToken).Status;
  });
  {
    std::unique_lock lock(mutex);
    // The calls may start only once the worker is held. Otherwise one of them could run at once
    // instead of queueing, and the counts below would no longer hold.
    cv.wait(lock, [&] { return entered; });
  }
  // 300 KiB is 307200 bytes: three such bodies make 921600, below the bound, and a fourth would
  // bring them to 1228800.
  const std::string pad(300 << 10, 'x');
  std::vector<std::future<int>> calls;
  for (int i = 0; i < 8; ++i)
    calls.push_back(std::async(std::launch::async, [&, i] {
      // Each thread has its own client, so that the calls are on the way at the same time and not
      // one after another.
      HttpClient client(server.Port());
      client.Timeout = std::chrono::seconds(20);
      return client.Call("echo", {{"n", i}, {"pad", pad}}, t.IdToken).Status;
    }));
  // Three fit into the bound of 1 MiB; the others are turned away at once, while the worker is still held.
  int busy = 0;
  std::vector<bool> answered(calls.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Of 8 calls 3 wait in the queue, so 5 refusals are expected. The deadline ends the loop if
  // fewer come, and the count is checked afterwards.
  while (busy < 5 && std::chrono::steady_clock::now() < deadline) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
      // The result of a future can be taken only once, so answered marks the calls already read.
      // The short wait also keeps the loop from spinning.
      if (answered[i] || calls[i].wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) continue;
      answered[i] = true;
      if (calls[i].get() == 503) ++busy;
    }
  }
  // Not an assertion that returns: the worker must still be released below, because the futures
  // wait for their threads when they are destroyed.
  EXPECT_EQ(busy, 5);
  {
    std::lock_guard lock(mutex);
    // Set under the mutex, so that the waiting function cannot miss the change between testing its
    // condition and going to sleep.
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(blocker.get(), 200);
  int served = 0;
  // What is left are the calls that were queued. They must all be served once the worker is free:
  // a request let into the queue is not dropped later.
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (!answered[i] && calls[i].get() == 200) ++served;
  EXPECT_EQ(served, 3);
}

}  // namespace
}  // namespace srvtest
