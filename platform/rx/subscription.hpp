// Subscription handles and the subscription bag that releases many of them at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace rx {

class CompositeDisposable;
namespace detail {
struct SubscriptionAccess;
}

// Payload of "something happened" streams.
struct Unit {
  friend bool operator==(Unit, Unit) { return true; }
};

// A copyable handle on one subscription. Dropping a handle does not dispose; Dispose() does,
// once, from any copy. A default-constructed handle holds nothing and reports IsDisposed().
class Subscription {
 public:
  Subscription() = default;

  // A subscription whose first Dispose() runs onDispose (once; later calls do nothing).
  static Subscription Make(std::function<void()> onDispose);

  // Releases the subscription. Safe to call twice, from any copy, and from inside a handler.
  void Dispose() const;
  // True once disposed, or when the subscription has ended (its stream completed or failed).
  bool IsDisposed() const;
  // Adds this subscription to a bag and returns it, for chaining.
  Subscription& AddTo(CompositeDisposable& bag);

 private:
  struct State {
    std::atomic<bool> disposed{false};
    std::function<void()> onDispose;
  };
  explicit Subscription(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
  friend struct detail::SubscriptionAccess;
};

namespace detail {
// Internal: lets the observable machinery keep a weak reference to a subscription.
struct SubscriptionAccess {
  using WeakHandle = std::weak_ptr<void>;
  static WeakHandle Weak(const Subscription& s) { return s.state_; }
  static void Dispose(const WeakHandle& w) {
    if (auto s = w.lock()) Subscription(std::static_pointer_cast<Subscription::State>(s)).Dispose();
  }
};
}  // namespace detail

// A subscription bag: holds subscriptions so their owner releases them together. Disposes all
// in its destructor too. Thread-safe.
class CompositeDisposable {
 public:
  CompositeDisposable() = default;
  CompositeDisposable(const CompositeDisposable&) = delete;
  CompositeDisposable& operator=(const CompositeDisposable&) = delete;
  ~CompositeDisposable();

  // Keeps s; after Dispose() the bag disposes s at once instead.
  void Add(Subscription s);
  // Disposes every held subscription and every one added later. If a dispose action throws,
  // the others are still disposed and the first failure is rethrown at the end.
  void Dispose();
  bool IsDisposed() const;
  // Disposes and forgets the held subscriptions; the bag stays usable.
  void Clear();
  // Number of subscriptions held (ended ones may still be counted until the bag tidies up).
  std::size_t Count() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Subscription> items_;
  std::size_t tidyAt_ = 16;
  bool disposed_ = false;
};

}  // namespace rx
