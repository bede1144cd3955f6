// Tests of the localized texts: lookups, the number placeholder, the device language, and the
// text table shipped with the game (every key the code or the screens use, in both languages).
#include "shell/localization/localization.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <string_view>
#include <set>
#include <sstream>

#include "platform/ui/device.hpp"
#include "platform/ui/resources.hpp"

namespace {

using Orvane::Scripts::Common::LocalizedEntity;
using Orvane::Scripts::Common::Localization;
using Orvane::Scripts::Common::MissingTextKeyError;
namespace fs = std::filesystem;

fs::path SourceDir() {
  // The environment variable lets the tests run against another source tree; when it is unset or
  // empty, the path compiled into the program is used.
  const char* env = std::getenv("ORVANE_SOURCE_DIR");
  return env && *env ? fs::path(env) : fs::path(ORVANE_SOURCE_DIR);
}

std::string ReadFile(const fs::path& p) {
  // Binary mode keeps the bytes as they are, so the UTF-8 texts and the line ends are not changed.
  // A file that cannot be opened gives an empty string and no error here.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Resources::SetRoot(SourceDir() / "assets");
    // Localization keeps one shared instance. Dropping it makes the next lookup load the table
    // from the root just set, with the language that is in force by then.
    Localization::ResetInstance();
  }
  void TearDown() override {
    // An override left in place would decide the language for later tests, so it is removed, and
    // the instance built under it goes as well.
    ui::Device::OverrideSystemLanguage(std::nullopt);
    Localization::ResetInstance();
  }
};

TEST(LocalizationTable, StoresTheDeviceLanguageColumnAndLaterRowsWin) {
  // The key "a" comes twice, and its second row replaces the first, so three rows give a table of
  // two texts. The flag given to the constructor picks the column: false takes the English text,
  // true the Japanese one.
  const std::vector<LocalizedEntity> rows = {{"a", "A", "エー"}, {"b", "B", "ビー"}, {"a", "A2", "エー2"}};
  const Localization english(rows, false);
  const Localization japanese(rows, true);
  EXPECT_EQ(english.Text("a"), "A2");
  EXPECT_EQ(english.Text("b"), "B");
  EXPECT_EQ(japanese.Text("a"), "エー2");
  EXPECT_EQ(japanese.Text("b"), "ビー");
  EXPECT_EQ(english.Size(), 2u);
}

TEST(LocalizationTable, AMissingKeyFailsWithoutAFallbackText) {
  const Localization table({{"known", "Known", "既知"}}, false);
  EXPECT_THROW((void)table.Text("unknown"), MissingTextKeyError);
  // The lookup with a number fails in the same way, and its error can also be caught as the
  // standard out_of_range.
  EXPECT_THROW((void)table.TextWithNumber("unknown", 3), std::out_of_range);
  try {
    (void)table.Text("unknown");
  } catch (const MissingTextKeyError& e) {
    EXPECT_EQ(e.Key, "unknown");
    EXPECT_NE(std::string(e.what()).find("'unknown'"), std::string::npos);
  }
}

TEST(LocalizationTable, GetWithNumberReplacesEveryPlaceholder) {
  const Localization table({{"twice", "%N and %N again", "%Nと%N"}, {"none", "No number", "なし"}}, false);
  EXPECT_EQ(table.TextWithNumber("twice", 3), "3 and 3 again");
  // The minus sign is part of the inserted number, and a text without a placeholder comes back
  // unchanged.
  EXPECT_EQ(table.TextWithNumber("twice", -12), "-12 and -12 again");
  EXPECT_EQ(table.TextWithNumber("none", 3), "No number");
}

TEST(LocalizationTable, ReadsTheTableFormatByFieldNameWithoutRegardToCase) {
  // The names "key", "en" and "JA" still find their fields. The second record has only a key, so
  // its texts are read as empty rather than refused.
  const auto rows = Localization::ParseTable(R"([{"key":"k","en":"E","JA":"J"},{"Key":"only"}])");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Key, "k");
  EXPECT_EQ(rows[0].En, "E");
  EXPECT_EQ(rows[0].Ja, "J");
  EXPECT_EQ(rows[1].En, "");
  EXPECT_ANY_THROW(Localization::ParseTable("{not json"));
}

TEST_F(LocalizationTest, FindLocaleFollowsTheSystemLanguage) {
  struct Case {
    const char* language;
    const char* locale;
  };
  // Only "ja" selects the Japanese locale; every other language here, and an empty one, falls back
  // to English.
  for (const Case& c : {Case{"ja", "ja"}, Case{"en", "en"}, Case{"fr", "en"}, Case{"", "en"}}) {
    ui::Device::OverrideSystemLanguage(std::string(c.language));
    EXPECT_EQ(Localization::FindLocale(), c.locale) << c.language;
  }
}

TEST_F(LocalizationTest, ANonJapaneseDeviceShowsTheEnglishColumn) {
  // The column is chosen when a Localization is constructed, so the language has to be set before
  // the first Get of the test builds the shared instance.
  ui::Device::OverrideSystemLanguage(std::string("de"));
  const auto rows = Localization::ParseTable(ReadFile(SourceDir() / "assets/Text/Json/LocalizedText.json"));
  ASSERT_FALSE(rows.empty());
  for (const LocalizedEntity& row : rows) EXPECT_EQ(Localization::Get(row.Key), row.En) << row.Key;
}

TEST_F(LocalizationTest, AJapaneseDeviceShowsTheJapaneseColumn) {
  ui::Device::OverrideSystemLanguage(std::string("ja"));
  EXPECT_EQ(Localization::Get("homeRequiredName"), "名前を入力してください。");
  EXPECT_EQ(Localization::GetWithNumber("matchLevelupBenefit2", 3), "レベル3の呪文が使えるように");
}

TEST_F(LocalizationTest, AMissingTableLeavesEveryLookupFailing) {
  // SetUp has dropped the instance and nothing has been looked up yet, so changing the root here
  // still takes effect. Loading a missing table gives an empty one without an error; the failure
  // comes with the first lookup.
  ui::Resources::SetRoot(fs::temp_directory_path() / "orvane-no-such-assets");
  EXPECT_EQ(Localization::Instance().Size(), 0u);
  EXPECT_THROW(Localization::Get("homeRequiredName"), MissingTextKeyError);
}

// The keys the screens look up through constants or records rather than a literal Get call.
const std::set<std::string>& KeysTheScreensName() {
  // The scan below sees only literals written inside a lookup call. A key that reaches
  // Localization through a constant or a record has to be added here, or the table is not checked
  // for it.
  static const std::set<std::string> keys = {
      "openingNewVersionAvailable", "homeSearchingNewMatch", "homeMatchFound",         "homeCouldNotJoinMatch",
      "homeFailedMakingMatch",      "homeFailedJoinMatch",   "homeFailedUpdateName",   "homeFailedUpdateAvatar",
      "homeRequiredName",           "homeUpTo20Chars",       "homeAlphanumericOnly",   "matchShowDeckLabel",
      "matchSpeechDraw",            "matchSpeechStay",       "matchSpeechCastSpell",   "matchSpeechSurrender",
      "matchSpeechRetire",          "matchSpeechCheckingCards", "matchSpeechCheckingSpells",
      "matchSpeechDoesNotRespond",  "matchLevelupBenefit1",  "matchLevelupBenefit2",
  };
  return keys;
}

// The literal keys passed to Localization lookups in a source text: Localization then "::" or
// ".", an optional "Instance()." and a lookup name, then "(" and a string literal.
void KeysIn(const std::string& text, std::set<std::string>& keys) {
  std::size_t at = 0;
  auto skipSpace = [&](std::size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
  };
  // On a match this moves i past the word and the spaces after it; otherwise i stays where it was,
  // so the caller can try another word at the same place.
  auto take = [&](std::size_t& i, std::string_view word) {
    if (text.compare(i, word.size(), word) != 0) return false;
    i = skipSpace(i + word.size());
    return true;
  };
  while ((at = text.find("Localization", at)) != std::string::npos) {
    std::size_t i = skipSpace(at + 12);
    // The search position moves on before any of the checks, so each continue below resumes behind
    // this occurrence and the loop cannot find the same one again. The 12 is the length of
    // "Localization".
    at += 12;
    if (!take(i, "::") && !take(i, ".")) continue;
    if (take(i, "Instance")) {
      if (!take(i, "(") || !take(i, ")") || !take(i, ".")) continue;
    }
    bool named = false;
    // The longer names come first. With "Get" ahead of "GetWithNumber", the short name would match
    // the start of the long one, the "(" would not follow, and the key would be lost.
    for (std::string_view name : {"GetWithNumber", "TextWithNumber", "Get", "Text"}) {
      if (take(i, name)) {
        named = true;
        break;
      }
    }
    // An argument that does not start with a quote, such as a variable, is passed over, since its
    // value cannot be read from the source.
    if (!named || !take(i, "(") || i >= text.size() || text[i] != '"') continue;
    // The key ends at the next quote, whatever stands before it, so keys must not contain escaped
    // quotes.
    const std::size_t close = text.find('"', i + 1);
    if (close == std::string::npos) break;
    keys.insert(text.substr(i + 1, close - i - 1));
  }
}

// Every literal key passed to a Localization lookup anywhere in the game's sources.
std::set<std::string> KeysUsedInCode() {
  std::set<std::string> keys;
  for (const char* folder : {"shell", "match", "backend", "tutorial", "opening", "home", "app"}) {
    const fs::path dir = SourceDir() / folder;
    // Folders that do not exist are left out, since the directory iterator would throw on them.
    // The tests are not among the folders, so the sample keys in this file are not taken for keys
    // in use.
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp")) continue;
      KeysIn(ReadFile(entry.path()), keys);
    }
  }
  return keys;
}

TEST(LocalizedTextAsset, TheKeyScanFindsEveryFormOfLookup) {
  std::set<std::string> keys;
  // The sample covers a direct call, one through Instance() with a space before the literal, and
  // one with a dot. The last two calls must give nothing: one does not name Localization and the
  // other passes a variable.
  KeysIn(R"(a = Localization::Get("one"); b = Localization::Instance().GetWithNumber( "two", 3);
            c = Common::Localization.Get("three"); d = Get("not-this"); e = Localization::Get(variable);)",
         keys);
  EXPECT_EQ(keys, (std::set<std::string>{"one", "two", "three"}));
}

TEST(LocalizedTextAsset, HoldsEveryKeyInUseInBothLanguages) {
  const auto rows = Localization::ParseTable(ReadFile(SourceDir() / "assets/Text/Json/LocalizedText.json"));
  std::set<std::string> seen;
  for (const LocalizedEntity& row : rows) {
    // The lookup table would silently keep the later of two rows with the same key, so a repeated
    // key is caught here, where insert reports that it was already present.
    EXPECT_TRUE(seen.insert(row.Key).second) << "repeated key " << row.Key;
    EXPECT_FALSE(row.En.empty()) << row.Key;
    EXPECT_FALSE(row.Ja.empty()) << row.Key;
  }
  std::set<std::string> needed = KeysTheScreensName();
  const std::set<std::string> used = KeysUsedInCode();
  // The listed keys and the scanned ones are joined, and each must be in the table. The check goes
  // one way only: a row that no code uses is not reported.
  needed.insert(used.begin(), used.end());
  for (const std::string& key : needed) EXPECT_TRUE(seen.count(key)) << "the text table lacks " << key;
}

TEST(LocalizedTextAsset, NumberTextsHoldTheirPlaceholder) {
  const auto rows = Localization::ParseTable(ReadFile(SourceDir() / "assets/Text/Json/LocalizedText.json"));
  for (const LocalizedEntity& row : rows) {
    // These two texts are shown with a level number. Without %N in a column, TextWithNumber would
    // return that text unchanged and the number would not appear. That both rows exist is checked
    // by the test above.
    if (row.Key != "matchLevelupBenefit1" && row.Key != "matchLevelupBenefit2") continue;
    EXPECT_NE(row.En.find("%N"), std::string::npos) << row.Key;
    EXPECT_NE(row.Ja.find("%N"), std::string::npos) << row.Key;
  }
}

}  // namespace
