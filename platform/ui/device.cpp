// Device services: language from the system, version string, and links opened with xdg-open.
#include "platform/ui/device.hpp"

#include <SDL.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#ifndef ORVANE_APP_VERSION
// Used only when the build does not define the macro itself.
#define ORVANE_APP_VERSION "0.0.0"
#endif

namespace ui {
namespace {

// Guards the override, version and launcher values below. Each is a function-local static, built
// on first use, so it also works during the start-up of other files.
std::mutex& DeviceMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& LanguageOverride() {
  static std::optional<std::string> v;
  return v;
}
std::string& VersionText() {
  static std::string v = ORVANE_APP_VERSION;
  return v;
}
std::function<bool(const std::string&)>& Launcher() {
  static std::function<bool(const std::string&)> f;
  return f;
}

// "ja_JP.UTF-8" -> "ja"; "" for "C", "POSIX" or nothing.
std::string LanguageOfLocale(std::string_view locale) {
  // Reading stops at the first non-letter, so "C.UTF-8" becomes "c" and then "".
  std::string out;
  for (char c : locale) {
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (out == "c" || out == "posix") return "";
  return out;
}

// A variable holding "C" or "POSIX" yields no language and the search goes on: LC_ALL=C with
// LANG=ja_JP.UTF-8 returns "ja".
std::string LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      std::string lang = LanguageOfLocale(v);
      if (!lang.empty()) return lang;
    }
  }
  return "";
}

// Finds an executable in PATH before forking (the child only calls exec).
std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive because start ends one past the last separator. "/a:/b" has size 5: the
  // entries start at 0 and 3, then start becomes 6 and the loop ends.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    // Empty entries are skipped instead of being taken as the current directory.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return "";
}

// The text with control and non-ASCII bytes written as \xNN, for log lines.
std::string Printable(std::string_view s) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // At most 200 bytes are read, which bounds the log line; the bytes C3 A9 come out as \xC3\xA9.
  for (char c : s.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

bool LaunchXdgOpen(const std::string& url) {
  // The search allocates memory, so it is done before fork; after fork in a threaded process the
  // child may only make async-signal-safe calls.
  const std::string program = FindInPath("xdg-open");
  if (program.empty()) {
    spdlog::error("ui: can't open a link: xdg-open is not installed");
    return false;
  }
  // Double fork: the grandchild runs xdg-open, the child exits at once and is reaped here, so
  // no zombie is left and the main loop does not wait for the browser.
  pid_t child = ::fork();
  if (child < 0) {
    spdlog::error("ui: can't open a link: fork failed");
    return false;
  }
  // The child starts a session of its own and leaves through _exit, which skips the parent's exit
  // handlers and stdio buffers.
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // The link is one argv entry and no shell parses it. 127 is the exit code if execv returns,
      // which it does only on failure.
      char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // True means that the second fork worked. The exit code of xdg-open itself is not seen here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string Device::SystemLanguage() {
  {
    // The lock covers only the override and is released before the environment and SDL are
    // queried.
    std::lock_guard lock(DeviceMutex());
    if (LanguageOverride()) return *LanguageOverride();
  }
  std::string env = LanguageFromEnvironment();
  // LC_ALL and LC_MESSAGES override the list SDL builds from LANG and LANGUAGE.
  const char* lcAll = std::getenv("LC_ALL");
  const char* lcMessages = std::getenv("LC_MESSAGES");
  if ((lcAll && *lcAll) || (lcMessages && *lcMessages)) {
    if (!env.empty()) return env;
  }
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    // SDL ends the list with an entry whose language is null, so an empty list is caught here. The
    // text is copied before the one SDL_free releases the whole list.
    std::string lang = locales[0].language ? LanguageOfLocale(locales[0].language) : "";
    SDL_free(locales);
    if (!lang.empty()) return lang;
  }
  return env.empty() ? "en" : env;
}

void Device::OverrideSystemLanguage(std::optional<std::string> language) {
  std::lock_guard lock(DeviceMutex());
  LanguageOverride() = std::move(language);
}

std::string Device::AppVersion() {
  std::lock_guard lock(DeviceMutex());
  return VersionText();
}

void Device::SetAppVersion(std::string version) {
  std::lock_guard lock(DeviceMutex());
  VersionText() = std::move(version);
}

bool Device::IsOpenableLink(std::string_view url) {
  if (url.size() > 2048) return false;
  std::string lower;
  for (char c : url.substr(0, 8)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t rest;
  if (lower.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (lower.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  static constexpr std::string_view kUnsafe = "\"'<>\\`{}|^";
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Non-ASCII bytes are refused as well, so an international host name has to arrive in its
    // punycode form.
    if (u <= 0x20 || u >= 0x7F || kUnsafe.find(c) != std::string_view::npos) return false;
  }
  const std::string_view authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
  // Drops a leading "user@". A second '@' would stay in host and fail the character test below.
  const std::string_view host =
      authority.substr(authority.find('@') == std::string_view::npos ? 0 : authority.find('@') + 1);
  if (host.empty() || host.front() == ':' || host.front() == '.') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' ||
           c == ']';
  });
}

bool Device::OpenLink(const std::string& url) {
  if (!IsOpenableLink(url)) {
    spdlog::error("ui: refused to open a link that is not a plain http(s) address: '{}'", Printable(url));
    return false;
  }
  std::function<bool(const std::string&)> launcher;
  {
    std::lock_guard lock(DeviceMutex());
    // The launcher is copied so that it runs unlocked. The mutex is not recursive, so a launcher
    // calling back into Device would otherwise deadlock.
    launcher = Launcher();
  }
  spdlog::info("ui: opening link {}", url);
  return launcher ? launcher(url) : LaunchXdgOpen(url);
}

void Device::SetLinkLauncher(std::function<bool(const std::string& url)> launcher) {
  std::lock_guard lock(DeviceMutex());
  Launcher() = std::move(launcher);
}

}  // namespace ui
