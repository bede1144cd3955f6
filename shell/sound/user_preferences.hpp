// The two sound switches (music and sound effects), kept as the integers "BGM" and "SE" in the
// device's preference storage (1 is on; anything else, off; nothing stored, on) and published as
// observable values.
#pragma once

#include "platform/rx/subject.hpp"
#include "platform/ui/preferences.hpp"

namespace Orvane::Scripts::Common {

class UserPreferences {
 public:
  static constexpr const char* BGMKey = "BGM";
  static constexpr const char* SEKey = "SE";

  // The single instance on the device's preference storage, created on first use.
  static UserPreferences& Instance();
  // Tests: drops the instance; the next Instance() reads the device storage again. Streams taken
  // from the old instance stay valid but hear nothing more.
  static void ResetInstance();

  // Switches over a given storage (not owned; it must outlive the object). Both values start
  // true and then take what the storage holds: music first, then sound effects.
  explicit UserPreferences(ui::Preferences& storage);
  UserPreferences(const UserPreferences&) = delete;
  UserPreferences& operator=(const UserPreferences&) = delete;

  // Read the storage now.
  bool GetBGMEnabled() const;
  bool GetSEEnabled() const;
  // Store 1 for on and 0 for off, then publish the value. A failed write is logged by the
  // storage; the value is still published (it holds for the rest of the run).
  void SetBGMEnabled(bool enabled);
  void SetSEEnabled(bool enabled);

  // The switches as observable values (they notify on change). Publications come from the
  // thread that called the setter: observe on the main thread where the screen is touched.
  rx::ReactiveProperty<bool> BGMEnabled{true};
  rx::ReactiveProperty<bool> SEEnabled{true};

 private:
  bool Read(const char* key) const;
  ui::Preferences& _storage;
};

}  // namespace Orvane::Scripts::Common
