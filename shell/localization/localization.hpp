// Localized texts: the text table "Text/Json/LocalizedText" read once, in the device's language
// (Japanese when the system language is Japanese, English otherwise), and looked up by key.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/record/record.hpp"

namespace Orvane::Scripts::Common {

// One row of the text table.
struct LocalizedEntity {
  std::string Key{};
  std::string En{};
  std::string Ja{};
};
ORVANE_RECORD(LocalizedEntity, Key, En, Ja)

// The failure of a lookup whose key the table does not have (a fault of the caller's data).
struct MissingTextKeyError : std::out_of_range {
  explicit MissingTextKeyError(const std::string& key);
  std::string Key;
};

class Localization {
 public:
  // The resource path of the text table.
  static constexpr std::string_view TextTablePath = "Text/Json/LocalizedText";
  // The text every "%N" of a text is replaced with in GetWithNumber.
  static constexpr std::string_view NumberPlaceholder = "%N";

  // The single instance, created and filled from the text table on first use. A table that is
  // missing or unreadable is logged once and leaves the instance empty (every lookup fails).
  static Localization& Instance();
  // Tests: drops the instance, so the next use reads the table again (e.g. after the system
  // language or the resource root changed).
  static void ResetInstance();

  // "ja" when the device's system language is Japanese, else "en".
  static std::string FindLocale();

  // The text of key in the device's language. Throws MissingTextKeyError (a std::out_of_range)
  // when the table has no such key; there is no fallback text.
  static std::string Get(const std::string& key);
  // Get(key) with every "%N" replaced by the decimal form of number.
  static std::string GetWithNumber(const std::string& key, int number);

  // A table built from rows: for each row in order, Ja (japanese) or En stored under Key; a later
  // row with the same key replaces an earlier one.
  Localization(const std::vector<LocalizedEntity>& rows, bool japanese);
  // Reads rows from the JSON text of a table (an array of {Key, En, Ja}); throws rec::ReadError
  // or nlohmann::json's parse error on malformed text.
  static std::vector<LocalizedEntity> ParseTable(std::string_view jsonText);

  // Lookups on this table (the static ones use Instance()).
  const std::string& Text(const std::string& key) const;
  std::string TextWithNumber(const std::string& key, int number) const;
  bool Contains(const std::string& key) const { return localizedStrings.count(key) != 0; }
  std::size_t Size() const { return localizedStrings.size(); }

 private:
  std::unordered_map<std::string, std::string> localizedStrings;
};

}  // namespace Orvane::Scripts::Common
