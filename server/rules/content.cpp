// Reading and checking the game's content (see content.hpp).
#include "server/rules/content.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace rules {
namespace {

using nlohmann::json;

// Every content fault ends here as one exception type. Because it never returns, callers such as
// ReadFile and the strategy chain in Parse need no return or fallback after calling it.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error("content: " + what); }

// The object test comes first so that an array or number in the wrong place is reported with its
// place, like a missing key. The returned reference points into `j`, so `j` must outlive it.
const json& Field(const json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key)) Fail(where + ": missing \"" + key + "\"");
  return j.at(key);
}

std::string Text(const json& j, const char* key, const std::string& where) {
  const json& v = Field(j, key, where);
  if (!v.is_string() || v.get<std::string>().empty())
    Fail(where + ": \"" + key + "\" must be a non-empty text");
  return v.get<std::string>();
}

// Accepts `lo` and `hi` themselves. A number written as 5.0 is rejected, since the JSON library
// stores it as floating point.
int Number(const json& j, const char* key, const std::string& where, int lo, int hi) {
  const json& v = Field(j, key, where);
  // The range is checked in 64 bits before narrowing to int; otherwise 4294967301 could wrap to 5
  // and pass as a valid TimeLimit.
  if (!v.is_number_integer() || v.get<int64_t>() < lo || v.get<int64_t>() > hi)
    Fail(where + ": \"" + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi));
  return v.get<int>();
}

LocalText Local(const json& j, const char* key, const std::string& where) {
  const json& v = Field(j, key, where);
  return LocalText{Text(v, "en", where + "." + key), Text(v, "ja", where + "." + key)};
}

json ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot open " + path);
  std::stringstream buf;
  buf << in.rdbuf();
  try {
    return json::parse(buf.str());
  } catch (const json::exception& e) {
    // Rethrown through Fail so that the message carries the path, which the parser does not know,
    // and callers meet a single exception type.
    Fail(path + ": " + e.what());
  }
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the end, where it shifts no later month.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are moved down by 399 first to get the
  // floor. That keeps `yoe` within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0. The 153/5 factor reproduces the 31 and 30 day pattern of
  // the months: 1 March gives 0, 1 January gives 1532 / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves the origin to 1970. For 1970-01-01: era
  // 4, yoe 369, doe 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

// Any locale that is not Japanese, including an empty one, gets English. The reference is to a
// member, so it lives only as long as this LocalText.
const std::string& LocalText::For(std::string_view locale) const { return IsJapanese(locale) ? Ja : En; }

// Only the first two letters count, in either case, so "ja", "JA" and "ja-JP" all match. The size
// test guards the indexing.
bool IsJapanese(std::string_view locale) {
  return locale.size() >= 2 && (locale[0] == 'j' || locale[0] == 'J') &&
         (locale[1] == 'a' || locale[1] == 'A');
}

std::optional<Millis> ParseUtc(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
      t[19] != 'Z')
    return std::nullopt;
  // Returns -1 at the first character that is not a digit; the range checks below then reject the
  // whole text, signs and spaces included.
  auto num = [&](size_t at, size_t n) -> int {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return -1;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
  if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return std::nullopt;
  const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // Milliseconds since 1970 in UTC: 1970-01-02T00:01:00Z is (1 * 24 * 60 + 1) * 60000 = 86460000.
  return ((days * 24 + h) * 60 + mi) * 60000LL + s * 1000LL;
}

std::string EndsInText(Millis left, std::string_view locale) {
  const bool ja = IsJapanese(locale);
  if (left <= 0) return ja ? "終了" : "Ended";
  const int64_t minutes = (left + 59999) / 60000;  // round up: a season with 30 s left still shows 1 minute
  // Splits the rounded total: 1500 minutes become 1 day, 1 hour and 0 minutes.
  const int64_t days = minutes / (24 * 60), hours = minutes / 60 % 24, mins = minutes % 60;
  auto unit = [&](int64_t n, const char* one, const char* many, const char* jaUnit) {
    return ja ? std::to_string(n) + jaUnit : std::to_string(n) + " " + (n == 1 ? one : many);
  };
  const char* sep = ja ? "" : " ";
  // Shows at most the two largest units, dropping minutes once there are days. A zero second unit
  // stays, so exactly one day reads "1 day 0 hours".
  if (days > 0) return unit(days, "day", "days", "日") + sep + unit(hours, "hour", "hours", "時間");
  if (hours > 0) return unit(hours, "hour", "hours", "時間") + sep + unit(mins, "minute", "minutes", "分");
  return unit(mins, "minute", "minutes", "分");
}

std::string DefaultContentDir() {
  // An empty variable counts as unset. Otherwise the path comes from a macro fixed at build time,
  // so a binary moved to another machine needs the variable.
  if (const char* dir = std::getenv("ORVANE_CONTENT_DIR"); dir && *dir) return dir;
  return std::string(ORVANE_SOURCE_DIR) + "/server/content";
}

Content Content::Load(const std::string& dir) {
  return Parse(ReadFile(dir + "/spells.json"), ReadFile(dir + "/characters.json"),
               ReadFile(dir + "/solo.json"), ReadFile(dir + "/match.json"));
}

// Stops at the first fault by throwing, so a caller never gets partly filled content. The order
// matters: match numbers come first because MaxLevel limits spell levels, and characters precede
// the difficulties that name them.
Content Content::Parse(const json& spells, const json& characters, const json& solo, const json& match) {
  Content c;

  // Match numbers.
  const json& config = Field(match, "Config", "match.json");
  c.ConfigId = Text(config, "Id", "match.json Config");
  Settings& s = c.Match;
  s.TimeLimit = Number(config, "TimeLimit", "match.json Config", 5, 3600);
  s.MaxHealth = Number(config, "MaxHealth", "match.json Config", 1, 10000);
  s.HealthBet = Number(config, "HealthBet", "match.json Config", 0, 10000);
  s.StartBonusMana = Number(config, "StartBonusMana", "match.json Config", 0, 10000);
  s.DrawBonusMana = Number(config, "DrawBonusMana", "match.json Config", 0, 1000);
  s.GoalBonusMana = Number(config, "GoalBonusMana", "match.json Config", 0, 10000);
  s.StayBonusMana = Number(config, "StayBonusMana", "match.json Config", 0, 10000);
  s.NumberOfSurrender = Number(config, "NumberOfSurrender", "match.json Config", 0, 100);
  s.Goal = Number(match, "Goal", "match.json", 1, 60);
  s.MaxLevel = Number(match, "MaxLevel", "match.json", 1, 4);
  const json& levelUp = Field(match, "LevelUpMana", "match.json");
  // The length comes from the Settings array, so all three costs are needed even when MaxLevel is
  // below 4.
  if (!levelUp.is_array() || levelUp.size() != s.LevelUpMana.size())
    Fail("match.json: LevelUpMana needs 3 costs");
  for (size_t i = 0; i < s.LevelUpMana.size(); ++i) {
    if (!levelUp[i].is_number_integer() || levelUp[i].get<int>() < 0) Fail("match.json: bad LevelUpMana");
    s.LevelUpMana[i] = levelUp[i].get<int>();
  }
  s.BetUpStep = Number(match, "BetUpStep", "match.json", 0, 10000);
  const json& goals = Field(match, "GoalChoices", "match.json");
  if (!goals.is_array() || goals.size() != s.GoalChoices.size())
    Fail("match.json: GoalChoices needs 4 goals");
  for (size_t i = 0; i < s.GoalChoices.size(); ++i) {
    if (!goals[i].is_number_integer() || goals[i].get<int>() < 1 || goals[i].get<int>() > 60)
      Fail("match.json: bad GoalChoices");
    s.GoalChoices[i] = goals[i].get<int>();
  }
  s.GraceSeconds = Number(match, "GraceSeconds", "match.json", 0, 3600);
  s.GameStartAllowance = Number(match, "GameStartAllowance", "match.json", 0, 3600);
  s.MatchStartAllowance = Number(match, "MatchStartAllowance", "match.json", 0, 3600);
  c.StartRating = Number(match, "StartRating", "match.json", 0, 100000);
  c.EloK = Number(match, "EloK", "match.json", 0, 1000);

  // Spells: every spell exactly once.
  if (!spells.is_array()) Fail("spells.json must be an array");
  SpellSet seen = 0;
  for (const json& j : spells) {
    const std::string id = Text(j, "Id", "spells.json");
    const std::string where = "spells.json " + id;
    const auto spell = ParseSpell(id);
    if (!spell) Fail(where + ": unknown spell id");
    // One bit per spell seen so far. This test rules out repeats and the full-mask test after the
    // loop rules out gaps; together they give exactly once.
    if (seen & SpellBit(*spell)) Fail(where + ": listed twice");
    seen |= SpellBit(*spell);
    SpellMaster m;
    m.Id = *spell;
    m.Level = Number(j, "Level", where, 1, s.MaxLevel);
    m.Mana = Number(j, "Mana", where, 0, 10000);
    m.Order = Number(j, "Order", where, 0, 100000);
    m.ImgName = Text(j, "ImgName", where);
    m.Name = Local(j, "Name", where);
    m.Effect = Local(j, "Effect", where);
    // The level and cost are stored twice: here indexed by spell for the match rules, and in
    // `c.Spells` in file order with the texts for display.
    s.Spells[static_cast<size_t>(*spell)] = SpellRule{m.Level, m.Mana};
    c.Spells.push_back(std::move(m));
  }
  // The mask has the lowest kSpellCount bits set; with three spells it would be 8 - 1 = 7. A new
  // Spell value therefore needs an entry in spells.json before content loads.
  if (seen != (SpellSet{1} << kSpellCount) - 1) Fail("spells.json must list every spell");

  // Characters.
  if (!characters.is_array() || characters.empty()) Fail("characters.json must be a non-empty array");
  for (const json& j : characters) {
    Character ch;
    ch.Id = Text(j, "Id", "characters.json");
    const std::string where = "characters.json " + ch.Id;
    // Looks only at the characters already added, since this one is appended at the end of the
    // loop body.
    if (c.FindCharacter(ch.Id)) Fail(where + ": listed twice");
    ch.Name = Local(j, "Name", where);
    ch.Description = Local(j, "Description", where);
    const json& list = Field(j, "Spells", where);
    if (!list.is_array() || list.empty()) Fail(where + ": Spells must be a non-empty array");
    for (const json& id : list) {
      // A non-text entry is treated as an unknown spell, so it fails with the character's name
      // instead of a JSON type error. A spell repeated within the list is harmless, as its bit is
      // simply set again.
      const auto spell = id.is_string() ? ParseSpell(id.get<std::string>()) : std::nullopt;
      if (!spell) Fail(where + ": unknown spell " + id.dump());
      ch.Spells |= SpellBit(*spell);
    }
    c.Characters.push_back(std::move(ch));
  }

  // Solo difficulties and the season calendar.
  const json& difficulties = Field(solo, "Difficulties", "solo.json");
  if (!difficulties.is_array() || difficulties.empty())
    Fail("solo.json: Difficulties must be a non-empty array");
  for (const json& j : difficulties) {
    Difficulty d;
    d.Id = Text(j, "Id", "solo.json");
    const std::string where = "solo.json " + d.Id;
    if (c.FindDifficulty(d.Id)) Fail(where + ": listed twice");
    d.Name = Local(j, "Name", where);
    d.Reward = Number(j, "Reward", where, 0, 1000000);
    const std::string play = Text(j, "Strategy", where);
    if (play == "novice")
      d.Play = Strategy::Novice;
    else if (play == "adept")
      d.Play = Strategy::Adept;
    else if (play == "master")
      d.Play = Strategy::Master;
    else
      Fail(where + ": unknown strategy " + play);
    d.CharacterId = Text(j, "CharacterId", where);
    // Checked at load so that a later lookup of a difficulty's character in this content finds
    // one.
    if (!c.FindCharacter(d.CharacterId)) Fail(where + ": unknown character " + d.CharacterId);
    d.AvatarImageName = Text(j, "AvatarImageName", where);
    d.OpponentName = Local(j, "OpponentName", where);
    c.Difficulties.push_back(std::move(d));
  }
  const json& season = Field(solo, "Season", "solo.json");
  const auto first = ParseUtc(Text(season, "FirstStart", "solo.json Season"));
  if (!first) Fail("solo.json Season: FirstStart must read YYYY-MM-DDTHH:MM:SSZ");
  c.Season.FirstStart = *first;
  // The LL suffix makes the product 64-bit: 3660 days are 316224000000 ms, far beyond a 32-bit
  // int. The minimum of 1 day keeps the length above zero.
  c.Season.Length = Number(season, "LengthDays", "solo.json Season", 1, 3660) * 86'400'000LL;
  return c;
}

// Exact, case-sensitive match; null when absent. The pointer refers into the vector, so adding
// characters or destroying the Content invalidates it.
const Character* Content::FindCharacter(std::string_view id) const {
  for (const Character& ch : Characters)
    if (ch.Id == id) return &ch;
  return nullptr;
}

const Difficulty* Content::FindDifficulty(std::string_view id) const {
  for (const Difficulty& d : Difficulties)
    if (d.Id == id) return &d;
  return nullptr;
}

nlohmann::json Content::SpellMasters(std::string_view locale) const {
  json out = json::array();
  for (const SpellMaster& m : Spells) {
    // Characters hold their spells as bit sets; this turns that around to list who owns each
    // spell, in file order. A spell nobody owns gets an empty array.
    json owners = json::array();
    for (const Character& ch : Characters)
      if (ch.Spells & SpellBit(m.Id)) owners.push_back(ch.Id);
    out.push_back({{"Id", SpellId(m.Id)},
                   {"Level", m.Level},
                   {"Name", m.Name.For(locale)},
                   {"Effect", m.Effect.For(locale)},
                   {"ImgName", m.ImgName},
                   {"Mana", m.Mana},
                   {"Order", m.Order},
                   {"Characters", std::move(owners)}});
  }
  return out;
}

nlohmann::json Content::CharacterList(std::string_view locale) const {
  json out = json::array();
  // Key case differs from SpellMasters: "name" and "description" are lower case here, and JSON
  // keys are case-sensitive.
  for (const Character& ch : Characters)
    out.push_back(
        {{"Id", ch.Id}, {"name", ch.Name.For(locale)}, {"description", ch.Description.For(locale)}});
  return out;
}

SeasonNow Content::SeasonAt(Millis now) const {
  int64_t index = 0;
  // Times before the first start stay at index 0 and so report season 1. The length test avoids
  // dividing by zero in a Content that Parse did not fill.
  if (now >= Season.FirstStart && Season.Length > 0) index = (now - Season.FirstStart) / Season.Length;
  // Seasons are numbered from 1 and the end is exclusive. With 10-day seasons, day 25 has index 2:
  // season "3", ending at day 30, the moment season "4" begins.
  return SeasonNow{std::to_string(index + 1), Season.FirstStart + (index + 1) * Season.Length};
}

}  // namespace rules
