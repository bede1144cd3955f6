// The player's language as the client sends it with every remote call (the Accept-Language of the
// backend client's settings): the server picks the home texts, the spell and character texts and
// the computer opponent's name by it. Fixed at start-up, before the default context is made, so a
// call made after a match (the home reload) carries it as well as the opening's initial load.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/settings.hpp"

namespace Orvane::Scripts::Common {

class ClientLanguage {
 public:
  ClientLanguage() = delete;

  // "ja" for a language code that begins with "ja" in any case ("ja", "ja_JP.UTF-8", "JA-jp"),
  // else "en": the two languages the game has texts for.
  static std::string Normalize(std::string_view code) {
    const bool japanese = code.size() >= 2 && (code[0] == 'j' || code[0] == 'J') && (code[1] == 'a' || code[1] == 'A') &&
                          (code.size() == 2 || code[2] == '_' || code[2] == '-' || code[2] == '.');
    return japanese ? "ja" : "en";
  }

  // settings with the language sent on every call set to Normalize(code).
  static net::Settings Apply(net::Settings settings, std::string_view code) {
    settings.Locale = Normalize(code);
    return settings;
  }
};

}  // namespace Orvane::Scripts::Common
