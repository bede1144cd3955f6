// The opening screen's remote function: the initial load of master and home data.
#pragma once

#include <string>

#include "backend/entities/opening_entities.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Opening {

class Model {
 public:
  static constexpr const char* InitialLoadFunction = "v1_openingInitialLoad";

  // "v1_openingInitialLoad" with "locale" (the device's locale, "ja" or "en").
  rx::Observable<InitialLoadEntity> InitialLoad(const std::string& locale) const;
};

}  // namespace Orvane::Scripts::Opening
