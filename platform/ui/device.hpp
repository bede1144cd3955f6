// Device services: the system language, the application's version string and opening an
// outside link in the user's browser.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Device {
 public:
  // Lower-case language code of the device's first preferred language ("ja", "en"), from
  // SDL_GetPreferredLocales, else LC_ALL / LC_MESSAGES / LANG; "en" when nothing is set.
  static std::string SystemLanguage();
  static bool IsSystemLanguageJapanese() { return SystemLanguage() == "ja"; }
  // Tests: forces the language (nullopt restores the device's).
  static void OverrideSystemLanguage(std::optional<std::string> language);

  // The application's version string (the project version unless overridden).
  static std::string AppVersion();
  static void SetAppVersion(std::string version);

  // True for an absolute http or https link with a host and no spaces, quotes, control or
  // other unsafe characters (at most 2048 characters).
  static bool IsOpenableLink(std::string_view url);
  // Opens an openable link with the desktop's handler (xdg-open, started without a shell and
  // not waited for). Rejected links and launch failures log an error and return false.
  static bool OpenLink(const std::string& url);
  // Tests: replaces the launcher (called only with openable links); null restores xdg-open.
  static void SetLinkLauncher(std::function<bool(const std::string& url)> launcher);
};

}  // namespace ui
