// The text table, read once in the device's language, and the lookups on it.
#include "shell/localization/localization.hpp"

#include <spdlog/spdlog.h>

#include <mutex>

#include "platform/ui/device.hpp"
#include "platform/ui/resources.hpp"

namespace Orvane::Scripts::Common {
namespace {

// Loads a key-to-text table for one language and answers lookups from it. The static lookups go
// through one shared instance, built under a mutex on first use; the language is chosen at that
// moment and stays until the instance is dropped. Reading the map takes no lock, since nothing
// changes it after construction.
std::mutex& InstanceMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<Localization>& InstanceSlot() {
  static std::unique_ptr<Localization> instance;
  return instance;
}

std::unique_ptr<Localization> LoadFromResources() {
  const bool japanese = ui::Device::IsSystemLanguageJapanese();
  std::vector<LocalizedEntity> rows;
  const std::string path(Localization::TextTablePath);
  if (auto text = ui::Resources::LoadText(path)) {
    try {
      rows = Localization::ParseTable(*text);
    } catch (const std::exception& e) {
      spdlog::error("localization: can't read the text table '{}': {}", path, e.what());
    }
  } else {
    spdlog::error("localization: the text table '{}' is missing under '{}'", path, ui::Resources::Root().string());
  }
  // After a missing or malformed table rows is still empty, and the empty instance is kept, so
  // later lookups don't try the load again.
  return std::make_unique<Localization>(rows, japanese);
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Steps past the inserted text, so a replacement that itself contains the pattern isn't
    // replaced again. With "%N/%N" and 7 the result is "7/7".
    at += to.size();
  }
  return text;
}

}  // namespace

MissingTextKeyError::MissingTextKeyError(const std::string& key)
    : std::out_of_range("localization: the text table has no key '" + key + "'"), Key(key) {}

Localization& Localization::Instance() {
  std::lock_guard lock(InstanceMutex());
  auto& slot = InstanceSlot();
  if (!slot) slot = LoadFromResources();
  return *slot;
}

void Localization::ResetInstance() {
  // References obtained from Instance() or Text() end with the instance, so none may be held
  // across this call.
  std::lock_guard lock(InstanceMutex());
  InstanceSlot().reset();
}

// Asks the device on each call, so after a change of system language it can differ from the loaded
// table until that is reset.
std::string Localization::FindLocale() { return ui::Device::IsSystemLanguageJapanese() ? "ja" : "en"; }

std::string Localization::Get(const std::string& key) { return Instance().Text(key); }

std::string Localization::GetWithNumber(const std::string& key, int number) {
  return Instance().TextWithNumber(key, number);
}

Localization::Localization(const std::vector<LocalizedEntity>& rows, bool japanese) {
  for (const LocalizedEntity& row : rows) localizedStrings[row.Key] = japanese ? row.Ja : row.En;
}

std::vector<LocalizedEntity> Localization::ParseTable(std::string_view jsonText) {
  return rec::Parse<std::vector<LocalizedEntity>>(jsonText);
}

const std::string& Localization::Text(const std::string& key) const {
  auto it = localizedStrings.find(key);
  if (it == localizedStrings.end()) throw MissingTextKeyError(key);
  return it->second;
}

std::string Localization::TextWithNumber(const std::string& key, int number) const {
  return ReplaceAll(Text(key), NumberPlaceholder, std::to_string(number));
}

}  // namespace Orvane::Scripts::Common
