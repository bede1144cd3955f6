// Hot streams: Subject (events, no current value) and ReactiveProperty (an observable value).
//
// Publishing is synchronous and re-entrant: a publication made inside a handler runs its
// subscribers at once, nested, in subscription order. A subscriber added inside a handler does
// not receive the publication in progress; one disposed inside a handler receives nothing more.
//
// Subject and ReactiveProperty are handles: copies share one state, like references. Streams
// taken from them (AsObservable) hold the state weakly: once every handle is gone, their
// subscribers are simply never called again, and disposing those subscriptions stays safe.
#pragma once

#include <atomic>
#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rx/observable.hpp"

namespace rx {
namespace detail {

// The subscriber list of a hot stream. Publication walks a snapshot of the list (copy on
// write), so subscribing and disposing inside handlers never disturb a running walk.
// The lock guards the list only; it is never held while a handler runs.
template <class T>
class ObserverList {
 public:
  struct Entry {
    explicit Entry(Observer<T> o) : observer(std::move(o)) {}
    Observer<T> observer;
    std::atomic<bool> active{true};
  };
  using Entries = std::vector<std::shared_ptr<Entry>>;

  std::shared_ptr<Entry> Add(Observer<T> o) {
    auto e = std::make_shared<Entry>(std::move(o));
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Entries>(*entries_);
    next->push_back(e);
    entries_ = std::move(next);
    return e;
  }
  void Remove(const std::shared_ptr<Entry>& e) {
    e->active.store(false);
    std::shared_ptr<const Entries> old;  // released after the lock: freeing handlers may re-enter
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<Entries>();
    next->reserve(entries_->size());
    for (auto& x : *entries_) {
      if (x != e) next->push_back(x);
    }
    old = std::exchange(entries_, std::move(next));
  }
  // Takes every entry out of the list (for the end of a stream) and marks it inactive.
  Entries TakeAll() {
    std::shared_ptr<const Entries> old;
    {
      std::lock_guard lock(mutex_);
      old = std::move(entries_);
      entries_ = std::make_shared<const Entries>();
    }
    Entries out;
    for (auto& e : *old) {
      if (e->active.exchange(false)) out.push_back(e);
    }
    return out;
  }
  std::shared_ptr<const Entries> Snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  bool Empty() const {
    std::lock_guard lock(mutex_);
    return entries_->empty();
  }
  void PublishNext(const T& v) const {
    auto snap = Snapshot();
    for (auto& e : *snap) {
      if (e->active.load() && e->observer.OnNext) e->observer.OnNext(v);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const Entries> entries_ = std::make_shared<const Entries>();
};

// The subscription of one entry: removes it from a list that may be gone already.
template <class T, class Owner>
Subscription EntrySubscription(const std::shared_ptr<Owner>& owner, ObserverList<T> Owner::*list,
                               const std::shared_ptr<typename ObserverList<T>::Entry>& entry) {
  std::weak_ptr<Owner> weakOwner = owner;
  std::weak_ptr<typename ObserverList<T>::Entry> weakEntry = entry;
  return Subscription::Make([weakOwner, weakEntry, list] {
    auto e = weakEntry.lock();
    if (!e) return;
    e->active.store(false);
    if (auto o = weakOwner.lock()) ((*o).*list).Remove(e);
  });
}

// Equality that also looks inside the standard containers, whose operator== is declared even
// when their elements cannot be compared.
template <class T>
struct Comparable : std::bool_constant<std::equality_comparable<T>> {};
template <class T>
struct Comparable<std::optional<T>> : Comparable<T> {};
template <class T, class A>
struct Comparable<std::vector<T, A>> : Comparable<T> {};
template <class A, class B>
struct Comparable<std::pair<A, B>> : std::bool_constant<Comparable<A>::value && Comparable<B>::value> {};

// The subscribe side of a hot stream: every Subscribe overload of Observable, and the conversion
// to it, forwarded to Derived::AsObservable().
template <class Derived, class T>
class HotStream {
 public:
  Subscription Subscribe(Observer<T> o) const { return Self().AsObservable().Subscribe(std::move(o)); }
  Subscription Subscribe(std::function<void(const T&)> onNext) const {
    return Self().AsObservable().Subscribe(std::move(onNext));
  }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError) const {
    return Self().AsObservable().Subscribe(std::move(onNext), std::move(onError));
  }
  Subscription Subscribe(std::function<void(const T&)> onNext, std::function<void(std::exception_ptr)> onError,
                         std::function<void()> onCompleted) const {
    return Self().AsObservable().Subscribe(std::move(onNext), std::move(onError), std::move(onCompleted));
  }
  template <class F>
    requires(std::is_invocable_v<F&> && !std::is_invocable_v<F&, const T&>)
  Subscription Subscribe(F onNext) const {
    return Self().AsObservable().Subscribe(std::move(onNext));
  }
  operator Observable<T>() const { return Self().AsObservable(); }

 private:
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace detail

// An event stream without a current value: a subscriber gets only what is published after it
// subscribed. After OnError/OnCompleted nothing more is published, and a new subscriber gets
// the end at once.
template <class T>
class Subject : public detail::HotStream<Subject<T>, T> {
 public:
  Subject() : state_(std::make_shared<State>()) {}
  Subject(const Subject&) = default;
  Subject& operator=(const Subject&) = default;

  void OnNext(const T& v) const {
    auto keep = state_;  // the handlers may drop the last handle
    if (keep->ended.load()) return;
    keep->list.PublishNext(v);
  }
  void OnError(std::exception_ptr e) const {
    auto keep = state_;
    {
      std::lock_guard lock(keep->mutex);
      if (keep->ended.exchange(true)) return;
      keep->error = e;
    }
    for (auto& entry : keep->list.TakeAll()) {
      if (entry->observer.OnError) entry->observer.OnError(e);
    }
  }
  void OnCompleted() const {
    auto keep = state_;
    {
      std::lock_guard lock(keep->mutex);
      if (keep->ended.exchange(true)) return;
    }
    for (auto& entry : keep->list.TakeAll()) {
      if (entry->observer.OnCompleted) entry->observer.OnCompleted();
    }
  }

  // The subscribe side only, for handing out without the right to publish.
  Observable<T> AsObservable() const {
    std::weak_ptr<State> weak = state_;
    return Observable<T>([weak](Observer<T> o) {
      auto s = weak.lock();
      if (!s) return Subscription();
      {
        std::unique_lock lock(s->mutex);
        if (s->ended.load()) {
          auto error = s->error;
          lock.unlock();
          if (error) {
            o.OnError(error);
          } else {
            o.OnCompleted();
          }
          return Subscription();
        }
        // Added under the lock so an end published meanwhile cannot miss this subscriber.
        auto entry = s->list.Add(std::move(o));
        return detail::EntrySubscription(s, &State::list, entry);
      }
    });
  }

  bool HasObservers() const { return !state_->list.Empty(); }

 private:
  struct State {
    std::mutex mutex;  // orders subscription against the end of the stream
    std::atomic<bool> ended{false};
    std::exception_ptr error;
    detail::ObserverList<T> list;
  };
  std::shared_ptr<State> state_;
};

// How an observable value notifies: only when a set changes the value, or on every set.
enum class Notify { OnChange, EverySet };

// An observable value: gives its current value to each new subscriber, then its changes.
// Use ReactiveProperty<std::optional<T>> for a value that may be empty. Notify::OnChange needs
// operator== on T (the constructor throws std::logic_error otherwise; use Notify::EverySet).
// Value() and SetValue() are not synchronized with each other: set from one thread at a time.
template <class T>
class ReactiveProperty : public detail::HotStream<ReactiveProperty<T>, T> {
 public:
  explicit ReactiveProperty(T initial = T{}, Notify mode = Notify::OnChange)
      : state_(std::make_shared<State>(std::move(initial), mode)) {
    if constexpr (!detail::Comparable<T>::value) {
      if (mode == Notify::OnChange) {
        throw std::logic_error("rx::ReactiveProperty: Notify::OnChange needs operator== on the value type");
      }
    }
  }
  ReactiveProperty(const ReactiveProperty&) = default;
  ReactiveProperty& operator=(const ReactiveProperty&) = default;

  const T& Value() const { return state_->value; }
  Notify Mode() const { return state_->mode; }

  // Stores v; notifies unless the mode is OnChange and v equals the current value.
  void SetValue(T v) const {
    if constexpr (detail::Comparable<T>::value) {
      if (state_->mode == Notify::OnChange && state_->value == v) return;
    }
    SetValueAndForceNotify(std::move(v));
  }
  // Stores v and notifies, whatever the mode.
  void SetValueAndForceNotify(T v) const {
    auto keep = state_;
    keep->value = std::move(v);
    // Subscribers get a copy: a nested set inside a handler must not change what the rest of
    // this publication sees.
    const T copy = keep->value;
    keep->list.PublishNext(copy);
  }

  // The current value first, then the changes.
  Observable<T> AsObservable() const {
    std::weak_ptr<State> weak = state_;
    return Observable<T>([weak](Observer<T> o) {
      auto s = weak.lock();
      if (!s) return Subscription();
      // Registered before the current value is handed over, so a set made by the handler of
      // that first value reaches this subscriber too.
      auto entry = s->list.Add(o);
      auto sub = detail::EntrySubscription(s, &State::list, entry);
      try {
        const T copy = s->value;
        if (o.OnNext) o.OnNext(copy);
      } catch (...) {
        sub.Dispose();
        throw;
      }
      return sub;
    });
  }

  bool HasObservers() const { return !state_->list.Empty(); }

 private:
  struct State {
    State(T v, Notify m) : value(std::move(v)), mode(m) {}
    T value;
    Notify mode;
    detail::ObserverList<T> list;
  };
  std::shared_ptr<State> state_;
};

}  // namespace rx
