// Tests of Subject and ReactiveProperty: delivery order, re-entrancy and lifetime.
#include "platform/rx/subject.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

TEST(Subject, GivesASubscriberOnlyWhatIsPublishedAfterItSubscribed) {
  rx::Subject<int> s;
  std::vector<int> got;
  // Nothing is subscribed yet and a Subject does not replay, so this 1 is lost and the list starts
  // at 2.
  s.OnNext(1);
  auto sub = s.Subscribe([&](int v) { got.push_back(v); });
  s.OnNext(2);
  s.OnNext(3);
  EXPECT_EQ(got, (std::vector<int>{2, 3}));
  EXPECT_TRUE(s.HasObservers());
  sub.Dispose();
  EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, RunsAPublicationMadeInsideAHandlerAtOnceNestedInSubscriptionOrder) {
  rx::Subject<int> s;
  Log log;
  // The returned handle is dropped here and the handler still runs later, so letting go of a
  // Subscription does not unsubscribe it.
  s.Subscribe([&](int v) {
    log.push_back("A" + std::to_string(v));
    if (v == 1) s.OnNext(2);
  });
  s.Subscribe([&](int v) { log.push_back("B" + std::to_string(v)); });
  s.Subscribe([&](int v) { log.push_back("C" + std::to_string(v)); });
  s.OnNext(1);
  // OnNext(2) runs to its end inside A's handler before the outer publication goes on, so B and C
  // receive 2 before 1. Handlers that depend on publication order must allow for this.
  EXPECT_EQ(log, (Log{"A1", "A2", "B2", "C2", "B1", "C1"}));
}

TEST(Subject, DoesNotGiveTheRunningPublicationToASubscriberAddedInsideAHandler) {
  rx::Subject<int> s;
  std::vector<int> late;
  // Declared after the subject and the list, so it is destroyed first and disposes the inner
  // subscription while both still exist.
  rx::CompositeDisposable bag;
  s.Subscribe([&](int v) {
    // The check on 1 adds the inner subscriber just once. It joins during the delivery of 1, so
    // the first value it receives is 2.
    if (v == 1) s.Subscribe([&](int x) { late.push_back(x); }).AddTo(bag);
  });
  s.OnNext(1);
  s.OnNext(2);
  EXPECT_EQ(late, (std::vector<int>{2}));
}

TEST(Subject, DeliversNothingMoreToASubscriberDisposedInsideAHandler) {
  rx::Subject<int> s;
  Log log;
  // Declared before the handlers, which capture them by reference. Both are assigned before the
  // first OnNext, so the handlers never dispose a handle that is still empty.
  rx::Subscription self, later;
  self = s.Subscribe([&](int v) {
    log.push_back("self" + std::to_string(v));
    self.Dispose();
    self.Dispose();
    s.OnNext(v + 10);  // nested: self must not see it
  });
  s.Subscribe([&](int v) {
    log.push_back("mid" + std::to_string(v));
    later.Dispose();  // a later subscriber of the running publication
  });
  later = s.Subscribe([&](int v) { log.push_back("later" + std::to_string(v)); });
  s.OnNext(1);
  s.OnNext(2);
  // self1 publishes 11, which reaches only mid; mid then disposes later, so later gets neither 11
  // nor the outer 1. The outer delivery goes on with mid1, and 2 finds mid alone.
  EXPECT_EQ(log, (Log{"self1", "mid11", "mid1", "mid2"}));
}

TEST(Subject, EndsEachSubscriberOnceAndEndsLateSubscribersAtOnce) {
  struct Case {
    bool error;
  };
  for (Case c : {Case{false}, Case{true}}) {
    rx::Subject<int> s;
    Log log;
    rx::Observer<int> o{[&](int v) { log.push_back("next" + std::to_string(v)); },
                        [&](std::exception_ptr) { log.push_back("error"); }, [&] { log.push_back("done"); }};
    // The same observer is subscribed before and after the end, so the log should hold one end
    // entry from each subscription.
    auto early = s.Subscribe(o);
    if (c.error) {
      s.OnError(std::make_exception_ptr(std::runtime_error("x")));
    } else {
      s.OnCompleted();
    }
    // The stream has ended, so neither this value nor the second end may reach a handler, even if
    // the first end was an error.
    s.OnNext(1);
    s.OnCompleted();
    EXPECT_TRUE(early.IsDisposed());
    // A subscriber that comes after the end is told at once how the stream ended, error or
    // completion, and its handle comes back already disposed.
    auto late = s.Subscribe(o);
    EXPECT_TRUE(late.IsDisposed());
    std::string end = c.error ? "error" : "done";
    EXPECT_EQ(log, (Log{end, end})) << "error case: " << c.error;
    EXPECT_FALSE(s.HasObservers());
  }
}

TEST(Subject, StopsCallingSubscribersOnceEveryHandleIsGone) {
  auto s = std::make_unique<rx::Subject<int>>();
  rx::Observable<int> stream = s->AsObservable();
  int calls = 0;
  rx::Subscription sub = stream.Subscribe([&](int) { ++calls; });
  s->OnNext(1);
  s.reset();
  sub.Dispose();  // safe after the subject is gone
  // The Observable outlives its subject. Subscribing through it is still allowed, but the handler
  // is never called, so the count stays at 1.
  rx::Subscription after = stream.Subscribe([&](int) { ++calls; });
  after.Dispose();
  EXPECT_EQ(calls, 1);
}

TEST(Subject, SurvivesItsOwnerBeingDestroyedInsideAHandler) {
  auto s = std::make_unique<rx::Subject<int>>();
  std::vector<int> got;
  s->Subscribe([&](int v) {
    got.push_back(v);
    // This destroys the subject while its own OnNext is still running. The delivery must not
    // depend on the destroyed object, because the second handler still has to receive 1 and add
    // 10.
    s.reset();
  });
  s->Subscribe([&](int v) { got.push_back(v * 10); });
  s->OnNext(1);
  EXPECT_EQ(got, (std::vector<int>{1, 10}));
}

TEST(ReactiveProperty, GivesTheCurrentValueFirstThenTheChanges) {
  rx::ReactiveProperty<int> p(5);
  p.SetValue(6);
  std::vector<int> got;
  // The handler is called inside Subscribe with the value held at that moment. That is 6; the
  // earlier 5 is not replayed.
  p.Subscribe([&](int v) { got.push_back(v); });
  p.SetValue(7);
  EXPECT_EQ(got, (std::vector<int>{6, 7}));
  EXPECT_EQ(p.Value(), 7);
}

TEST(ReactiveProperty, NotifiesOnChangeOrOnEverySetByItsMode) {
  struct Case {
    rx::Notify mode;
    std::vector<int> expected;
  };
  // Both rows begin with the 0 given on subscribing. OnChange then skips the second 1 and the
  // second 2, while EverySet passes them; the last 2 in each row is the forced one.
  for (const Case& c : {Case{rx::Notify::OnChange, {0, 1, 2, 2}}, Case{rx::Notify::EverySet, {0, 1, 1, 2, 2, 2}}}) {
    rx::ReactiveProperty<int> p(0, c.mode);
    std::vector<int> got;
    p.Subscribe([&](int v) { got.push_back(v); });
    p.SetValue(1);
    p.SetValue(1);
    p.SetValue(2);
    p.SetValue(2);
    p.SetValueAndForceNotify(2);  // notifies in either mode
    EXPECT_EQ(got, c.expected);
  }
}

TEST(ReactiveProperty, HoldsAndNotifiesEmptyOptionalValues) {
  rx::ReactiveProperty<std::optional<std::string>> p;
  std::vector<std::optional<std::string>> got;
  p.Subscribe([&](const std::optional<std::string>& v) { got.push_back(v); });
  // The property already holds an empty optional, so this set is no change and adds no entry. An
  // empty value is compared and delivered like any other.
  p.SetValue(std::nullopt);
  p.SetValue("a");
  p.SetValue(std::nullopt);
  EXPECT_EQ(got, (std::vector<std::optional<std::string>>{std::nullopt, "a", std::nullopt}));
}

TEST(ReactiveProperty, KeepsTheValueAHandlerSeesWhenTheHandlerSetsANewOne) {
  rx::ReactiveProperty<std::string> p("start");
  std::vector<std::string> first, second;
  p.Subscribe([&](const std::string& v) {
    if (v == "one") {
      p.SetValue("two");
      first.push_back(v);  // still "one" after the nested set
    } else {
      first.push_back(v);
    }
  });
  p.Subscribe([&](const std::string& v) { second.push_back(v); });
  p.SetValue("one");
  // The nested "two" reaches both handlers before the outer "one" is finished. The value delivered
  // last can therefore be older than Value(), which is already "two".
  EXPECT_EQ(first, (std::vector<std::string>{"start", "two", "one"}));
  EXPECT_EQ(second, (std::vector<std::string>{"start", "two", "one"}));
  EXPECT_EQ(p.Value(), "two");
}

TEST(ReactiveProperty, GivesASubscriberTheChangeMadeByItsOwnFirstHandlerCall) {
  rx::ReactiveProperty<int> p(1);
  std::vector<int> got;
  p.Subscribe([&](int v) {
    got.push_back(v);
    // This runs while Subscribe has not yet returned, and the change must still reach this
    // handler. The check on 1 stops it from setting again when it is called with 2.
    if (v == 1) p.SetValue(2);
  });
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
}

TEST(ReactiveProperty, RefusesOnChangeForAValueTypeWithoutEquality) {
  struct NoEq {
    int x = 0;
  };
  EXPECT_THROW(rx::ReactiveProperty<NoEq>(NoEq{}), std::logic_error);
  // std::vector declares operator== for any element type, so testing the vector alone would accept
  // it. The element type has to be looked at too.
  EXPECT_THROW(rx::ReactiveProperty<std::vector<NoEq>>(std::vector<NoEq>{}), std::logic_error);
  rx::ReactiveProperty<NoEq> p(NoEq{}, rx::Notify::EverySet);
  int calls = 0;
  p.Subscribe([&](const NoEq&) { ++calls; });
  p.SetValue(NoEq{});
  // One call comes from subscribing and one from the set, since EverySet needs no comparison.
  EXPECT_EQ(calls, 2);
}

TEST(ReactiveProperty, CopiesShareOneValue) {
  rx::ReactiveProperty<int> p(1);
  // The copy shares the value and the subscribers, so a set through p reaches a handler added
  // through q.
  rx::ReactiveProperty<int> q = p;
  int last = 0;
  q.Subscribe([&](int v) { last = v; });
  p.SetValue(3);
  EXPECT_EQ(q.Value(), 3);
  EXPECT_EQ(last, 3);
}

}  // namespace
