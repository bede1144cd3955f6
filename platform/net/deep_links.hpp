// Received deep links. The platform (or the --deep-link command-line option) delivers a link;
// every receiver gets it. A link that arrives before any receiver is registered is kept and
// handed to the first receiver, so a link that launched the program is not lost.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace net {

class DeepLinks {
 public:
  using Receiver = std::function<void(const std::string& link)>;

  static DeepLinks& Instance();

  // Registers a receiver; links kept from before are delivered to it at once, on this thread.
  std::size_t AddReceiver(Receiver receiver);
  void RemoveReceiver(std::size_t id);
  // Hands a link to every receiver, on the calling thread. A link that is not an absolute
  // address of at most 4096 characters without control characters is refused (false).
  bool Deliver(const std::string& link);

 private:
  std::mutex _mutex;
  std::map<std::size_t, Receiver> _receivers;
  std::vector<std::string> _pending;
  std::size_t _nextId = 1;
};

}  // namespace net
