// Database addresses: one host label per database of the project.
#include "backend/common/orvane_url.hpp"

#include <stdexcept>

#include "platform/net/context.hpp"

namespace Orvane::Scripts::Common {

namespace {

// The names become part of a host name: only lower-case letters, digits and hyphens.
void CheckLabelPart(const std::string& text, const char* what) {
  if (text.empty() || text.size() > 63) throw std::invalid_argument(std::string("OrvaneUrl: the ") + what + " must have 1 to 63 characters");
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) throw std::invalid_argument(std::string("OrvaneUrl: the ") + what + " '" + text + "' may hold only a-z, 0-9 and '-'");
  }
}

}  // namespace

std::string OrvaneUrl::DatabaseUrl(const std::string& projectId, const std::string& type) {
  return DatabaseUrl(projectId, type, net::Context::Default()->GetSettings().DatabaseDomain);
}

std::string OrvaneUrl::DatabaseUrl(const std::string& projectId, const std::string& type, const std::string& domain) {
  CheckLabelPart(projectId, "project id");
  CheckLabelPart(type, "database type");
  if (projectId.size() + 1 + type.size() > 63) throw std::invalid_argument("OrvaneUrl: the host label is longer than 63 characters");
  if (domain.empty()) throw std::invalid_argument("OrvaneUrl: the database domain is empty");
  return "https://" + projectId + "-" + type + "." + domain + "/";
}

}  // namespace Orvane::Scripts::Common
