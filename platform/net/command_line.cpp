// The client's command-line options.
#include "platform/net/command_line.hpp"

#include <CLI/CLI.hpp>

#include "platform/net/deep_links.hpp"

namespace net {

// Binds the command-line options to plain strings, then lays the non-empty ones over a given
// Settings. CLI11 keeps references to these strings and fills them while parsing, so this object
// must outlive the parse. Apply and DeliverDeepLink read the strings and belong after it.
void CommandLineOptions::Register(CLI::App& app) {
  app.add_option("--server", Server, "backend server address, e.g. https://host:443")->envname("ORVANE_SERVER");
  app.add_option("--db-domain", DatabaseDomain, "domain of the database addresses")->envname("ORVANE_DB_DOMAIN");
  app.add_option("--project", ProjectId, "backend project id")->envname("ORVANE_PROJECT");
  app.add_option("--user-file", UserFile, "file that remembers the signed-in user")->envname("ORVANE_USER_FILE");
  app.add_option("--ca-file", CaFile, "PEM trust anchors for https")->envname("ORVANE_CA_FILE");
  app.add_option("--deep-link", DeepLink, "deliver this deep link at start-up");
}

Settings CommandLineOptions::Apply(Settings base) const {
  if (!Server.empty()) base.Server = ServerAddress::Parse(Server);
  if (!DatabaseDomain.empty()) base.DatabaseDomain = DatabaseDomain;
  if (!ProjectId.empty()) base.ProjectId = ProjectId;
  if (!UserFile.empty()) base.UserFile = std::filesystem::path(UserFile);
  if (!CaFile.empty()) base.CaFile = std::filesystem::path(CaFile);
  // Checked once the overrides are in, so the combined result is judged; an empty option leaves
  // the value of base as it was.
  base.Validate();
  return base;
}

void CommandLineOptions::DeliverDeepLink() const {
  if (!DeepLink.empty()) DeepLinks::Instance().Deliver(DeepLink);
}

}  // namespace net
