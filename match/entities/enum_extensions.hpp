// Description texts of enumeration members (declared with ORVANE_ENUM_DESCRIPTIONS).
#pragma once

#include <optional>
#include <string_view>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Common {

struct EnumExtensions {
  // The member's description text, or its name when it has none.
  template <class E>
  static std::string_view GetDescription(E value) {
    return rec::EnumDescription(value);
  }
  // The member whose description text (or, lacking one, name) equals text exactly; none otherwise.
  template <class E>
  static std::optional<E> FromDescription(std::string_view text) {
    return rec::EnumFromDescription<E>(text);
  }
};

}  // namespace Orvane::Scripts::Common
