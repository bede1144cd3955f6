// Tests of ReactiveCollection's per-entry and reset notifications.
#include "platform/rx/collection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Changes a collection of strings through its mutators and compares the notifications, written as
// lines of text in arrival order, with an expected sequence. Watch turns the add, remove, replace
// and reset notifications into those lines, and Items copies out the final entries. A Watch logs
// what happens after it is built, so its place among the calls decides what the log holds. Its
// handlers capture this, so a Watch has to stay where it was built while subscribed.
struct Watch {
  explicit Watch(const rx::ReactiveCollection<std::string>& c) {
    c.ObserveAdd().Subscribe([this](const rx::CollectionAddEvent<std::string>& e) {
       log.push_back("add " + std::to_string(e.Index) + " " + e.Value);
     }).AddTo(bag);
    c.ObserveRemove().Subscribe([this](const rx::CollectionRemoveEvent<std::string>& e) {
       log.push_back("remove " + std::to_string(e.Index) + " " + e.Value);
     }).AddTo(bag);
    c.ObserveReplace().Subscribe([this](const rx::CollectionReplaceEvent<std::string>& e) {
       log.push_back("replace " + std::to_string(e.Index) + " " + e.OldValue + "->" + e.NewValue);
     }).AddTo(bag);
    c.ObserveReset().Subscribe([this] { log.push_back("reset"); }).AddTo(bag);
  }
  Log log;
  // Declared after log, so it is destroyed before the log that the handlers write to.
  rx::CompositeDisposable bag;
};

std::vector<std::string> Items(const rx::ReactiveCollection<std::string>& c) { return {c.begin(), c.end()}; }

TEST(ReactiveCollection, NotifiesEachAddedRemovedAndReplacedEntry) {
  rx::ReactiveCollection<std::string> c;
  Watch w(c);
  c.Add("a");
  c.Add("b");
  c.Insert(0, "z");
  c.Set(1, "A");
  c.RemoveAt(0);
  EXPECT_TRUE(c.Remove("b"));
  EXPECT_FALSE(c.Remove("missing"));
  // After the insertion the entries are z, a, b, so Set(1) hits a. RemoveAt(0) then leaves A, b,
  // which puts b at index 1. The failed Remove adds no line.
  EXPECT_EQ(w.log, (Log{"add 0 a", "add 1 b", "add 0 z", "replace 1 a->A", "remove 0 z", "remove 1 b"}));
  EXPECT_EQ(Items(c), (std::vector<std::string>{"A"}));
}

TEST(ReactiveCollection, ClearSendsOneResetAndNoPerEntryNotifications) {
  rx::ReactiveCollection<std::string> c;
  c.Add("a");
  c.Add("b");
  // Built after both Add calls, so the log starts empty with two entries already present.
  Watch w(c);
  std::vector<std::size_t> counts;
  c.ObserveCountChanged().Subscribe([&](std::size_t n) { counts.push_back(n); }).AddTo(w.bag);
  c.Clear();
  EXPECT_EQ(w.log, (Log{"reset"}));
  EXPECT_EQ(c.Count(), 0u);
  EXPECT_EQ(counts, (std::vector<std::size_t>{0}));
}

TEST(ReactiveCollection, ShowsHandlersTheCollectionAfterTheChange) {
  rx::ReactiveCollection<std::string> c;
  std::vector<std::size_t> seen;
  c.ObserveAdd().Subscribe([&](const rx::CollectionAddEvent<std::string>&) { seen.push_back(c.Count()); });
  c.ObserveRemove().Subscribe([&](const rx::CollectionRemoveEvent<std::string>&) { seen.push_back(c.Count()); });
  c.Add("a");
  c.RemoveAt(0);
  EXPECT_EQ(seen, (std::vector<std::size_t>{1, 0}));
}

TEST(ReactiveCollection, RejectsAnIndexOutOfRangeAndChangesNothing) {
  rx::ReactiveCollection<std::string> c;
  c.Add("a");
  Watch w(c);
  // With one entry, 2 lies beyond the end even for an insertion, while 1 is already out of range
  // for the other calls.
  EXPECT_THROW(c.Insert(2, "x"), std::out_of_range);
  EXPECT_THROW(c.RemoveAt(1), std::out_of_range);
  EXPECT_THROW(c.Set(1, "x"), std::out_of_range);
  EXPECT_THROW((void)c[1], std::out_of_range);
  EXPECT_TRUE(w.log.empty());
  EXPECT_EQ(Items(c), (std::vector<std::string>{"a"}));
}

}  // namespace
