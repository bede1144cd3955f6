// The process-wide message bus instance.
#include "shell/messaging/message_broker.hpp"

namespace Orvane::Scripts::Common {

MessageBroker& MessageBroker::Default() {
  static MessageBroker broker;
  return broker;
}

}  // namespace Orvane::Scripts::Common
