// The address of one database of the project: "https://<project>-<type>.<domain>/".
#pragma once

#include <string>

namespace Orvane::Scripts::Common {

class OrvaneUrl {
 public:
  OrvaneUrl() = delete;

  // A secure address whose host begins with projectId, a hyphen and type (one label), followed by
  // the backend's database domain (the default client context's setting), with the path "/".
  // Both parts must be non-empty and hold only a-z, 0-9 and '-'; else std::invalid_argument.
  static std::string DatabaseUrl(const std::string& projectId, const std::string& type);
  // The same under a given domain.
  static std::string DatabaseUrl(const std::string& projectId, const std::string& type, const std::string& domain);
};

}  // namespace Orvane::Scripts::Common
