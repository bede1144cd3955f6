// Subscription handles and the subscription bag.
#include "platform/rx/subscription.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace rx {
namespace {

// Disposes all, even when some dispose actions throw; rethrows the first failure afterwards.
void DisposeAll(std::vector<Subscription>& items) {
  std::exception_ptr first;
  for (auto& s : items) {
    try {
      s.Dispose();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

}  // namespace

Subscription Subscription::Make(std::function<void()> onDispose) {
  auto s = std::make_shared<State>();
  s->onDispose = std::move(onDispose);
  return Subscription(std::move(s));
}

void Subscription::Dispose() const {
  if (!state_ || state_->disposed.exchange(true)) return;
  // Only the first caller gets here, so moving the action out needs no lock.
  auto action = std::move(state_->onDispose);
  state_->onDispose = nullptr;
  if (action) action();
}

bool Subscription::IsDisposed() const { return !state_ || state_->disposed.load(); }

Subscription& Subscription::AddTo(CompositeDisposable& bag) {
  bag.Add(*this);
  return *this;
}

CompositeDisposable::~CompositeDisposable() {
  try {
    Dispose();
  } catch (...) {
    // A destructor must not throw; the failure of one dispose action is dropped here.
  }
}

void CompositeDisposable::Add(Subscription s) {
  {
    std::lock_guard lock(mutex_);
    if (!disposed_) {
      // Bags that collect many short-lived subscriptions drop the ended ones now and then.
      if (items_.size() >= tidyAt_) {
        std::erase_if(items_, [](const Subscription& x) { return x.IsDisposed(); });
        tidyAt_ = std::max<std::size_t>(16, items_.size() * 2);
      }
      items_.push_back(std::move(s));
      return;
    }
  }
  s.Dispose();
}

void CompositeDisposable::Dispose() {
  std::vector<Subscription> items;
  {
    std::lock_guard lock(mutex_);
    disposed_ = true;
    items.swap(items_);
  }
  DisposeAll(items);
}

bool CompositeDisposable::IsDisposed() const {
  std::lock_guard lock(mutex_);
  return disposed_;
}

void CompositeDisposable::Clear() {
  std::vector<Subscription> items;
  {
    std::lock_guard lock(mutex_);
    items.swap(items_);
  }
  DisposeAll(items);
}

std::size_t CompositeDisposable::Count() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace rx
