// The process-wide message bus: features that hold no references to each other exchange
// records through it, keyed by the record's type.
//
// Publish delivers at once, synchronously, to every receiver of that type subscribed at that
// moment, in subscription order; nothing is replayed to later receivers.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Common {

class MessageBroker {
 public:
  // The one bus of the process.
  static MessageBroker& Default();

  // Delivers message to the current receivers of T, inside this call.
  template <class T>
  void Publish(const T& message) {
    if (auto subject = Find<T>()) subject->OnNext(message);
  }

  // The messages of type T published from now on.
  template <class T>
  rx::Observable<T> Receive() {
    return Channel<T>().AsObservable();
  }

 private:
  template <class T>
  std::shared_ptr<rx::Subject<T>> Find() {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(std::type_index(typeid(T)));
    if (it == channels_.end()) return nullptr;
    return std::static_pointer_cast<rx::Subject<T>>(it->second);
  }
  template <class T>
  rx::Subject<T>& Channel() {
    std::lock_guard lock(mutex_);
    auto& slot = channels_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<rx::Subject<T>>();
    return *std::static_pointer_cast<rx::Subject<T>>(slot);
  }

  std::mutex mutex_;  // guards the map only; never held while a receiver runs
  std::unordered_map<std::type_index, std::shared_ptr<void>> channels_;
};

}  // namespace Orvane::Scripts::Common
