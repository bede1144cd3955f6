// Integer preferences in a JSON file, written through a temporary file and an atomic rename.
#include "platform/ui/preferences.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace ui {
namespace {

// Holds integer settings in memory and mirrors them to a JSON file. The constructor loads the file
// once, reads are answered from the map, and each change rewrites the whole file while the
// instance's mutex is held. A separate mutex guards the process-wide store, which is created on
// first use or replaced by an explicit path. A missing or malformed file gives an empty store
// instead of an error to the caller.
std::mutex& DeviceStoreMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<Preferences>& DeviceStore() {
  static std::unique_ptr<Preferences> store;
  return store;
}

// The limit counts bytes, so a non-ASCII character in UTF-8 uses up several.
bool ValidKey(const std::string& key) { return !key.empty() && key.size() <= 128; }

}  // namespace

// Variables that are set but empty count as unset, and a relative XDG_CONFIG_HOME is passed over
// in favour of HOME.
std::filesystem::path Preferences::DefaultPath() {
  if (const char* p = std::getenv("ORVANE_PREFS_PATH"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && std::filesystem::path(x).is_absolute()) {
    return std::filesystem::path(x) / "orvane" / "preferences.json";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".config" / "orvane" / "preferences.json";
}

Preferences& Preferences::Device() {
  std::lock_guard lock(DeviceStoreMutex());
  if (!DeviceStore()) DeviceStore() = std::make_unique<Preferences>(DefaultPath());
  return *DeviceStore();
}

// Destroys the previous store, so call this before anyone keeps a reference from Device().
void Preferences::SetDevicePath(const std::filesystem::path& file) {
  std::lock_guard lock(DeviceStoreMutex());
  DeviceStore() = std::make_unique<Preferences>(file);
}

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Preferences::Load() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    // Moved away because the next Save would otherwise replace the unreadable content.
    std::filesystem::path aside = file_;
    aside += ".bad";
    std::filesystem::rename(file_, aside, ec);
    spdlog::error("ui: preferences file '{}' is not a JSON object; kept aside as '{}', starting empty",
                  file_.string(), aside.string());
    return;
  }
  for (auto& [key, value] : doc.items()) {
    // 3000000000 is an integer but exceeds int, so it is skipped. Skipped entries disappear from
    // the file at the next Save, which writes only values_.
    if (value.is_number_integer() && value.get<long long>() >= std::numeric_limits<int>::min() &&
        value.get<long long>() <= std::numeric_limits<int>::max()) {
      values_[key] = value.get<int>();
    } else {
      spdlog::warn("ui: preferences file '{}': '{}' is not an integer, ignored", file_.string(), key);
    }
  }
}

// The caller must hold mutex_, as values_ is read here without locking.
bool Preferences::Save() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [k, v] : values_) doc[k] = v;
  const std::string text = doc.dump(2) + "\n";
  std::error_code ec;
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  // Staying in the same directory keeps the rename within one filesystem, and the process id keeps
  // two processes off the same temporary file.
  std::filesystem::path temp = file_;
  temp += ".tmp." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    spdlog::error("ui: can't write preferences '{}'", temp.string());
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The call stands before "&& ok" so that it runs even after a failed write; the same order below
  // makes sure the descriptor is closed. Syncing before the rename puts the data on disk before
  // the real name points to it.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), file_.c_str()) == 0;
  if (!ok) {
    std::filesystem::remove(temp, ec);
    spdlog::error("ui: can't write preferences '{}'", file_.string());
  }
  return ok;
}

std::optional<int> Preferences::GetInt(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

int Preferences::GetInt(const std::string& key, int fallback) const { return GetInt(key).value_or(fallback); }

bool Preferences::HasKey(const std::string& key) const { return GetInt(key).has_value(); }

bool Preferences::SetInt(const std::string& key, int value) {
  if (!ValidKey(key)) {
    spdlog::error("ui: preference key must be 1 to 128 characters, got {} characters", key.size());
    return false;
  }
  std::lock_guard lock(mutex_);
  // The new value stays in memory even when Save fails and returns false.
  values_[key] = value;
  return Save();
}

bool Preferences::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Deleting an absent key succeeds without touching the disk.
  if (values_.erase(key) == 0) return true;
  return Save();
}

}  // namespace ui
