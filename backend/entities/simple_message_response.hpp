// The answer record of most remote functions: a short text the client never reads.
#pragma once

#include <string>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Common {

// Only the success or failure of the call counts; message is informational.
struct SimpleMessageResponse {
  std::string message;
};
ORVANE_RECORD(SimpleMessageResponse, message)

}  // namespace Orvane::Scripts::Common
