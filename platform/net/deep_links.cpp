// The deep-link receivers and the links kept until the first receiver comes.
#include "platform/net/deep_links.hpp"

#include <spdlog/spdlog.h>

namespace net {

namespace {

// Checks incoming links and passes them to the registered receivers, or holds them until the first
// one registers. One mutex guards the receivers, the held links and the id counter. Receivers are
// called after it is released, so they may call back into the object.
constexpr std::size_t kMaxLinkLength = 4096;
constexpr std::size_t kMaxPending = 16;

bool IsLink(const std::string& link) {
  if (link.empty() || link.size() > kMaxLinkLength) return false;
  const auto colon = link.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = link[i];
    // Digits and signs count only after the first letter: "a1+b:x" passes, "1a:x" does not.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  // Unsigned, because a UTF-8 byte above 0x7f could otherwise be negative and fall below 0x20.
  for (unsigned char c : link) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

DeepLinks& DeepLinks::Instance() {
  static DeepLinks links;
  return links;
}

std::size_t DeepLinks::AddReceiver(Receiver receiver) {
  std::vector<std::string> pending;
  std::size_t id;
  {
    std::lock_guard lock(_mutex);
    id = _nextId++;
    _receivers.emplace(id, receiver);
    pending.swap(_pending);
  }
  for (const auto& link : pending) receiver(link);
  return id;
}

void DeepLinks::RemoveReceiver(std::size_t id) {
  std::lock_guard lock(_mutex);
  _receivers.erase(id);
}

bool DeepLinks::Deliver(const std::string& link) {
  if (!IsLink(link)) {
    spdlog::warn("refused a deep link that is not an address ({} characters)", link.size());
    return false;
  }
  std::vector<Receiver> receivers;
  {
    std::lock_guard lock(_mutex);
    if (_receivers.empty()) {
      if (_pending.size() < kMaxPending) _pending.push_back(link);
      return true;
    }
    // Copied in order of registration; a receiver removed after this still gets the link.
    for (const auto& [id, r] : _receivers) receivers.push_back(r);
  }
  for (const auto& r : receivers) r(link);
  return true;
}

}  // namespace net
