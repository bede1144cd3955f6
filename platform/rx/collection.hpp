// ReactiveCollection: a list that notifies per added, removed and replaced entry, and with one
// reset notification for a whole clear.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rx/subject.hpp"

namespace rx {

template <class T>
struct CollectionAddEvent {
  std::size_t Index;
  T Value;
};
template <class T>
struct CollectionRemoveEvent {
  std::size_t Index;
  T Value;
};
template <class T>
struct CollectionReplaceEvent {
  std::size_t Index;
  T OldValue;
  T NewValue;
};

// Each change is made first, then notified, so a handler sees the collection as it now is.
// A handle: copies share one list. Indices out of range throw std::out_of_range and change nothing.
template <class T>
class ReactiveCollection {
 public:
  ReactiveCollection() : state_(std::make_shared<State>()) {}
  ReactiveCollection(const ReactiveCollection&) = default;
  ReactiveCollection& operator=(const ReactiveCollection&) = default;

  void Add(T v) const { Insert(state_->items.size(), std::move(v)); }
  void Insert(std::size_t i, T v) const {
    auto keep = state_;
    if (i > keep->items.size()) throw std::out_of_range(OutOfRange("Insert", i));
    keep->items.insert(keep->items.begin() + static_cast<std::ptrdiff_t>(i), v);
    keep->add.OnNext(CollectionAddEvent<T>{i, std::move(v)});
    keep->count.OnNext(keep->items.size());
  }
  void RemoveAt(std::size_t i) const {
    auto keep = state_;
    if (i >= keep->items.size()) throw std::out_of_range(OutOfRange("RemoveAt", i));
    T old = std::move(keep->items[i]);
    keep->items.erase(keep->items.begin() + static_cast<std::ptrdiff_t>(i));
    keep->remove.OnNext(CollectionRemoveEvent<T>{i, std::move(old)});
    keep->count.OnNext(keep->items.size());
  }
  // Removes the first entry equal to v; false when there is none.
  bool Remove(const T& v) const {
    for (std::size_t i = 0; i < state_->items.size(); ++i) {
      if (state_->items[i] == v) {
        RemoveAt(i);
        return true;
      }
    }
    return false;
  }
  // Replaces entry i.
  void Set(std::size_t i, T v) const {
    auto keep = state_;
    if (i >= keep->items.size()) throw std::out_of_range(OutOfRange("Set", i));
    T old = std::move(keep->items[i]);
    keep->items[i] = v;
    keep->replace.OnNext(CollectionReplaceEvent<T>{i, std::move(old), std::move(v)});
  }
  // Empties the list with one reset notification and no per-entry ones.
  void Clear() const {
    auto keep = state_;
    std::size_t before = keep->items.size();
    keep->items.clear();
    keep->reset.OnNext(Unit{});
    if (before != 0) keep->count.OnNext(0);
  }

  std::size_t Count() const { return state_->items.size(); }
  const T& operator[](std::size_t i) const { return state_->items.at(i); }
  auto begin() const { return state_->items.cbegin(); }
  auto end() const { return state_->items.cend(); }
  const std::vector<T>& Items() const { return state_->items; }

  Observable<CollectionAddEvent<T>> ObserveAdd() const { return state_->add.AsObservable(); }
  Observable<CollectionRemoveEvent<T>> ObserveRemove() const { return state_->remove.AsObservable(); }
  Observable<CollectionReplaceEvent<T>> ObserveReplace() const { return state_->replace.AsObservable(); }
  Observable<Unit> ObserveReset() const { return state_->reset.AsObservable(); }
  // The new count after each add, remove or clear that changed it.
  Observable<std::size_t> ObserveCountChanged() const { return state_->count.AsObservable(); }

 private:
  static std::string OutOfRange(const char* what, std::size_t i) {
    return std::string("rx::ReactiveCollection::") + what + ": index " + std::to_string(i) + " is out of range";
  }
  struct State {
    std::vector<T> items;
    Subject<CollectionAddEvent<T>> add;
    Subject<CollectionRemoveEvent<T>> remove;
    Subject<CollectionReplaceEvent<T>> replace;
    Subject<Unit> reset;
    Subject<std::size_t> count;
  };
  std::shared_ptr<State> state_;
};

}  // namespace rx
