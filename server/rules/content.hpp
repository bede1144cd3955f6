// The game's content, read at start from server/content/: spells, characters, solo difficulties,
// the season calendar and the match numbers. Also builds the spell master data and character list
// that clients receive, in English or Japanese.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/rules/settings.hpp"
#include "server/rules/types.hpp"

namespace rules {

// A text in the two languages of the game.
struct LocalText {
  std::string En;
  std::string Ja;
  // Japanese for a locale that begins with "ja", English otherwise.
  const std::string& For(std::string_view locale) const;
};

// True for a locale that begins with "ja" (any case).
bool IsJapanese(std::string_view locale);

struct SpellMaster {
  Spell Id = Spell::ReplicateHigh;
  int Level = 1;
  int Mana = 0;
  int Order = 0;
  std::string ImgName;
  LocalText Name;
  LocalText Effect;
};

struct Character {
  std::string Id;
  LocalText Name;
  LocalText Description;
  SpellSet Spells = 0;
};

struct Difficulty {
  std::string Id;
  LocalText Name;
  int Reward = 0;
  Strategy Play = Strategy::Novice;
  std::string CharacterId;
  std::string AvatarImageName;
  LocalText OpponentName;
};

// Seasons follow each other without gaps: season n (from 1) starts at FirstStart + (n-1) x Length.
struct SeasonCalendar {
  Millis FirstStart = 0;
  Millis Length = 0;
};

// The season running at a moment.
struct SeasonNow {
  std::string Id;
  Millis EndsAt = 0;
};

struct Content {
  Settings Match;  // the match numbers, spell rules included
  std::string ConfigId;
  int StartRating = 1500;
  int EloK = 32;
  std::vector<SpellMaster> Spells;  // in file order
  std::vector<Character> Characters;
  std::vector<Difficulty> Difficulties;  // in the order they open
  SeasonCalendar Season;

  // Reads the four files of `dir`; throws std::runtime_error naming the file and the problem.
  static Content Load(const std::string& dir);
  // Builds content from the four parsed documents; throws std::runtime_error on bad content.
  static Content Parse(const nlohmann::json& spells, const nlohmann::json& characters,
                       const nlohmann::json& solo, const nlohmann::json& match);

  const Character* FindCharacter(std::string_view id) const;
  const Difficulty* FindDifficulty(std::string_view id) const;

  // The spell master data in a locale: one record per spell (Id, Level, Name, Effect, ImgName,
  // Mana, Order, Characters).
  nlohmann::json SpellMasters(std::string_view locale) const;
  // The character list in a locale (Id, name, description).
  nlohmann::json CharacterList(std::string_view locale) const;
  // The season at `now`.
  SeasonNow SeasonAt(Millis now) const;
};

// The time left until a season ends, as shown after "Ends in": "12 days 3 hours", "5 hours 20 minutes",
// "7 minutes" (Japanese: "12日3時間", "5時間20分", "7分"); "Ended" ("終了") once it is over.
std::string EndsInText(Millis left, std::string_view locale);

// Milliseconds since the epoch of a UTC time written "YYYY-MM-DDTHH:MM:SSZ"; none when malformed.
std::optional<Millis> ParseUtc(std::string_view text);

// The directory of the content files: $ORVANE_CONTENT_DIR when set, else server/content of the source tree.
std::string DefaultContentDir();

}  // namespace rules
