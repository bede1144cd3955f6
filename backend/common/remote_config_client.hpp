// One remote configuration value as a stream, read as JSON into a record.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "backend/common/parsed_text.hpp"
#include "platform/net/errors.hpp"
#include "platform/rx/observable.hpp"

namespace net {
class RemoteConfig;
}

namespace Orvane::Scripts::Common::Backend {

class RemoteConfigClient {
 public:
  RemoteConfigClient() = delete;

  // The value under key read as T. Creating the stream puts the configuration in developer mode
  // (no throttling). Each subscription fetches from the backend (cache lifetime 0), activates
  // what came and yields the value; a failed fetch, a missing key or an unreadable value ends
  // the stream with that error. The stream does not complete after its value. Results arrive on
  // the backend client's completion thread.
  template <class T>
  static rx::Observable<T> FetchParam(const std::string& key) {
    auto config = DefaultConfig();
    return rx::Create<T>([config, key](rx::Observer<T> observer) {
      Fetch(config, key, [observer](net::Outcome<std::string> text) { Common::detail::YieldParsed(observer, text); });
      return rx::Subscription();
    });
  }

 private:
  // The default application's configuration, switched to developer mode.
  static std::shared_ptr<net::RemoteConfig> DefaultConfig();
  // Fetches, activates and hands over the text under key (errors logged here).
  static void Fetch(const std::shared_ptr<net::RemoteConfig>& config, const std::string& key,
                    std::function<void(net::Outcome<std::string>)> done);
};

}  // namespace Orvane::Scripts::Common::Backend
