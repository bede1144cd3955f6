// Parsing of server addresses, the default user file and the validation of settings.
#include "platform/net/settings.hpp"

#include <cstdlib>
#include <stdexcept>

#include "platform/net/detail/paths.hpp"

namespace net {

namespace {

// Turns address text into scheme, host and port, picks the user file and the time source in use,
// and checks a filled-in Settings. Parse takes off the scheme first, then trailing slashes, and
// only then splits host from port, throwing at the first part it cannot accept. Validate is a
// separate step with rules of its own, such as a non-empty host, so settings built by hand or from
// parsed addresses still need it.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == ':' || c == '[' || c == ']';
}

bool IsLabelChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

}  // namespace

ServerAddress ServerAddress::Parse(std::string_view text) {
  ServerAddress out;
  std::string_view rest = text;
  if (const auto p = rest.find("://"); p != std::string_view::npos) {
    out.Scheme = std::string(rest.substr(0, p));
    rest.remove_prefix(p + 3);
  } else {
    out.Scheme = "http";
  }
  if (out.Scheme != "http" && out.Scheme != "https")
    throw std::invalid_argument("server address '" + std::string(text) + "': the scheme must be http or https");
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find('/') != std::string_view::npos)
    throw std::invalid_argument("server address '" + std::string(text) + "' must not have a path");
  const auto [host, port] = detail::SplitHostPort(rest, "server address", text);
  out.Port = port.value_or(out.Scheme == "https" ? 443 : 80);
  for (char c : host) {
    if (!IsHostChar(c)) throw std::invalid_argument("server address '" + std::string(text) + "': bad host");
  }
  out.Host = std::string(host);
  return out;
}

std::string ServerAddress::ToString() const {
  // A colon in the host marks an IPv6 address. Without brackets, "::1" and port 80 would run
  // together as "::1:80".
  const bool v6 = Host.find(':') != std::string::npos;
  return Scheme + "://" + (v6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port);
}

std::filesystem::path Settings::DefaultUserFile() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored and the choice falls through to HOME.
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "orvane" / "user.json";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "orvane" / "user.json";
  // With neither variable usable, the path is relative to the working directory.
  return std::filesystem::path(".orvane") / "user.json";
}

std::filesystem::path Settings::ResolvedUserFile() const { return UserFile ? *UserFile : DefaultUserFile(); }

std::chrono::system_clock::time_point Settings::CurrentTime() const {
  return Now ? Now() : std::chrono::system_clock::now();
}

void Settings::Validate() const {
  if (Server.Scheme != "http" && Server.Scheme != "https")
    throw std::invalid_argument("settings: the server scheme must be http or https");
  if (Server.Host.empty()) throw std::invalid_argument("settings: the server host is empty");
  if (Server.Port == 0) throw std::invalid_argument("settings: the server port is 0");
  if (ProjectId.empty()) throw std::invalid_argument("settings: the project id is empty");
  // The id becomes part of database host names, hence the narrow character set; capital letters
  // are refused too.
  for (char c : ProjectId) {
    if (!IsLabelChar(c)) throw std::invalid_argument("settings: the project id may hold only a-z, 0-9 and '-'");
  }
  if (DatabaseDomain.empty()) throw std::invalid_argument("settings: the database domain is empty");
  for (char c : DatabaseDomain) {
    if (!IsLabelChar(c) && c != '.') throw std::invalid_argument("settings: bad database domain '" + DatabaseDomain + "'");
  }
  if (IoThreads < 1 || IoThreads > 64) throw std::invalid_argument("settings: IoThreads must be 1 to 64");
  // Equal delays pass, and so does a first delay of 0.
  if (ReconnectDelay.count() < 0 || MaxReconnectDelay < ReconnectDelay)
    throw std::invalid_argument("settings: reconnect delays must be 0 <= ReconnectDelay <= MaxReconnectDelay");
  if (ConnectTimeout.count() <= 0 || RequestTimeout.count() <= 0 || StreamIdleTimeout.count() <= 0)
    throw std::invalid_argument("settings: timeouts must be positive");
}

}  // namespace net
