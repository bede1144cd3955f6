// The realtime database through the plug-in API: reads, writes, atomic updates, ordered listeners, persistence.
#include "server/core/database.hpp"
#include "server/core/services.hpp"
#include "server/core/storage.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

#include <mutex>
#include <thread>
#include <utility>

namespace srv {
namespace {

using nlohmann::json;

// A store and databases on a temporary directory, reopened on demand.
class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest() { Open(); }
  void Open() {
    dbs.reset();
    storage = std::make_unique<Storage>(dir.Path() / "store.db", false);
    dbs = std::make_unique<Databases>(*storage);
  }
  srvtest::TempDir dir;
  std::unique_ptr<Storage> storage;
  std::unique_ptr<Databases> dbs;
};

// Collects the values a listener gets.
struct Recorder {
  std::mutex mutex;
  std::vector<json> values;
  std::function<void(const json&)> Callback() {
    return [this](const json& v) {
      std::lock_guard lock(mutex);
      values.push_back(v);
    };
  }
  std::vector<json> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(values, {});
  }
};

TEST_F(DatabaseTest, WritesAreReadBackWithListsAsArrays) {
  auto& db = dbs->Get("matches");
  db.Write("m1", {{"Users", {{{"Id", "u1"}}, {{"Id", "u2"}}}}, {"GameCount", 1}});
  EXPECT_EQ(db.Read("m1/Users/1/Id"), "u2");
  EXPECT_TRUE(db.Read("m1/Users").is_array());
  EXPECT_EQ(db.Read("/m1/GameCount/"), 1);
  EXPECT_TRUE(db.Read("m2").is_null());
  db.Write("m1/Users", nullptr);
  EXPECT_EQ(db.Read(""), json::parse(R"({"m1": {"GameCount": 1}})"));
  db.Write("m1/GameCount", nullptr);
  EXPECT_TRUE(db.Read("").is_null());
  EXPECT_THROW(db.Write("a/../b", 1), std::invalid_argument);
  EXPECT_THROW(db.Write("a", json{{"b.c", 1}}), std::invalid_argument);
}

TEST_F(DatabaseTest, EveryChangeSurvivesReopeningTheStore) {
  auto& db = dbs->Get("ranking");
  db.Write("", json::array({json{{"Id", "a"}}, json{{"Id", "b"}}}));
  dbs->Get("matches").Write("m/x/y", "deep");
  dbs->Get("matches").Write("n", 3);
  dbs->Get("matches").Write("n", nullptr);
  dbs->Get("scalar").Write("", 42);
  dbs->Get("scalar").Write("k", true);  // replaces the scalar root
  Open();
  EXPECT_EQ(dbs->Get("ranking").Read(""), json::parse(R"([{"Id": "a"}, {"Id": "b"}])"));
  EXPECT_EQ(dbs->Get("matches").Read(""), json::parse(R"({"m": {"x": {"y": "deep"}}})"));
  EXPECT_EQ(dbs->Get("scalar").Read(""), json::parse(R"({"k": true})"));
}

TEST_F(DatabaseTest, AListenerGetsTheCurrentValueThenEveryChangeInOrder) {
  auto& db = dbs->Get("matches");
  db.Write("m/n", 0);
  Recorder node, parent, child, other;
  db.Watch("m", node.Callback());
  db.Watch("", parent.Callback());
  db.Watch("m/n", child.Callback());
  db.Watch("z", other.Callback());
  EXPECT_EQ(node.Take(), (std::vector<json>{json{{"n", 0}}}));
  parent.Take();
  child.Take();
  EXPECT_EQ(other.Take(), (std::vector<json>{nullptr}));

  for (int i = 1; i <= 50; ++i) db.Write("m/n", i);
  db.Write("m/n", 50);               // no change: no value
  db.Write("m/side", "s");           // below the node, beside the child
  db.Write("m", json{{"n", 51}});    // the child changes from above
  db.Write("m", nullptr);            // deleted: delivered as null
  const auto values = node.Take();
  ASSERT_EQ(values.size(), 53u);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(values[i - 1], json({{"n", i}}));
  EXPECT_EQ(values[50], json({{"n", 50}, {"side", "s"}}));
  EXPECT_EQ(values[51], json({{"n", 51}}));
  EXPECT_TRUE(values[52].is_null());
  EXPECT_EQ(child.Take().size(), 52u);  // 50 changes, the write from above, the deletion
  EXPECT_EQ(parent.Take().size(), 53u);
  EXPECT_TRUE(other.Take().empty());
}

TEST_F(DatabaseTest, UnwatchStopsTheValues) {
  auto& db = dbs->Get("matches");
  Recorder r;
  const auto id = db.Watch("m", r.Callback());
  db.Write("m", 1);
  db.Unwatch(id);
  db.Write("m", 2);
  EXPECT_EQ(r.Take(), (std::vector<json>{nullptr, 1}));
}

TEST_F(DatabaseTest, ConcurrentUpdatesAreAtomicAndListenersSeeEveryValueInOrder) {
  auto& db = dbs->Get("counters");
  Recorder r;
  db.Watch("c", r.Callback());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) db.Update("c", [](const json& v) { return v.is_null() ? 1 : v.get<int>() + 1; });
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(db.Read("c"), 400);
  const auto values = r.Take();
  ASSERT_EQ(values.size(), 401u);
  for (int i = 1; i <= 400; ++i) EXPECT_EQ(values[i], i);
}

TEST_F(DatabaseTest, ACallbackMayWriteToTheDatabaseItListensTo) {
  auto& db = dbs->Get("echo");
  Recorder r;
  db.Watch("out", r.Callback());
  db.Watch("in", [&db](const json& v) {
    if (!v.is_null()) db.Write("out", v.get<int>() * 2);
  });
  db.Write("in", 21);
  EXPECT_EQ(db.Read("out"), 42);
  EXPECT_EQ(r.Take(), (std::vector<json>{nullptr, 42}));
}

// Records the event texts a listener gets, as the shared objects they are.
struct TextWatcher final : Watcher {
  std::vector<std::shared_ptr<const std::string>> Texts;
  void Deliver(const Event& event) override { Texts.push_back(event.Sse()); }
};

TEST_F(DatabaseTest, NewListenersShareOneCopyOfTheCurrentValueAndNeverAStaleOne) {
  auto& db = dbs->Get("matches").Impl();
  db.Write(ParsePath("m"), json{{"n", 0}, {"pad", std::string(1000, 'x')}});
  const auto listen = [&](const std::string& path) {
    auto w = std::make_shared<TextWatcher>();
    db.AddWatcher(ParsePath(path), w);
    return w;
  };
  const auto first = listen("m"), second = listen("m");
  ASSERT_EQ(first->Texts.size(), 1u);
  EXPECT_EQ(first->Texts[0], second->Texts[0]) << "one shared text, not one copy per listener";
  const auto child = listen("m/n");
  // Every kind of change reaches the value that later listeners get: below, at and above the node.
  const std::vector<std::pair<std::string, json>> changes = {
      {"m/n", 1}, {"m", json{{"n", 2}}}, {"", json{{"m", {{"n", 3}}}}}, {"m/other", 4}, {"m", nullptr}};
  for (const auto& [path, value] : changes) {
    db.Write(ParsePath(path), value);
    const auto late = listen("m"), lateChild = listen("m/n");
    EXPECT_EQ(*late->Texts[0], *first->Texts.back()) << path;
    EXPECT_EQ(late->Texts[0], first->Texts.back()) << path << ": shared with the change's own event";
    EXPECT_EQ(*lateChild->Texts[0], *child->Texts.back()) << path;
  }
  // A node nobody listens to any more is read afresh.
  auto& facade = dbs->Get("matches");
  const auto id = facade.Watch("q/r", [](const json&) {});
  facade.Write("q/r", 1);
  facade.Unwatch(id);
  facade.Watch("q", [](const json&) {});
  facade.Write("q/r", 2);
  EXPECT_NE(listen("q/r")->Texts[0]->find("\"data\":2"), std::string::npos);
}

// A shard that keeps what it is given until the test runs it.
struct HeldShard final : DeliveryShard {
  std::vector<std::pair<std::shared_ptr<const Event>, std::shared_ptr<const WatcherList>>> Held;
  void Deliver(std::shared_ptr<const Event> event, std::shared_ptr<const WatcherList> targets) override {
    Held.emplace_back(std::move(event), std::move(targets));
  }
  void Run() {
    for (auto& [event, targets] : std::exchange(Held, {}))
      for (const auto& w : *targets)
        if (w->Shard == this) w->Deliver(*event);
  }
};

struct ValueWatcher final : Watcher {
  std::vector<json> Values;
  void Deliver(const Event& event) override { Values.push_back(event.Value); }
};

TEST_F(DatabaseTest, AWriterHandsListenersOfAShardToTheShardOnceAValueWhateverTheirNumber) {
  auto& db = dbs->Get("ranking").Impl();
  db.Write(ParsePath("n"), 0);
  HeldShard shards[2];
  std::vector<std::shared_ptr<ValueWatcher>> sharded;
  for (int i = 0; i < 100; ++i) {
    auto w = std::make_shared<ValueWatcher>();
    w->Shard = &shards[i % 2];
    db.AddWatcher(ParsePath("n"), w);
    sharded.push_back(w);
  }
  auto inline_ = std::make_shared<ValueWatcher>();
  db.AddWatcher(ParsePath("n"), inline_);
  for (int i = 1; i <= 3; ++i) db.Write(ParsePath("n"), i);
  // The writer served only the listener without a shard; each shard got its first values and then
  // one task per write, not one per listener.
  EXPECT_EQ(inline_->Values, (std::vector<json>{0, 1, 2, 3}));
  for (const auto& w : sharded) EXPECT_TRUE(w->Values.empty());
  EXPECT_EQ(shards[0].Held.size(), 50u + 3u);
  for (auto& shard : shards) shard.Run();
  for (const auto& w : sharded) EXPECT_EQ(w->Values, (std::vector<json>{0, 1, 2, 3}));
}

TEST_F(DatabaseTest, AThrowingUpdateChangesNothing) {
  auto& db = dbs->Get("matches");
  db.Write("m", 1);
  EXPECT_THROW(db.Update("m", [](const json&) -> json { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(db.Read("m"), 1);
}

// Opens the store's file on a connection of the test's own.
struct RawFile {
  explicit RawFile(const std::filesystem::path& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 5000);
  }
  ~RawFile() { sqlite3_close(db); }
  void Exec(const std::string& sql) { EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }
  // The number of rows of `name` and the length of its longest value.
  std::pair<int, int> Rows(const std::string& name) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*), max(length(value)) FROM nodes WHERE db = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    std::pair<int, int> out;
    if (sqlite3_step(s) == SQLITE_ROW) out = {sqlite3_column_int(s, 0), sqlite3_column_int(s, 1)};
    sqlite3_finalize(s);
    return out;
  }
  sqlite3* db = nullptr;
};

// A commit that cannot reach the disk (another connection holds the file's write lock) keeps its own
// writer waiting, and nothing else: the same database's other nodes are still read, and refresh tokens
// still looked up, while it waits. (Writes used to hold the database's lock until their commit ended.)
TEST_F(DatabaseTest, AWriteWaitingForTheDiskStallsNeitherOtherNodesNorSignIn) {
  auto& db = dbs->Get("matches");
  db.Write("m2", {{"Turn", 1}});
  RawFile other(dir.Path() / "store.db");
  other.Exec("BEGIN IMMEDIATE");
  std::atomic<bool> written{false};
  std::thread writer([&] {
    EXPECT_NO_THROW(db.Write("m1", {{"Turn", 7}}));
    written = true;
  });
  while (storage->State(storage->LastTicket()) != Storage::TicketState::Waiting || storage->LastTicket() < 2)
    std::this_thread::yield();
  EXPECT_EQ(db.Read("m2/Turn"), 1);
  EXPECT_EQ(storage->FindRefreshToken("no such token"), std::nullopt);
  EXPECT_EQ(dbs->Get("ranking").Read(""), nullptr);
  EXPECT_FALSE(written);  // still waiting for the disk, so not yet acknowledged
  other.Exec("ROLLBACK");
  writer.join();
  EXPECT_EQ(db.Read("m1/Turn"), 7);
}

// Thousands of records in one top-level node (the service keeps its running matches so): each is its
// own row, so a change rewrites one small row, and all of them come back after a restart.
TEST_F(DatabaseTest, ThousandsOfRecordsAreStoredOneARowAndSurviveAReopen) {
  constexpr int kMatches = 3000;
  auto& db = dbs->Get("match-states");
  const json state = {{"State", {{"Deck", json::array({1, 2, 3, 4, 5, 6, 7, 8})}, {"Turn", 0}}}, {"Type", "matches"}};
  for (int i = 0; i < kMatches; ++i) db.Write("matches/m" + std::to_string(i), state);
  db.Write("matches/m17/State/Turn", 3);
  db.Write("matches/m18", nullptr);
  Open();
  auto& reopened = dbs->Get("match-states");
  const json all = reopened.Read("matches");
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kMatches - 1));
  EXPECT_EQ(reopened.Read("matches/m17/State/Turn"), 3);
  EXPECT_EQ(reopened.Read("matches/m2999"), state);
  EXPECT_TRUE(reopened.Read("matches/m18").is_null());
  RawFile raw(dir.Path() / "store.db");
  const auto [rows, longest] = raw.Rows("match-states");
  EXPECT_EQ(rows, kMatches - 1);
  EXPECT_LT(longest, 200);
}

// A top-level node written whole again and again (as a match snapshot is): after each write and a
// reopen it reads back as written, its neighbour untouched, and no record of an earlier value is left.
TEST_F(DatabaseTest, ATopLevelNodeRewrittenWholeReadsBackAsWrittenAfterEachReopen) {
  const std::vector<json> values = {
      json::parse(R"({"Config": {"Goal": 21}, "Users": ["a", "b"], "Game": {"Turn": 0}})"),
      json::parse(R"({"Config": {"Goal": 21}, "Users": ["a", "b"], "Game": {"Turn": 1}, "Winner": "a"})"),
      json::parse(R"({"Config": {"Goal": 21}, "Game": {"Turn": 1}})"),
      json(7),
      json::parse(R"({"Game": {"Turn": 2}})"),
      json::parse(R"({"Users": ["c"]})"),
      nullptr,
      json::parse(R"({"Game": {"Turn": 3}})"),
  };
  const json neighbour = {{"Id", "kept"}};
  dbs->Get("matches").Write("other", neighbour);
  for (const json& value : values) {
    dbs->Get("matches").Write("m", value);
    Open();
    EXPECT_EQ(dbs->Get("matches").Read("m"), value) << value;
    EXPECT_EQ(dbs->Get("matches").Read("other"), neighbour) << value;
  }
  RawFile raw(dir.Path() / "store.db");
  EXPECT_EQ(raw.Rows("matches").first, 2);  // other/Id and m/Game
}

// A file of the earlier layout (one row per top-level node) is read whole and rewritten as records.
TEST_F(DatabaseTest, AFileWithOneRowPerTopLevelNodeIsReadAndConverted) {
  dbs.reset();
  storage.reset();
  {
    RawFile raw(dir.Path() / "store.db");
    raw.Exec("CREATE TABLE IF NOT EXISTS nodes (db TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL,"
             " PRIMARY KEY (db, key)) WITHOUT ROWID");
    raw.Exec(R"(INSERT INTO nodes VALUES ('users', 'users', '{"u1": {"Name": "a"}, "u2": {"Name": "b"}}'),)"
             R"( ('users', 'count', '2'), ('ranking', '', '"x"'))");
  }
  Open();
  EXPECT_EQ(dbs->Get("users").Read(""), json::parse(R"({"users": {"u1": {"Name": "a"}, "u2": {"Name": "b"}}, "count": 2})"));
  EXPECT_EQ(dbs->Get("ranking").Read(""), "x");
  dbs->Get("users").Write("users/u2/Name", "c");
  Open();
  EXPECT_EQ(dbs->Get("users").Read("users"), json::parse(R"({"u1": {"Name": "a"}, "u2": {"Name": "c"}})"));
  RawFile raw(dir.Path() / "store.db");
  EXPECT_EQ(raw.Rows("users").first, 3);
}

}  // namespace
}  // namespace srv
