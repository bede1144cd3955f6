// Device services: preferences storage, system language, version, links and resource paths.
#include "platform/ui/device.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/preferences.hpp"
#include "platform/ui/resources.hpp"

namespace ui {
namespace {

namespace fs = std::filesystem;

// A folder that lasts as long as the object. Declare it before whatever writes into it, so that it
// is destroyed last and removes everything.
class TempDir {
 public:
  // The process id separates parallel runs and the counter separates folders within one run, so
  // two TempDirs never share a path.
  TempDir()
      : path_(fs::temp_directory_path() /
              ("orvane-ui-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Preferences, ValuesSurviveAReloadAndTheFileIsReplacedWhole) {
  TempDir dir;
  // The "nested" folder does not exist yet; the first save has to create it.
  const fs::path file = dir.Path() / "nested" / "preferences.json";
  {
    // The inner scope destroys this store, so the values read afterwards can only come from disk.
    Preferences prefs(file);
    EXPECT_FALSE(prefs.GetInt("BGM").has_value());
    EXPECT_EQ(prefs.GetInt("BGM", 1), 1);
    EXPECT_TRUE(prefs.SetInt("BGM", 0));
    EXPECT_TRUE(prefs.SetInt("SE", 2));
  }
  Preferences again(file);
  // A stored 0 differs from a missing key: an empty optional would not compare equal to 0.
  EXPECT_EQ(again.GetInt("BGM"), 0);
  EXPECT_EQ(again.GetInt("SE"), 2);
  EXPECT_TRUE(again.DeleteKey("SE"));
  // A new store reads the file again, which shows that the deletion was saved and not just made in
  // memory.
  EXPECT_FALSE(Preferences(file).HasKey("SE"));
  // Only the file itself is left: no temporary files.
  int files = 0;
  for (const auto& e : fs::directory_iterator(file.parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(Preferences, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
  TempDir dir;
  const fs::path file = dir.Path() / "preferences.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // store opens the file.
  std::ofstream(file) << "{ not json";
  Preferences prefs(file);
  EXPECT_FALSE(prefs.HasKey("BGM"));
  fs::path aside = file;
  // The suffix is appended to the whole name, giving "preferences.json.bad" beside the original.
  aside += ".bad";
  EXPECT_EQ(Read(aside), "{ not json");
  EXPECT_TRUE(prefs.SetInt("BGM", 1));
  EXPECT_EQ(Preferences(file).GetInt("BGM"), 1);
}

TEST(Preferences, NonIntegerEntriesAreIgnoredAndBadKeysRefused) {
  TempDir dir;
  const fs::path file = dir.Path() / "preferences.json";
  // "Big" does not fit a 32-bit int, whose maximum is 2147483647. It is dropped rather than cut
  // down to some other number, and the valid "BGM" beside it still loads.
  std::ofstream(file) << R"({"BGM": 1, "Name": "x", "Big": 99999999999})";
  Preferences prefs(file);
  EXPECT_EQ(prefs.GetInt("BGM"), 1);
  EXPECT_FALSE(prefs.HasKey("Name"));
  EXPECT_FALSE(prefs.HasKey("Big"));
  // An empty key and one of 200 characters are both refused, and SetInt says so by returning
  // false.
  EXPECT_FALSE(prefs.SetInt("", 1));
  EXPECT_FALSE(prefs.SetInt(std::string(200, 'k'), 1));
}

TEST(Preferences, AWriteFailureKeepsTheValueInMemoryAndReportsIt) {
  TempDir dir;
  // A regular file stands where the store needs a folder, so creating the folder fails whatever
  // the user's permissions are.
  const fs::path blocker = dir.Path() / "file";
  std::ofstream(blocker) << "x";
  Preferences prefs(blocker / "preferences.json");  // a folder that can't exist
  EXPECT_FALSE(prefs.SetInt("SE", 0));
  EXPECT_EQ(prefs.GetInt("SE"), 0);
}

TEST(Preferences, TheDefaultPathFollowsTheEnvironment) {
  const char* oldPrefs = std::getenv("ORVANE_PREFS_PATH");
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // The values are copied because the pointers from getenv may stop being valid once the
  // environment changes. Afterwards the pointers only tell whether a variable was set at all.
  const std::string keepPrefs = oldPrefs ? oldPrefs : "", keepXdg = oldXdg ? oldXdg : "";
  ::unsetenv("ORVANE_PREFS_PATH");
  ::setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(Preferences::DefaultPath(), fs::path("/tmp/xdg-test/orvane/preferences.json"));
  ::setenv("ORVANE_PREFS_PATH", "/tmp/elsewhere.json", 1);
  // XDG_CONFIG_HOME is still set here, so this shows that the explicit path wins over it.
  EXPECT_EQ(Preferences::DefaultPath(), fs::path("/tmp/elsewhere.json"));
  // A variable that was absent is removed again, since setting it to an empty string would not be
  // the same state.
  if (oldPrefs)
    ::setenv("ORVANE_PREFS_PATH", keepPrefs.c_str(), 1);
  else
    ::unsetenv("ORVANE_PREFS_PATH");
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Device, TheSystemLanguageComesFromTheLocale) {
  const char* old = std::getenv("LANG");
  const std::string keep = old ? old : "";
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANGUAGE");
  ::setenv("LANG", "ja_JP.UTF-8", 1);
  // With the other three variables cleared, LANG alone decides, and only the part before the
  // underscore is returned.
  EXPECT_EQ(Device::SystemLanguage(), "ja");
  EXPECT_TRUE(Device::IsSystemLanguageJapanese());
  ::setenv("LANG", "en_GB.UTF-8", 1);
  EXPECT_EQ(Device::SystemLanguage(), "en");
  ::setenv("LC_ALL", "ja_JP.UTF-8", 1);
  // LANG still says English, so the Japanese answer shows that LC_ALL takes precedence.
  EXPECT_EQ(Device::SystemLanguage(), "ja");
  ::unsetenv("LC_ALL");
  // LC_ALL is gone and LANG is English, so "ja" can only come from the override.
  Device::OverrideSystemLanguage("ja");
  EXPECT_EQ(Device::SystemLanguage(), "ja");
  Device::OverrideSystemLanguage(std::nullopt);
  if (old)
    ::setenv("LANG", keep.c_str(), 1);
  else
    ::unsetenv("LANG");
}

TEST(Device, TheVersionIsTheProjectsUnlessSet) {
  EXPECT_FALSE(Device::AppVersion().empty());
  // The version set here is shared by the process, so it is saved first and put back at the end.
  const std::string original = Device::AppVersion();
  Device::SetAppVersion("9.9.9");
  EXPECT_EQ(Device::AppVersion(), "9.9.9");
  Device::SetAppVersion(original);
}

TEST(Device, OnlyPlainHttpAndHttpsLinksAreOpened) {
  struct Case {
    const char* url;
    bool ok;
  };
  // The refused links cover other schemes, a missing host, a space, a quote, a backtick, a line
  // break and text with no scheme. The scheme is matched without regard to case, and a bracketed
  // IPv6 host with a port is accepted.
  const Case cases[] = {
      {"https://discord.gg/abc", true},
      {"http://example.com/a?b=c#d", true},
      {"HTTPS://Example.com", true},
      {"https://[::1]:8080/x", true},
      {"ftp://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://exa mple.com", false},
      {"https://example.com/\"; rm -rf ~", false},
      {"https://example.com/$(reboot)", true},  // harmless: no shell is involved
      {"https://example.com/`id`", false},
      {"https://example.com/\nx", false},
      {"--help", false},
  };
  std::vector<std::string> opened;
  // The launcher stands in for really opening a link: it records the address and reports success,
  // so OpenLink's result depends on the check alone.
  Device::SetLinkLauncher([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  for (const Case& c : cases) {
    EXPECT_EQ(Device::IsOpenableLink(c.url), c.ok) << c.url;
    EXPECT_EQ(Device::OpenLink(c.url), c.ok) << c.url;
  }
  // The launcher refers to the local vector, so it must be taken out before this test returns.
  Device::SetLinkLauncher(nullptr);
  // Five cases are marked as accepted, so a higher count would mean that a refused link had
  // reached the launcher.
  EXPECT_EQ(opened.size(), 5u);
}

TEST(Resources, PathsResolveUnderTheRootWithExtensionFallbacksAndNeverLeaveIt) {
  TempDir dir;
  fs::create_directories(dir.Path() / "Sprites" / "Avatars");
  std::ofstream(dir.Path() / "Sprites" / "Avatars" / "cat.png") << "png";
  fs::create_directories(dir.Path() / "Text" / "Json");
  std::ofstream(dir.Path() / "Text" / "Json" / "Spells.json") << "[]";
  const fs::path oldRoot = Resources::Root();
  Resources::SetRoot(dir.Path());
  EXPECT_EQ(Resources::Resolve("Sprites/Avatars/cat", {".png"}), dir.Path() / "Sprites/Avatars/cat.png");
  // A name that already has its extension is used as it is, not turned into "cat.png.png".
  EXPECT_EQ(Resources::Resolve("Sprites/Avatars/cat.png", {".png"}), dir.Path() / "Sprites/Avatars/cat.png");
  EXPECT_EQ(Resources::LoadText("Text/Json/Spells"), "[]");
  EXPECT_FALSE(Resources::Resolve("Sprites/Avatars/dog", {".png"}));
  for (const char* bad :
       {"../secret.txt", "Sprites/../../secret.txt", "/etc/passwd", "Sprites//cat", "a\\b", ""}) {
    // Resolve also returns nothing for a file that is merely missing, so this separate check shows
    // that the path itself is refused.
    EXPECT_FALSE(Resources::IsSafePath(bad)) << bad;
    EXPECT_FALSE(Resources::Resolve(bad, {".txt"})) << bad;
  }
  Resources::SetRoot(oldRoot);
}

}  // namespace
}  // namespace ui
