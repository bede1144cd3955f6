// Command-line options of the client's connection (also read from ORVANE_* environment
// variables) and the --deep-link option that delivers a deep link at start-up.
#pragma once

#include <string>

#include "platform/net/settings.hpp"

namespace CLI {
class App;
}

namespace net {

struct CommandLineOptions {
  std::string Server;          // --server, ORVANE_SERVER: "https://host:port"
  std::string DatabaseDomain;  // --db-domain, ORVANE_DB_DOMAIN
  std::string ProjectId;       // --project, ORVANE_PROJECT
  std::string UserFile;        // --user-file, ORVANE_USER_FILE
  std::string CaFile;          // --ca-file, ORVANE_CA_FILE
  std::string DeepLink;        // --deep-link

  // Adds the options to app.
  void Register(CLI::App& app);
  // base with the options given; throws std::invalid_argument for a bad value.
  Settings Apply(Settings base) const;
  // Hands --deep-link, if given, to DeepLinks::Instance().
  void DeliverDeepLink() const;
};

}  // namespace net
