// Observers, observables and their operators. Type erasure happens at each subscription (a
// std::function per layer), never in the type of an operator chain, so chains stay cheap to compile.
//
// Contract: notifications of one subscription arrive one at a time (on one thread at a time);
// after OnError or OnCompleted nothing more arrives, and the subscription counts as disposed.
// A disposed subscriber receives nothing more, even from a publication already running.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rx/main_loop.hpp"
#include "platform/rx/subscription.hpp"

namespace rx {

// Any of the three may be empty. An error that reaches an empty OnError goes to the main
// loop's error handler rather than vanishing.
template <class T>
struct Observer {
  std::function<void(const T&)> OnNext;
  std::function<void(std::exception_ptr)> OnError;
  std::function<void()> OnCompleted;
};

// The failure of First() on a stream that completed without a value.
struct EmptySequenceError : std::runtime_error {
  EmptySequenceError() : std::runtime_error("the stream completed without a value") {}
};

template <class T>
class Observable;

namespace detail {

// The per-subscription wrapper between a source and the subscriber's observer: it drops
// everything after the end or after Dispose(), and disposes the source at the end.
template <class T>
struct Sink {
  explicit Sink(Observer<T> o) : downstream(std::move(o)) {}

  Observer<T> downstream;
  std::atomic<bool> stopped{false};
  std::mutex mutex;
  Subscription upstream;
  bool released = false;  // the upstream was asked to go before it was known
  SubscriptionAccess::WeakHandle self;

  void SetUpstream(Subscription s) {
    {
      std::lock_guard lock(mutex);
      if (!released) {
        upstream = std::move(s);
        return;
      }
    }
    s.Dispose();
  }
  void ReleaseUpstream() {
    Subscription s;
    {
      std::lock_guard lock(mutex);
      released = true;
      s = std::move(upstream);
      upstream = Subscription();
    }
    s.Dispose();
  }
  void Next(const T& v) {
    if (!stopped.load() && downstream.OnNext) downstream.OnNext(v);
  }
  void Error(std::exception_ptr e) {
    if (stopped.exchange(true)) return;
    if (downstream.OnError) {
      downstream.OnError(e);
    } else {
      MainLoop::Current().ReportError("unhandled stream error", e);
    }
    End();
  }
  void Completed() {
    if (stopped.exchange(true)) return;
    if (downstream.OnCompleted) downstream.OnCompleted();
    End();
  }
  void End() {
    SubscriptionAccess::Dispose(self);
    ReleaseUpstream();  // when the handle is already gone
  }
};

// Runs an operator's own function; a failure there becomes the stream's error (failures of the
// subscriber's handlers are not caught: they reach whoever published).
template <class T, class F>
bool Try(const Observer<T>& o, F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    o.OnError(std::current_exception());
    return false;
  }
}

template <class T>
struct IsObservable : std::false_type {};
template <class T>
struct IsObservable<Observable<T>> : std::true_type {};

}  // namespace detail

template <class T>
class Observable {
 public:
  using ValueType = T;
  using SubscribeFn = std::function<Subscription(Observer<T>)>;

  // A stream that never notifies.
  Observable() : Observable([](Observer<T>) { return Subscription(); }) {}
  // The raw constructor: subscribe is called for every subscription, with an observer that
  // ignores anything after the end, and returns what releases the subscription.
  explicit Observable(SubscribeFn subscribe) : subscribe_(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}

  Subscription Subscribe(Observer<T> o) const {
    auto sink = std::make_shared<detail::Sink<T>>(std::move(o));
    // The source keeps the sink alive through the observer it holds; the handle reaches it
    // weakly, so chains over sources that never end form no ownership cycle. A sink that no
    // source can reach any more is dead: it is freed, and its handle's Dispose() does nothing.
    std::weak_ptr<detail::Sink<T>> weak = sink;
    Subscription self = Subscription::Make([weak] {
      if (auto s = weak.lock()) {
        s->stopped.store(true);
        s->ReleaseUpstream();
      }
    });
    sink->self = detail::SubscriptionAccess::Weak(self);
    Observer<T> inner{[sink](const T& v) { sink->Next(v); }, [sink](std::exception_ptr e) { sink->Error(e); },
                      [sink] { sink->Completed(); }};
    sink->SetUpstream((*subscribe_)(std::move(inner)));
    return self;
  }
  Subscription Subscribe(std::function<void(const T&)> onNext) const {
    return Subscribe(Observer<T>{std::move(onNext), nullptr, nullptr});
  }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError) const {
    return Subscribe(Observer<T>{std::move(onNext), std::move(onError), nullptr});
  }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError,
                         std::function<void()> onCompleted) const {
    return Subscribe(Observer<T>{std::move(onNext), std::move(onError), std::move(onCompleted)});
  }
  // For "something happened" streams: a handler that takes no value.
  template <class F>
    requires(std::is_invocable_v<F&> && !std::is_invocable_v<F&, const T&>)
  Subscription Subscribe(F onNext) const {
    return Subscribe(Observer<T>{[f = std::move(onNext)](const T&) mutable { f(); }, nullptr, nullptr});
  }

  // Values for which pred is true.
  Observable<T> Filter(std::function<bool(const T&)> pred) const {
    auto src = *this;
    return Observable<T>([src, pred = std::move(pred)](Observer<T> o) {
      return src.Subscribe(Observer<T>{[o, pred](const T& v) {
                                         bool keep = false;
                                         if (!detail::Try(o, [&] { keep = pred(v); })) return;
                                         if (keep) o.OnNext(v);
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // Each value turned by f.
  template <class F>
  auto Map(F f) const -> Observable<std::decay_t<std::invoke_result_t<F, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F, const T&>>;
    auto src = *this;
    auto fn = std::make_shared<F>(std::move(f));
    return Observable<U>([src, fn](Observer<U> o) {
      return src.Subscribe(Observer<T>{[o, fn](const T& v) {
                                         std::optional<U> r;
                                         if (detail::Try(o, [&] { r.emplace((*fn)(v)); })) o.OnNext(*r);
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // Drops the first n values.
  Observable<T> Skip(std::size_t n) const {
    auto src = *this;
    return Observable<T>([src, n](Observer<T> o) {
      auto left = std::make_shared<std::size_t>(n);
      return src.Subscribe(Observer<T>{[o, left](const T& v) {
                                         if (*left > 0) {
                                           --*left;
                                         } else {
                                           o.OnNext(v);
                                         }
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // The first n values, then completion (at once for n == 0).
  Observable<T> Take(std::size_t n) const {
    auto src = *this;
    return Observable<T>([src, n](Observer<T> o) {
      if (n == 0) {
        o.OnCompleted();
        return Subscription();
      }
      auto left = std::make_shared<std::size_t>(n);
      return src.Subscribe(Observer<T>{[o, left](const T& v) {
                                         if (*left == 0) return;
                                         --*left;
                                         o.OnNext(v);
                                         if (*left == 0) o.OnCompleted();
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // Values while pred holds; completes at the first value for which it is false.
  Observable<T> TakeWhile(std::function<bool(const T&)> pred) const {
    auto src = *this;
    return Observable<T>([src, pred = std::move(pred)](Observer<T> o) {
      return src.Subscribe(Observer<T>{[o, pred](const T& v) {
                                         bool keep = false;
                                         if (!detail::Try(o, [&] { keep = pred(v); })) return;
                                         if (keep) {
                                           o.OnNext(v);
                                         } else {
                                           o.OnCompleted();
                                         }
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // The first value, then completion; completion without a value is an EmptySequenceError.
  Observable<T> First() const {
    auto src = *this;
    return Observable<T>([src](Observer<T> o) {
      return src.Subscribe(Observer<T>{[o](const T& v) {
                                         o.OnNext(v);
                                         o.OnCompleted();
                                       },
                                       o.OnError, [o] { o.OnError(std::make_exception_ptr(EmptySequenceError())); }});
    });
  }

  // Runs f on each value before passing it on.
  Observable<T> Do(std::function<void(const T&)> f) const {
    auto src = *this;
    return Observable<T>([src, f = std::move(f)](Observer<T> o) {
      return src.Subscribe(Observer<T>{[o, f](const T& v) {
                                         if (detail::Try(o, [&] { f(v); })) o.OnNext(v);
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // Drops values equal to the one before (needs operator== on T).
  Observable<T> DistinctUntilChanged() const {
    auto src = *this;
    return Observable<T>([src](Observer<T> o) {
      auto last = std::make_shared<std::optional<T>>();
      return src.Subscribe(Observer<T>{[o, last](const T& v) {
                                         if (*last && **last == v) return;
                                         *last = v;
                                         o.OnNext(v);
                                       },
                                       o.OnError, o.OnCompleted});
    });
  }

  // Every notification is posted to MainLoop::Current() and delivered from there, in order.
  // Nothing is delivered once the subscription is disposed, even if already posted.
  Observable<T> ObserveOnMainThread() const {
    auto src = *this;
    return Observable<T>([src](Observer<T> o) {
      return src.Subscribe(Observer<T>{
          [o](const T& v) { MainLoop::Current().Post([o, v] { o.OnNext(v); }); },
          [o](std::exception_ptr e) { MainLoop::Current().Post([o, e] { o.OnError(e); }); },
          [o] { MainLoop::Current().Post([o] { o.OnCompleted(); }); }});
    });
  }

  // Each value turned into a stream by f; the values of all those streams, flattened. Completes
  // once this stream and every inner stream have completed; the first error ends everything.
  template <class F>
  auto SelectMany(F f) const {
    using Inner = std::decay_t<std::invoke_result_t<F, const T&>>;
    static_assert(detail::IsObservable<Inner>::value, "SelectMany needs a function returning an Observable");
    using U = typename Inner::ValueType;
    auto src = *this;
    auto fn = std::make_shared<F>(std::move(f));
    return Observable<U>([src, fn](Observer<U> o) {
      // The inner subscriptions live here; the callbacks reach it weakly, so sources that never
      // end do not keep it alive in a cycle.
      struct State {
        std::mutex mutex;
        std::map<std::size_t, Subscription> inner;
        std::size_t nextId = 0;
        bool outerDone = false;
        bool ended = false;
      };
      auto st = std::make_shared<State>();
      std::weak_ptr<State> weak = st;
      auto finishIfDone = [weak, o] {
        auto s = weak.lock();
        if (!s) return;
        {
          std::lock_guard lock(s->mutex);
          if (!s->outerDone || !s->inner.empty() || s->ended) return;
          s->ended = true;
        }
        o.OnCompleted();
      };
      auto fail = [weak, o](std::exception_ptr e) {
        std::map<std::size_t, Subscription> inner;
        if (auto s = weak.lock()) {
          std::lock_guard lock(s->mutex);
          if (s->ended) return;
          s->ended = true;
          inner.swap(s->inner);
        }
        for (auto& [id, sub] : inner) sub.Dispose();
        o.OnError(e);
      };
      auto onNext = [weak, o, fn, fail, finishIfDone](const T& v) {
        Inner stream;
        try {
          stream = (*fn)(v);
        } catch (...) {
          fail(std::current_exception());
          return;
        }
        std::size_t id;
        {
          auto s = weak.lock();
          if (!s) return;
          std::lock_guard lock(s->mutex);
          if (s->ended) return;
          id = s->nextId++;
          s->inner.emplace(id, Subscription());
        }
        auto innerDone = [weak, id, finishIfDone] {
          if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->inner.erase(id);
          }
          finishIfDone();
        };
        Subscription sub = stream.Subscribe(Observer<U>{o.OnNext, fail, innerDone});
        if (auto s = weak.lock()) {
          std::lock_guard lock(s->mutex);
          auto it = s->inner.find(id);
          if (it != s->inner.end()) it->second = sub;  // else it has already ended
        }
      };
      auto onOuterDone = [weak, finishIfDone] {
        if (auto s = weak.lock()) {
          std::lock_guard lock(s->mutex);
          s->outerDone = true;
        }
        finishIfDone();
      };
      Subscription outer = src.Subscribe(Observer<T>{onNext, fail, onOuterDone});
      return Subscription::Make([st, outer] {
        outer.Dispose();
        std::map<std::size_t, Subscription> inner;
        {
          std::lock_guard lock(st->mutex);
          st->ended = true;
          inner.swap(st->inner);
        }
        for (auto& [id, sub] : inner) sub.Dispose();
      });
    });
  }

 private:
  std::shared_ptr<const SubscribeFn> subscribe_;
};

// A cold stream: subscribe runs for every subscription (nothing happens before one).
template <class T>
Observable<T> Create(std::function<Subscription(Observer<T>)> subscribe) {
  return Observable<T>(std::move(subscribe));
}

// A stream made by factory at each subscription; a factory that throws gives an error.
template <class T>
Observable<T> Defer(std::function<Observable<T>()> factory) {
  return Observable<T>([factory = std::move(factory)](Observer<T> o) {
    Observable<T> made;
    try {
      made = factory();
    } catch (...) {
      o.OnError(std::current_exception());
      return Subscription();
    }
    return made.Subscribe(o);
  });
}

// One value, then completion.
template <class T>
Observable<T> Return(T value) {
  return Observable<T>([value = std::move(value)](Observer<T> o) {
    o.OnNext(value);
    o.OnCompleted();
    return Subscription();
  });
}

// An error at once.
template <class T>
Observable<T> Throw(std::exception_ptr e) {
  return Observable<T>([e](Observer<T> o) {
    o.OnError(e);
    return Subscription();
  });
}

// Completion at once.
template <class T>
Observable<T> Empty() {
  return Observable<T>([](Observer<T> o) {
    o.OnCompleted();
    return Subscription();
  });
}

// Nothing, ever.
template <class T>
Observable<T> Never() {
  return Observable<T>();
}

// Whenever either publishes and both have published at least once: the latest pair.
// Completes when both have completed, or when one completes before it ever published.
template <class A, class B>
Observable<std::pair<A, B>> CombineLatest(const Observable<A>& a, const Observable<B>& b) {
  using P = std::pair<A, B>;
  return Observable<P>([a, b](Observer<P> o) {
    struct State {
      std::optional<A> a;
      std::optional<B> b;
      bool aDone = false;
      bool bDone = false;
    };
    auto st = std::make_shared<State>();
    auto subA = a.Subscribe(Observer<A>{[st, o](const A& v) {
                                          st->a = v;
                                          if (st->b) o.OnNext(P(*st->a, *st->b));
                                        },
                                        o.OnError, [st, o] {
                                          st->aDone = true;
                                          if (st->bDone || !st->a) o.OnCompleted();
                                        }});
    auto subB = b.Subscribe(Observer<B>{[st, o](const B& v) {
                                          st->b = v;
                                          if (st->a) o.OnNext(P(*st->a, *st->b));
                                        },
                                        o.OnError, [st, o] {
                                          st->bDone = true;
                                          if (st->aDone || !st->b) o.OnCompleted();
                                        }});
    return Subscription::Make([subA, subB] {
      subA.Dispose();
      subB.Dispose();
    });
  });
}

// Three streams combined the same way, as a tuple.
template <class A, class B, class C>
Observable<std::tuple<A, B, C>> CombineLatest(const Observable<A>& a, const Observable<B>& b, const Observable<C>& c) {
  return CombineLatest(CombineLatest(a, b), c).Map([](const std::pair<std::pair<A, B>, C>& p) {
    return std::tuple<A, B, C>(p.first.first, p.first.second, p.second);
  });
}

// The n-th value of a with the n-th value of b; each value is used once, early ones wait.
// Completes once a completed stream has no waiting values left to pair.
template <class A, class B>
Observable<std::pair<A, B>> Zip(const Observable<A>& a, const Observable<B>& b) {
  using P = std::pair<A, B>;
  return Observable<P>([a, b](Observer<P> o) {
    struct State {
      std::deque<A> a;
      std::deque<B> b;
      bool aDone = false;
      bool bDone = false;
    };
    auto st = std::make_shared<State>();
    auto drain = [st, o] {
      while (!st->a.empty() && !st->b.empty()) {
        P p(std::move(st->a.front()), std::move(st->b.front()));
        st->a.pop_front();
        st->b.pop_front();
        o.OnNext(p);
      }
      if ((st->aDone && st->a.empty()) || (st->bDone && st->b.empty())) o.OnCompleted();
    };
    auto subA = a.Subscribe(Observer<A>{[st, drain](const A& v) {
                                          st->a.push_back(v);
                                          drain();
                                        },
                                        o.OnError, [st, drain] {
                                          st->aDone = true;
                                          drain();
                                        }});
    auto subB = b.Subscribe(Observer<B>{[st, drain](const B& v) {
                                          st->b.push_back(v);
                                          drain();
                                        },
                                        o.OnError, [st, drain] {
                                          st->bDone = true;
                                          drain();
                                        }});
    return Subscription::Make([subA, subB] {
      subA.Dispose();
      subB.Dispose();
    });
  });
}

// Three streams zipped the same way, as a tuple.
template <class A, class B, class C>
Observable<std::tuple<A, B, C>> Zip(const Observable<A>& a, const Observable<B>& b, const Observable<C>& c) {
  return Zip(Zip(a, b), c).Map([](const std::pair<std::pair<A, B>, C>& p) {
    return std::tuple<A, B, C>(p.first.first, p.first.second, p.second);
  });
}

// The values of all streams as they come; completes when all have completed, the first error
// ends everything.
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
  return Observable<T>([sources = std::move(sources)](Observer<T> o) {
    if (sources.empty()) {
      o.OnCompleted();
      return Subscription();
    }
    auto left = std::make_shared<std::size_t>(sources.size());
    auto subs = std::make_shared<std::vector<Subscription>>();
    std::weak_ptr<std::vector<Subscription>> weak = subs;  // the callbacks must not own their own subscriptions
    for (const auto& src : sources) {
      subs->push_back(src.Subscribe(Observer<T>{o.OnNext,
                                                [o, weak](std::exception_ptr e) {
                                                  o.OnError(e);
                                                  if (auto s = weak.lock()) {
                                                    auto copy = *s;
                                                    for (auto& x : copy) x.Dispose();
                                                  }
                                                },
                                                [o, left] {
                                                  if (--*left == 0) o.OnCompleted();
                                                }}));
    }
    return Subscription::Make([subs] {
      auto copy = *subs;
      for (auto& x : copy) x.Dispose();
    });
  });
}

}  // namespace rx
