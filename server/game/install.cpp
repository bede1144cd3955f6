// The entry point of the game service.
#include "server/game/install.hpp"

namespace game {

std::shared_ptr<Service> Install(srv::Services& services) {
  Options options = Options::FromJson(services.Config);
  rules::Content content =
      rules::Content::Load(options.ContentDir.empty() ? rules::DefaultContentDir() : options.ContentDir);
  auto service = std::make_shared<Service>(services, std::move(options), std::move(content));
  service->Start();
  return service;
}

}  // namespace game
