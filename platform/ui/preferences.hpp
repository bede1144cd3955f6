// Device storage of small integer preferences: a JSON object of integers in one file under
// the user's configuration folder, rewritten atomically (temporary file, then rename).
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace ui {

class Preferences {
 public:
  // The process-wide store at DefaultPath(), read on first use.
  static Preferences& Device();
  // $ORVANE_PREFS_PATH, else $XDG_CONFIG_HOME/orvane/preferences.json, else
  // ~/.config/orvane/preferences.json.
  static std::filesystem::path DefaultPath();
  // Tests: points the process-wide store at another file and reads it again.
  static void SetDevicePath(const std::filesystem::path& file);

  // A store kept in file (read now; a missing file is an empty store). A file that is not a
  // JSON object is kept aside as "<file>.bad" with an error in the log, and the store starts empty.
  explicit Preferences(std::filesystem::path file);

  std::optional<int> GetInt(const std::string& key) const;
  int GetInt(const std::string& key, int fallback) const;
  bool HasKey(const std::string& key) const;
  // Stores the value and rewrites the file. On a write failure the value stays in memory,
  // the error is logged, and false is returned. Keys are 1 to 128 characters.
  bool SetInt(const std::string& key, int value);
  bool DeleteKey(const std::string& key);
  const std::filesystem::path& Path() const { return file_; }

 private:
  void Load();
  bool Save();

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::map<std::string, int> values_;
};

}  // namespace ui
