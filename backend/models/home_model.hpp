// The home data's remote function, called when a match returns home.
#pragma once

#include "backend/entities/home_entities.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Home {

class Model {
 public:
  static constexpr const char* GetHomeFunction = "v1_homeAll";

  // "v1_homeAll", no parameters.
  rx::Observable<Entities::HomeEntity> GetHome() const;
};

}  // namespace Orvane::Scripts::Home
