// Tests of the observable operators, the cold factories and the combining operators.
#include "platform/rx/observable.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/subject.hpp"

namespace {

using Log = std::vector<std::string>;

// Records every notification as text: "3", "error:<what>", "done".
template <class T>
struct Recorder {
  // Lines from several subscriptions pile up here in arrival order if one recorder is used more
  // than once.
  Log log;
  // The returned handlers hold this, so the recorder must stay in place and outlive whatever may
  // still notify it.
  rx::Observer<T> Observer() {
    return rx::Observer<T>{[this](const T& v) { log.push_back(Text(v)); },
                           [this](std::exception_ptr e) {
                             // An exception_ptr can be read only by rethrowing it. Something not
                             // derived from std::exception would leave this handler uncaught.
                             try {
                               std::rethrow_exception(e);
                             } catch (const std::exception& x) {
                               log.push_back(std::string("error:") + x.what());
                             }
                           },
                           [this] { log.push_back("done"); }};
  }
  static std::string Text(const T& v) {
    // Strings are tested first because std::to_string has no overload for them. if constexpr
    // discards the branches that would not compile for T. A pair such as (1, "y") becomes "1,y".
    if constexpr (std::is_same_v<T, std::string>) {
      return v;
    } else if constexpr (requires { v.first; }) {
      return Text2(v.first) + "," + Text2(v.second);
    } else {
      return std::to_string(v);
    }
  }
  // Handles the halves of a pair, each a string or a number; a nested pair would not compile.
  template <class U>
  static std::string Text2(const U& u) {
    if constexpr (std::is_same_v<U, std::string>) {
      return u;
    } else {
      return std::to_string(u);
    }
  }
};

std::exception_ptr Failure(const char* what) { return std::make_exception_ptr(std::runtime_error(what)); }

TEST(Create, RunsItsWorkOnlyWhenSubscribedAndAgainForEverySubscription) {
  int runs = 0;
  auto once = rx::Create<int>([&](rx::Observer<int> o) {
    ++runs;
    o.OnNext(runs);
    o.OnCompleted();
    return rx::Subscription();
  });
  EXPECT_EQ(runs, 0);
  Recorder<int> a, b;
  auto sa = once.Subscribe(a.Observer());
  once.Subscribe(b.Observer());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(a.log, (Log{"1", "done"}));
  EXPECT_EQ(b.log, (Log{"2", "done"}));
  // Disposed by the completion, since nothing calls Dispose on it.
  EXPECT_TRUE(sa.IsDisposed());
}

TEST(Create, IgnoresWhatTheSourceSendsAfterItsEndOrAfterDisposal) {
  rx::Observer<int> source;
  int released = 0;
  auto stream = rx::Create<int>([&](rx::Observer<int> o) {
    // Keeps the observer beyond the work function, so the test can go on sending after the stream
    // has ended. Each new subscription overwrites it.
    source = o;
    return rx::Subscription::Make([&] { ++released; });
  });
  Recorder<int> r;
  auto sub = stream.Subscribe(r.Observer());
  source.OnNext(1);
  source.OnError(Failure("boom"));
  source.OnNext(2);
  source.OnCompleted();
  EXPECT_EQ(r.log, (Log{"1", "error:boom"}));
  EXPECT_EQ(released, 1);  // the end releases the source

  Recorder<int> r2;
  // Subscribing again stores a new observer in source, so the 3 below goes to the disposed second
  // subscription and not to the ended first one.
  auto sub2 = stream.Subscribe(r2.Observer());
  sub2.Dispose();
  source.OnNext(3);
  EXPECT_TRUE(r2.log.empty());
  // One release came from the error that ended the first subscription, the other from disposing
  // the second.
  EXPECT_EQ(released, 2);
}

TEST(Factories, ReturnEmptyThrowAndDeferBehaveAsStreamsOfOneResult) {
  Recorder<int> ret, empty, thrown, deferred, failedFactory;
  rx::Return(7).Subscribe(ret.Observer());
  rx::Empty<int>().Subscribe(empty.Observer());
  rx::Throw<int>(Failure("no")).Subscribe(thrown.Observer());
  int made = 0;
  auto d = rx::Defer<int>([&] { return rx::Return(++made); });
  EXPECT_EQ(made, 0);
  d.Subscribe(deferred.Observer());
  d.Subscribe(deferred.Observer());
  // The factory throws while Subscribe runs, and the exception reaches the observer as the
  // stream's error instead of the caller.
  rx::Defer<int>([]() -> rx::Observable<int> { throw std::runtime_error("factory"); })
      .Subscribe(failedFactory.Observer());
  EXPECT_EQ(ret.log, (Log{"7", "done"}));
  EXPECT_EQ(empty.log, (Log{"done"}));
  EXPECT_EQ(thrown.log, (Log{"error:no"}));
  // One recorder serves both subscriptions, and made has grown to 2 by the second, which shows
  // that the factory runs per subscription.
  EXPECT_EQ(deferred.log, (Log{"1", "done", "2", "done"}));
  EXPECT_EQ(failedFactory.log, (Log{"error:factory"}));
}

TEST(Operators, FilterMapAndSkipPassErrorsAndCompletionThrough) {
  for (bool fail : {false, true}) {
    rx::Subject<int> s;
    Recorder<std::string> r;
    s.AsObservable()
        .Filter([](int v) { return v % 2 == 0; })
        .Map([](int v) { return "v" + std::to_string(v); })
        .Skip(1)
        .Subscribe(r.Observer());
    for (int v : {1, 2, 3, 4, 6}) s.OnNext(v);
    if (fail) {
      s.OnError(Failure("down"));
    } else {
      s.OnCompleted();
    }
    // Filter lets 2, 4 and 6 through, and Skip(1) counts what reaches it, so it drops "v2" and not
    // the source's first value, 1.
    EXPECT_EQ(r.log, (Log{"v4", "v6", fail ? "error:down" : "done"}));
  }
}

TEST(Operators, TakeWhileCompletesAtTheFirstFalseAndLetsGoOfTheSource) {
  rx::Subject<int> s;
  Recorder<int> r;
  auto sub = s.AsObservable().TakeWhile([](int v) { return v < 3; }).Subscribe(r.Observer());
  // The final 1 would pass the predicate again, but the 3 before it has already ended the stream.
  for (int v : {1, 2, 3, 1}) s.OnNext(v);
  EXPECT_EQ(r.log, (Log{"1", "2", "done"}));
  EXPECT_FALSE(s.HasObservers());
  EXPECT_TRUE(sub.IsDisposed());
}

TEST(Operators, FirstGivesOneValueOrFailsOnAnEmptyStream) {
  rx::Subject<int> s;
  Recorder<int> first, none;
  s.AsObservable().First().Subscribe(first.Observer());
  s.OnNext(4);
  s.OnNext(5);
  // The first value was enough to end the stream and leave the subject, so the 5 reached no
  // observer.
  EXPECT_FALSE(s.HasObservers());
  rx::Empty<int>().First().Subscribe(none.Observer());
  EXPECT_EQ(first.log, (Log{"4", "done"}));
  EXPECT_EQ(none.log, (Log{"error:the stream completed without a value"}));
}

TEST(Operators, TurnAFailureOfTheirOwnFunctionIntoTheStreamsError) {
  rx::Subject<int> s;
  Recorder<int> r;
  s.AsObservable()
      .Map([](int v) {
        if (v == 2) throw std::runtime_error("bad value");
        return v;
      })
      .Subscribe(r.Observer());
  for (int v : {1, 2, 3}) s.OnNext(v);
  // The exception from the Map function does not reach the caller of OnNext. It ends the stream,
  // so 3 is not delivered.
  EXPECT_EQ(r.log, (Log{"1", "error:bad value"}));
  EXPECT_FALSE(s.HasObservers());
}

TEST(Operators, LetAFailureOfTheSubscribersHandlerReachThePublisher) {
  rx::Subject<int> s;
  s.Subscribe([](int) { throw std::runtime_error("handler"); });
  // Unlike a failure inside an operator's function, one in the final handler travels back through
  // OnNext to the code that sent the value.
  EXPECT_THROW(s.OnNext(1), std::runtime_error);
}

TEST(Operators, HandAnErrorNobodyHandlesToTheMainLoop) {
  std::vector<std::string> reported;
  rx::MainLoop::Current().SetErrorHandler([&](const std::string& what, std::exception_ptr) { reported.push_back(what); });
  // Subscribes with a value handler alone, so the error has no receiver in the stream and goes to
  // the loop's error handler.
  rx::Throw<int>(Failure("lost")).Subscribe([](int) {});
  // The handler refers to the local reported, so it has to be taken off the loop before this test
  // ends.
  rx::MainLoop::Current().SetErrorHandler(nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{"unhandled stream error"}));
}

TEST(CombineLatest, FiresOnceBothHaveAValueWithTheLatestPair) {
  rx::Subject<int> a;
  rx::ReactiveProperty<std::string> b("x");
  Recorder<std::pair<int, std::string>> r;
  rx::CombineLatest(a.AsObservable(), b.AsObservable()).Subscribe(r.Observer());
  // b has a value from the start, but a has none, so no pair forms yet. "x" is replaced here and
  // shows up in no pair.
  b.SetValue("y");
  EXPECT_TRUE(r.log.empty());
  a.OnNext(1);
  a.OnNext(2);
  b.SetValue("z");
  EXPECT_EQ(r.log, (Log{"1,y", "2,y", "2,z"}));
}

TEST(CombineLatest, CompletesWhenBothCompleteOrOneEndsWithoutAValue) {
  rx::Subject<int> a, b;
  Recorder<std::pair<int, int>> both;
  rx::CombineLatest(a.AsObservable(), b.AsObservable()).Subscribe(both.Observer());
  a.OnNext(1);
  a.OnCompleted();
  // a has already completed, but its last value 1 remains usable, so this still gives the pair
  // 1,2.
  b.OnNext(2);
  b.OnCompleted();
  EXPECT_EQ(both.log, (Log{"1,2", "done"}));

  rx::Subject<int> c, d;
  Recorder<std::pair<int, int>> early;
  rx::CombineLatest(c.AsObservable(), d.AsObservable()).Subscribe(early.Observer());
  // c ends without a value, so no pair can ever form. The result completes at once and lets go of
  // d, which is still open.
  c.OnCompleted();
  EXPECT_EQ(early.log, (Log{"done"}));
  EXPECT_FALSE(d.HasObservers());

  rx::Subject<int> e, f;
  Recorder<std::pair<int, int>> failed;
  rx::CombineLatest(e.AsObservable(), f.AsObservable()).Subscribe(failed.Observer());
  // An error on one side ends the result without waiting for the other, and e is released.
  f.OnError(Failure("f"));
  EXPECT_EQ(failed.log, (Log{"error:f"}));
  EXPECT_FALSE(e.HasObservers());
}

TEST(Zip, PairsTheNthValuesAndUsesEachValueOnce) {
  rx::Subject<int> a, b;
  Recorder<std::pair<int, int>> r;
  rx::Zip(a.AsObservable(), b.AsObservable()).Subscribe(r.Observer());
  a.OnNext(1);
  a.OnNext(2);
  a.OnNext(3);
  b.OnNext(10);
  b.OnNext(20);
  a.OnCompleted();  // 3 still waits for its partner
  EXPECT_EQ(r.log, (Log{"1,10", "2,20"}));
  b.OnNext(30);
  // The 30 uses up the last value queued from a. As a has completed, no further pair is possible,
  // so the result completes although b is still open.
  EXPECT_EQ(r.log, (Log{"1,10", "2,20", "3,30", "done"}));
}

TEST(Zip, CombinesThreeStreamsInStep) {
  rx::Subject<bool> turn, draw, surrender;
  std::vector<std::tuple<bool, bool, bool>> got;
  rx::Zip(turn.AsObservable(), draw.AsObservable(), surrender.AsObservable())
      .Subscribe([&](const std::tuple<bool, bool, bool>& t) { got.push_back(t); });
  turn.OnNext(true);
  draw.OnNext(false);
  turn.OnNext(false);
  surrender.OnNext(true);
  draw.OnNext(true);
  surrender.OnNext(false);
  // A triple appears when the slowest source delivers: the first at surrender's true, with turn's
  // first value although turn has already sent its second, and the other at surrender's false.
  EXPECT_EQ(got, (std::vector<std::tuple<bool, bool, bool>>{{true, false, true}, {false, true, false}}));
}

TEST(SelectMany, FlattensTheInnerStreamsAndCompletesAfterAllOfThem) {
  rx::Subject<int> outer;
  std::vector<rx::Subject<int>> inner(2);
  Recorder<int> r;
  // The outer value picks the inner subject by index, so 0 and 1 are the values that fit this
  // vector of two.
  outer.AsObservable().SelectMany([&](int i) { return inner[static_cast<std::size_t>(i)].AsObservable(); }).Subscribe(r.Observer());
  outer.OnNext(0);
  outer.OnNext(1);
  inner[1].OnNext(10);
  inner[0].OnNext(1);
  outer.OnCompleted();
  inner[0].OnCompleted();
  // The outer stream and inner 0 have ended, but inner 1 is open, so "done" must not appear yet.
  // Values come in sending order, not in the order of the inner streams.
  EXPECT_EQ(r.log, (Log{"10", "1"}));
  inner[1].OnCompleted();
  EXPECT_EQ(r.log, (Log{"10", "1", "done"}));
}

TEST(Merge, InterleavesTheSourcesAndCompletesAfterAll) {
  rx::Subject<int> a, b;
  Recorder<int> r;
  rx::Merge<int>({a, b}).Subscribe(r.Observer());
  a.OnNext(1);
  b.OnNext(2);
  // One source ending does not end the result; b's 3 still comes through.
  a.OnCompleted();
  b.OnNext(3);
  b.OnCompleted();
  EXPECT_EQ(r.log, (Log{"1", "2", "3", "done"}));
}

TEST(Observable, FreesAChainWhoseSourcesAreGoneEvenIfNeverDisposed) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  rx::Subscription sub;
  {
    rx::Subject<int> a;
    rx::ReactiveProperty<int> b;
    sub = rx::CombineLatest(a.AsObservable().Map([](int v) { return v + 1; }), b.AsObservable())
              .Filter([](const std::pair<int, int>&) { return true; })
              .Subscribe([token](const std::pair<int, int>&) {});
    // The handler's captured copy is now the sole owner, so watch expires exactly when the handler
    // itself is destroyed.
    token.reset();
    a.OnNext(1);
    EXPECT_FALSE(watch.expired());
  }
  // sub is still held and was not disposed, so it must not keep the handler alive once both
  // sources are gone. Disposing it afterwards meets an already freed chain.
  EXPECT_TRUE(watch.expired());
  sub.Dispose();
}

TEST(Observable, TakesAHandlerWithoutAValueForUnitStreams) {
  rx::Subject<rx::Unit> clicked;
  int clicks = 0;
  // The handler takes no parameter, although the stream sends a Unit with each notification.
  clicked.Subscribe([&] { ++clicks; });
  clicked.OnNext(rx::Unit{});
  EXPECT_EQ(clicks, 1);
}

}  // namespace
