// The sound switches on the device's preference storage.
#include "shell/sound/user_preferences.hpp"

#include <memory>
#include <mutex>

namespace Orvane::Scripts::Common {
namespace {

// Keeps the two switches in step between the storage and the observable values. Construction loads
// the stored integers into the properties; each setter writes the storage first and publishes
// second, so an observer is told after the write was attempted. The shared instance sits in a
// function-local static, made on first use, and the mutex keeps its creation and its reset from
// overlapping.
std::mutex& InstanceMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<UserPreferences>& InstanceSlot() {
  static std::unique_ptr<UserPreferences> instance;
  return instance;
}

}  // namespace

UserPreferences& UserPreferences::Instance() {
  std::lock_guard lock(InstanceMutex());
  auto& slot = InstanceSlot();
  if (!slot) slot = std::make_unique<UserPreferences>(ui::Preferences::Device());
  return *slot;
}

void UserPreferences::ResetInstance() {
  std::lock_guard lock(InstanceMutex());
  InstanceSlot().reset();
}

UserPreferences::UserPreferences(ui::Preferences& storage) : _storage(storage) {
  BGMEnabled.SetValue(GetBGMEnabled());
  SEEnabled.SetValue(GetSEEnabled());
}

bool UserPreferences::Read(const char* key) const { return _storage.GetInt(key, 1) == 1; }

bool UserPreferences::GetBGMEnabled() const { return Read(BGMKey); }
bool UserPreferences::GetSEEnabled() const { return Read(SEKey); }

void UserPreferences::SetBGMEnabled(bool enabled) {
  _storage.SetInt(BGMKey, enabled ? 1 : 0);
  BGMEnabled.SetValue(enabled);
}

void UserPreferences::SetSEEnabled(bool enabled) {
  _storage.SetInt(SEKey, enabled ? 1 : 0);
  SEEnabled.SetValue(enabled);
}

}  // namespace Orvane::Scripts::Common
