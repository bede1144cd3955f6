// Text lookups of the players area's panels.
#include "match/players/views/panel_support.hpp"

#include <spdlog/spdlog.h>

#include "shell/localization/localization.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Gives the panels their texts: LocalizedText turns a failed lookup into an empty string, and
// FormatText fills numbered placeholders.
std::string LocalizedText(const std::string& key) {
  try {
    return Scripts::Common::Localization::Get(key);
  } catch (const std::exception& e) {
    spdlog::error("players area: no text for '{}': {}", key, e.what());
    return {};
  }
}

std::string FormatText(std::string format, std::initializer_list<std::string> arguments) {
  int index = 0;
  for (const std::string& argument : arguments) {
    const std::string placeholder = "{" + std::to_string(index++) + "}";
    for (std::size_t at = format.find(placeholder); at != std::string::npos;
         at = format.find(placeholder, at + argument.size())) {
      format.replace(at, placeholder.size(), argument);
    }
  }
  return format;
}

}  // namespace Orvane::Scripts::Match::Players::Views
