// Resource lookup under a search root with extension fallbacks.
#include "platform/ui/resources.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace ui {
namespace {

// Finds asset files below a search root and reads text from them. Resolve checks the path, asks
// for the root afresh on each call, and tries the exact name before the extensions; LoadText
// builds on it. The root set by the program is shared by the process and guarded by a mutex, and
// Root returns a copy made under that lock.
std::mutex& RootMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::filesystem::path>& RootSetting() {
  static std::optional<std::filesystem::path> root;
  return root;
}

}  // namespace

std::filesystem::path Resources::Root() {
  std::lock_guard lock(RootMutex());
  if (RootSetting()) return *RootSetting();
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("ORVANE_ASSETS_DIR"); env && *env) return env;
#ifdef ORVANE_SOURCE_DIR
  return std::filesystem::path(ORVANE_SOURCE_DIR) / "assets";
#else
  return "assets";
#endif
}

void Resources::SetRoot(const std::filesystem::path& root) {
  std::lock_guard lock(RootMutex());
  RootSetting() = root;
}

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused at its second part. In
    // "a//b" the second part is empty and the path is refused.
    std::string_view part = path.substr(start, end - start);
    if (part.empty() && end != path.size()) return false;
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::filesystem::path> Resources::Resolve(std::string_view path,
                                                        std::initializer_list<std::string_view> extensions) {
  if (!IsSafePath(path)) {
    spdlog::error("ui: refused resource path '{}': it must be a relative path of plain names",
                  std::string(path.substr(0, 200)));
    return std::nullopt;
  }
  const std::filesystem::path base = Root() / std::filesystem::path(std::string(path));
  std::error_code ec;
  // The error_code overload makes a failed file query count as "not a file" instead of throwing.
  if (std::filesystem::is_regular_file(base, ec)) return base;
  for (std::string_view ext : extensions) {
    std::filesystem::path candidate = base;
    // The extension is appended, not substituted: "cat.v2" with ".png" becomes "cat.v2.png".
    candidate += std::string(ext);
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
  auto file = Resolve(path, {".json", ".txt"});
  if (!file) return std::nullopt;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ui
