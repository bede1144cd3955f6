// Resources loaded by path under a search root ("Sprites/Avatars/cat", "Text/Json/Spells"):
// the path names a file with or without its extension. Paths that would leave the root
// (absolute, "..", backslashes) are refused.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Resources {
 public:
  // The search root: SetRoot's value, else $ORVANE_ASSETS_DIR, else the source tree's assets/.
  static std::filesystem::path Root();
  static void SetRoot(const std::filesystem::path& root);
  // A relative path of plain names (no "..", no empty parts, no backslash or NUL).
  static bool IsSafePath(std::string_view path);
  // The file for a resource path: the exact name, else the name with each extension in turn.
  // nullopt (with an error in the log for an unsafe path) when there is none.
  static std::optional<std::filesystem::path> Resolve(std::string_view path,
                                                      std::initializer_list<std::string_view> extensions);
  // A text resource (".json", ".txt" tried); nullopt when absent.
  static std::optional<std::string> LoadText(std::string_view path);
};

}  // namespace ui
