// The entry point of the game service: the server calls Install once at start-up.
#pragma once

#include <memory>

#include "server/core/services.hpp"
#include "server/game/service.hpp"

namespace game {

// Reads the content and the "game" settings, registers every game function and resumes the running
// matches. Returns the service (the registered functions keep it alive). Throws std::runtime_error
// with a readable message when the content or the settings are bad.
std::shared_ptr<Service> Install(srv::Services& services);

}  // namespace game
