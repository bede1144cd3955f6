// The PostgreSQL store in one server: the password never shows, the schema is created and versioned,
// and what the server stores is there after a restart.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include "server/core/log.hpp"
#include "server/core/server.hpp"
#include "server/core/storage.hpp"
#include "server/pgstore/pg_store.hpp"
#include "tests/server/core/support/http_client.hpp"
#include "tests/server/pgstore/support/pg_server.hpp"

namespace {

using nlohmann::json;

void Exec(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  PGresult* r = PQexec(c, sql.c_str());
  const auto status = PQresultStatus(r);
  PQclear(r);
  PQfinish(c);
  ASSERT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << sql;
}

srv::ServerOptions PgOptions(const std::string& url) {
  srv::ServerOptions o;
  o.StoreUrl = url;
  o.OpenStore = [](const std::string& u) { return srv::pg::Open(u); };
  o.IoThreads = 1;
  o.Workers = 2;
  return o;
}

TEST(PgStore, PasswordsAreMaskedInAddressesAndTexts) {
  struct Case {
    std::string url, text, masked, redacted;
  };
  const Case cases[] = {
      {"postgres://app:s3cret@db.example:5432/orvane", "failed for s3cret", "postgres://app:***@db.example:5432/orvane",
       "failed for ***"},
      {"postgresql://app:p%40ss@db/orvane?sslmode=require", "p%40ss and p@ss", "postgresql://app:***@db/orvane?sslmode=require",
       "*** and ***"},
      {"postgres://app@db/orvane", "nothing secret", "postgres://app@db/orvane", "nothing secret"},
      {"host=db user=app password=hunter22 dbname=orvane", "hunter22!", "host=db user=app password=*** dbname=orvane",
       "***!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(srv::pg::MaskUrl(c.url), c.masked);
    EXPECT_EQ(srv::pg::Redact(c.url, c.text), c.redacted);
  }
}

TEST(PgStore, AWrongPasswordIsRefusedWithoutShowingIt) {
  auto& pg = pgtest::Shared();
  const std::string wrong = "not-the-password-4711";
  try {
    srv::pg::Open(pg.Url("postgres", wrong));
    FAIL() << "a wrong password was accepted";
  } catch (const srv::StorageError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.find(wrong), std::string::npos) << text;
    EXPECT_NE(text.find("postgres:***@"), std::string::npos) << text;
  }
}

TEST(PgStore, AServerKeepsItsDataInPostgresAndNeverLogsThePassword) {
  auto& pg = pgtest::Shared();
  const std::string url = pg.NewDatabase();
  std::ostringstream logged;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(logged);
  srv::Log().sinks().push_back(sink);
  const auto level = srv::Log().level();
  srv::Log().set_level(spdlog::level::info);
  std::string uid, refresh;
  {
    srv::Server server(PgOptions(url));
    const std::uint16_t port = server.Start();
    server.Services().Databases.Get("matches").Write("m1/Users/0/Id", "someone");
    srvtest::HttpClient http(port);
    const auto res = http.Request(boost::beast::http::verb::post, "/v1/accounts:signUp", R"({"returnSecureToken":true})",
                                  {{"Content-Type", "application/json"}});
    ASSERT_EQ(res.Status, 200) << res.Body;
    uid = res.Json()["localId"];
    refresh = res.Json()["refreshToken"];
    server.Stop();
  }
  {
    srv::Server again(PgOptions(url));
    const std::uint16_t port = again.Start();
    EXPECT_EQ(again.Services().Databases.Get("matches").Read("m1/Users/0/Id"), "someone");
    srvtest::HttpClient http(port);
    const auto res = http.Request(boost::beast::http::verb::post, "/v1/token",
                                  "grant_type=refresh_token&refresh_token=" + refresh,
                                  {{"Content-Type", "application/x-www-form-urlencoded"}});
    ASSERT_EQ(res.Status, 200) << res.Body;
    EXPECT_EQ(res.Json()["user_id"], uid);
    again.Stop();
  }
  srv::Log().set_level(level);
  auto& sinks = srv::Log().sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
  const std::string text = logged.str();
  EXPECT_NE(text.find("schema migrated version=1"), std::string::npos) << text;
  EXPECT_NE(text.find("postgres:***@"), std::string::npos) << text;
  EXPECT_EQ(text.find(pg.Password()), std::string::npos) << text;
}

TEST(PgStore, ASchemaNewerThanTheServerIsRefused) {
  auto& pg = pgtest::Shared();
  const std::string url = pg.NewDatabase();
  srv::pg::Open(url).reset();  // creates the schema
  Exec(url, "UPDATE orvane_schema SET version = 99");
  try {
    srv::pg::Open(url);
    FAIL() << "a newer schema was accepted";
  } catch (const srv::StorageError& e) {
    EXPECT_NE(std::string(e.what()).find("schema version 99"), std::string::npos) << e.what();
  }
}

}  // namespace
