// The SQLite store: its write-ahead log stays bounded under a steady stream of writes.
#include "server/core/storage.hpp"
#include "tests/server/core/support/test_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

namespace srv {
namespace {

std::uintmax_t FileSize(const std::filesystem::path& p) {
  std::error_code ec;
  auto size = std::filesystem::file_size(p, ec);
  return ec ? 0 : size;
}

TEST(Storage, KeepsTheWriteAheadLogBoundedUnderManyWrites) {
  srvtest::TempDir dir;
  const auto file = dir.Path() / "store.db";
  const auto wal = dir.Path() / "store.db-wal";
  // Without checkpoints that complete, these writes leave well over 40 MB of log behind.
  constexpr int kWrites = 6000;
  constexpr std::uintmax_t kBound = 8u << 20;  // once the checkpoint thread has caught up
  const std::string value = "\"" + std::string(3000, 'x') + "\"";
  std::uintmax_t largest = 0;
  {
    Storage storage(file, false);
    for (int i = 0; i < kWrites; ++i) {
      storage.PutChild("soak", "match" + std::to_string(i % 200), value + std::to_string(i));
      if (i % 10 == 0) largest = std::max(largest, FileSize(wal));
    }
    // The checkpoint thread catches up on its own; wait for it a bounded time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (FileSize(wal) > kBound && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(FileSize(wal), kBound) << "largest seen while writing: " << largest;
    EXPECT_EQ(storage.LoadDatabase("soak").size(), 200u);
  }
  Storage reopened(file, false);
  auto rows = reopened.LoadDatabase("soak");
  ASSERT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows.front().second, value + std::to_string(kWrites - 200));
}

// Each commit reuses the row statements of the ones before: every kind of row change, one commit after
// another and over two databases, leaves exactly the rows it should.
TEST(Storage, AppliesEveryKindOfRowChangeCommitAfterCommit) {
  srvtest::TempDir dir;
  const auto file = dir.Path() / "store.db";
  using K = RowOp::Kind;
  auto change = [](std::string db, K kind, std::string key, std::string value = {}) {
    Change c;
    c.Db = std::move(db);
    c.Ops.push_back({kind, std::move(key), std::move(value)});
    return c;
  };
  {
    Storage storage(file, false);
    for (Change c : {change("a", K::Put, "m", "1"), change("a", K::Put, "m/x", "2"), change("a", K::Put, "m/y", "3"),
                     change("a", K::Put, "n", "4"), change("b", K::Put, "m/x", "5"), change("b", K::Put, "k", "6"),
                     change("a", K::EraseBelow, "m"), change("a", K::Put, "m/z", "7"), change("a", K::Erase, "n"),
                     change("b", K::EraseAll, ""), change("b", K::Put, "j", "8"), change("a", K::Put, "m", "9")})
      storage.Commit(std::move(c));
  }
  Storage reopened(file, false);
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(reopened.LoadDatabase("a"), (Rows{{"m", "9"}, {"m/z", "7"}}));
  EXPECT_EQ(reopened.LoadDatabase("b"), (Rows{{"j", "8"}}));
}

// A commit callback runs once its change is stored, on the store's own thread, and may commit again.
TEST(Storage, ACommitCallbackRunsOnceTheChangeIsStoredAndMayItselfCommit) {
  srvtest::TempDir dir;
  Storage storage(dir.Path() / "store.db", false);
  auto put = [](std::string key, std::string value) {
    Change c;
    c.Db = "a";
    c.Ops.push_back({RowOp::Kind::Put, std::move(key), std::move(value)});
    return c;
  };
  const auto caller = std::this_thread::get_id();
  const std::uint64_t ticket = storage.Enqueue(put("k", "1"));
  std::promise<void> ran;
  storage.WhenCommitted(ticket, [&] {
    EXPECT_EQ(storage.State(ticket), Storage::TicketState::Committed);
    EXPECT_NE(std::this_thread::get_id(), caller);
    storage.Commit(put("j", "2"));
    ran.set_value();
  });
  ran.get_future().wait();
  bool atOnce = false;
  storage.WhenCommitted(ticket, [&] { atOnce = true; });
  EXPECT_TRUE(atOnce);
  storage.WaitForCallbacks();
  EXPECT_EQ(storage.LoadDatabase("a"), (std::vector<std::pair<std::string, std::string>>{{"j", "2"}, {"k", "1"}}));
}

}  // namespace
}  // namespace srv
