// Snapshot writing and state storage (see snapshot.hpp).
#include "server/rules/snapshot.hpp"

#include <algorithm>
#include <cstdio>

#include "server/rules/engine.hpp"

namespace rules {
namespace {

using nlohmann::json;

// Turns a number into text for the snapshot's "Argument", "Effect" and "RatingAfterMatch" values,
// which travel as strings while levels, mana and ratings stay numbers.
std::string Decimal(int n) { return std::to_string(n); }

// Index p picks both the hand and its user, so info.Users must be in the same order as s.Hands.
// UsedSpells is left out when nothing was cast, in line with the rule that empty lists are not
// written.
json Hand(const MatchState& s, int p, const SnapshotInfo& info) {
  const rules::Hand& h = s.Hands[p];
  json cards = json::array();
  // The card at index 0 is the face-down one, so a hand of 7, 4, 10 gives IsFace false, true,
  // true. The number is written for the face-down card too.
  for (int i = 0; i < h.Count; ++i) cards.push_back({{"Number", h.Cards[i]}, {"IsFace", i != 0}});
  json out = {{"UserId", info.Users[p].Id},      {"IsStay", h.IsStay},
              {"NumberCards", std::move(cards)}, {"NextDrawBonusMana", h.NextDrawBonusMana},
              {"HealthBet", h.HealthBet},        {"CanDraw", CanDraw(s, p)}};
  if (h.UsedCount > 0) {
    json used = json::array();
    for (int i = 0; i < h.UsedCount; ++i) {
      json spell = {{"Id", SpellId(h.Used[i].Id)}, {"Mana", h.Used[i].Mana}};
      // kNoNumber (-32768) marks a spell that acted on no number. The key is then left out, so the
      // marker never reaches a client as a value.
      if (h.Used[i].Argument != kNoNumber) spell["Argument"] = Decimal(h.Used[i].Argument);
      used.push_back(std::move(spell));
    }
    out["UsedSpells"] = std::move(used);
  }
  return out;
}

// Groups consecutive actions of the same player into one entry. Actions by players 0, 0, 1, 0
// become three entries holding 2, 1 and 1 actions, so a player can appear more than once and the
// order of play is kept.
json ActionLog(const MatchState& s, const SnapshotInfo& info) {
  json log = json::array();
  // No player has the index -1, so the first action always opens a group and log.back() below has
  // an element to work on.
  int owner = -1;
  for (int i = 0; i < s.LogCount; ++i) {
    const LogAction& a = s.Log[i];
    json action = {{"Name", ActionName(a.Kind)}};
    // Other kinds of action still carry the default SpellId, ReplicateHigh, so writing it without
    // this test would name a spell nobody cast.
    if (a.Kind == ActionKind::Spell) action["SpellId"] = SpellId(a.SpellId);
    if (a.Effect != kNoNumber) action["Effect"] = Decimal(a.Effect);
    if (a.Player != owner) {
      log.push_back({{"UserId", info.Users[a.Player].Id}, {"Actions", json::array()}});
      owner = a.Player;
    }
    log.back()["Actions"].push_back(std::move(action));
  }
  return log;
}

// Builds the part of the snapshot about the current game. Goal, turn, hands and IsGameSet are
// always present; deck, winner, surrenderer and log appear when there is something to tell.
json Game(const MatchState& s, const SnapshotInfo& info) {
  json game = {{"Goal", s.Goal},
               {"TurnUserId", info.Users[s.Turn].Id},
               {"Statuses", json::array({Hand(s, 0, info), Hand(s, 1, info)})},
               {"IsGameSet", s.GameSet}};
  if (s.DeckCount > 0) {
    json deck = json::array();
    if (info.RevealDeckOrder) {
      // The next card drawn is the last in the array, so the walk runs backwards: a deck stored as
      // 3, 9, 5 is listed as 5, 9, 3.
      for (int i = s.DeckCount - 1; i >= 0; --i) deck.push_back(s.Deck[i]);
    } else {
      // Sorts a copy, because the state must keep its draw order. The sort stops at DeckCount: the
      // unused slots start as zeros and would otherwise move to the front and be listed as cards.
      // A deck stored as 3, 9, 5 is listed as 3, 5, 9.
      std::array<uint8_t, kMaxCards> sorted = s.Deck;
      std::sort(sorted.begin(), sorted.begin() + s.DeckCount);
      for (int i = 0; i < s.DeckCount; ++i) deck.push_back(sorted[i]);
    }
    game["Deck"] = std::move(deck);
  }
  // A drawn game is set but has no winner, so the key is missing there as well as while the game
  // runs. The kNobody test also keeps -1 from being used as an index into Users.
  if (s.GameSet && s.GameWinner != kNobody) game["Winner"] = info.Users[s.GameWinner].Id;
  if (s.Surrenderer != kNobody) game["Surrenderer"] = info.Users[s.Surrenderer].Id;
  if (s.LogCount > 0) game["ActionLog"] = ActionLog(s, info);
  return game;
}

json Status(const MatchState& s, int p, const SnapshotInfo& info) {
  const PlayerStatus& st = s.Players[p];
  // At the top level there is no next level to look up, so the next start bonus is reported as 0.
  const bool top = st.Level >= s.Config.MaxLevel;
  json out = {{"UserId", info.Users[p].Id},
              {"Level", st.Level},
              {"CurrentHealth", st.Health},
              {"Mana", st.Mana},
              {"LevelUpMana", s.Config.LevelUpCost(st.Level)},
              {"GainMana", st.GainMana},
              {"LeftOfSurrender", st.LeftOfSurrender},
              {"NextLevelStartBonusMana", top ? 0 : StartBonusAt(s.Config, st.Level + 1)}};
  // The label for None is empty, so the key is left out, while GainMana is written in either case.
  if (st.GainBonus != Bonus::None) out["BonusManaText"] = BonusText(st.GainBonus);
  return out;
}

// RatingAfterMatch is written once it has a value, as decimal text, unlike Rating, which is a
// number.
json User(const MatchUser& u) {
  json out = {{"Id", u.Id},     {"IsJoined", u.IsJoined},       {"Rating", u.Rating},
              {"Name", u.Name}, {"CharacterId", u.CharacterId}, {"AvatarImageName", u.AvatarImageName}};
  if (u.RatingAfterMatch) out["RatingAfterMatch"] = Decimal(*u.RatingAfterMatch);
  return out;
}

// The settings that clients see. It is a smaller set than SaveSettings stores: the goal, level
// costs, spell rules and time allowances are not included. The id comes from SnapshotInfo.
json Config(const Settings& c, const std::string& id) {
  return {{"Id", id},
          {"TimeLimit", c.TimeLimit},
          {"MaxHealth", c.MaxHealth},
          {"HealthBet", c.HealthBet},
          {"StartBonusMana", c.StartBonusMana},
          {"DrawBonusMana", c.DrawBonusMana},
          {"GoalBonusMana", c.GoalBonusMana},
          {"StayBonusMana", c.StayBonusMana},
          {"NumberOfSurrender", c.NumberOfSurrender}};
}

// ---------------------------------------------------------------------------------------------
// Storage

std::string Hex(uint64_t w) {
  // Sixteen hex digits for 64 bits, plus the terminating zero.
  char buf[17];
  // Padding gives a fixed width, so 255 becomes "00000000000000ff". Text keeps all 64 bits, where
  // a JSON reader that holds numbers as doubles would round values above 2^53. LoadState parses it
  // back in base 16.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(w));
  return buf;
}

// Stores just the first n elements, in order, so the array's length doubles as the count that
// ReadBytes returns on loading. With n of 0 the result is an empty array.
json Bytes(const uint8_t* data, int n) { return json(std::vector<int>(data, data + n)); }

// Keys here must match those LoadSettings reads: it looks them up with at(), so a key renamed on
// one side makes LoadState answer none.
json SaveSettings(const Settings& c) {
  json spells = json::array();
  // Stored as [Level, Mana] pairs without an id; the position in the list tells which spell a rule
  // belongs to.
  for (const SpellRule& r : c.Spells) spells.push_back({r.Level, r.Mana});
  return {{"TimeLimit", c.TimeLimit},
          {"MaxHealth", c.MaxHealth},
          {"HealthBet", c.HealthBet},
          {"StartBonusMana", c.StartBonusMana},
          {"DrawBonusMana", c.DrawBonusMana},
          {"GoalBonusMana", c.GoalBonusMana},
          {"StayBonusMana", c.StayBonusMana},
          {"NumberOfSurrender", c.NumberOfSurrender},
          {"Goal", c.Goal},
          {"MaxLevel", c.MaxLevel},
          {"LevelUpMana", c.LevelUpMana},
          {"BetUpStep", c.BetUpStep},
          {"GoalChoices", c.GoalChoices},
          {"Spells", std::move(spells)},
          {"GraceSeconds", c.GraceSeconds},
          {"GameStartAllowance", c.GameStartAllowance},
          {"MatchStartAllowance", c.MatchStartAllowance}};
}

// Reading helpers that throw on anything out of shape; LoadState turns that into none.
struct Bad {};

// Reads a required integer within lo and hi, both included. A missing key makes at() throw the
// JSON library's own exception; a wrong type, such as 3.0 or "3", or a value out of range throws
// Bad.
int Int(const json& j, const char* key, int lo, int hi) {
  const json& v = j.at(key);
  if (!v.is_number_integer()) throw Bad{};
  const int64_t n = v.get<int64_t>();
  // The range is tested on the 64-bit value, before narrowing. Otherwise 4294967297 could wrap to
  // 1 and pass.
  if (n < lo || n > hi) throw Bad{};
  return static_cast<int>(n);
}
// For values without a fixed range: the turn deadline in milliseconds and the spell masks, which
// the caller trims itself.
int64_t Long(const json& j, const char* key) {
  const json& v = j.at(key);
  if (!v.is_number_integer()) throw Bad{};
  return v.get<int64_t>();
}
// Accepts true and false alone; 0 and 1 are refused.
bool Bool(const json& j, const char* key) {
  const json& v = j.at(key);
  if (!v.is_boolean()) throw Bad{};
  return v.get<bool>();
}
// A list that may be left out when empty (the databases keep no empty lists).
const json& List(const json& j, const char* key) {
  // Static, because the function returns a reference that must outlive the call.
  static const json empty = json::array();
  auto it = j.find(key);
  // Null counts as left out. Another value is returned as it is, so callers still have to check
  // that it is an array.
  return it == j.end() || it->is_null() ? empty : *it;
}

// Fills out from the start and returns how many elements were read, 0 for a list left out. The
// caller's lo and hi must fit in a uint8_t, as the 1 to 11 used for cards does.
int ReadBytes(const json& j, const char* key, uint8_t* out, int capacity, int lo, int hi) {
  const json& v = List(j, key);
  // Checked before the loop, so the writes below cannot run past the end of out.
  if (!v.is_array() || static_cast<int>(v.size()) > capacity) throw Bad{};
  int n = 0;
  for (const json& e : v) {
    if (!e.is_number_integer() || e.get<int64_t>() < lo || e.get<int64_t>() > hi) throw Bad{};
    out[n++] = static_cast<uint8_t>(e.get<int>());
  }
  return n;
}
template <size_t N>
void IntArray(const json& j, const char* key, std::array<int, N>& out) {
  const json& v = j.at(key);
  // The length must be exactly N, since these are fixed tables and not lists that may be shortened
  // or left out.
  if (!v.is_array() || v.size() != N) throw Bad{};
  for (size_t i = 0; i < N; ++i) {
    if (!v[i].is_number_integer()) throw Bad{};
    out[i] = v[i].get<int>();
  }
}

// Shared upper bound for plain quantities. Even 100 * kBig, the limit for a player's mana, is
// 100,000,000 and fits in an int.
constexpr int kBig = 1'000'000;

Settings LoadSettings(const json& j) {
  Settings c;
  c.TimeLimit = Int(j, "TimeLimit", 1, kBig);
  c.MaxHealth = Int(j, "MaxHealth", 1, kBig);
  // The state keeps a hand's bet in an int16_t, whose maximum is 32767, so 30000 stays within it.
  c.HealthBet = Int(j, "HealthBet", 0, 30000);
  c.StartBonusMana = Int(j, "StartBonusMana", 0, kBig);
  c.DrawBonusMana = Int(j, "DrawBonusMana", 0, 1000);
  c.GoalBonusMana = Int(j, "GoalBonusMana", 0, kBig);
  c.StayBonusMana = Int(j, "StayBonusMana", 0, kBig);
  c.NumberOfSurrender = Int(j, "NumberOfSurrender", 0, kBig);
  c.Goal = Int(j, "Goal", 1, 200);
  c.MaxLevel = Int(j, "MaxLevel", 1, 4);
  IntArray(j, "LevelUpMana", c.LevelUpMana);
  c.BetUpStep = Int(j, "BetUpStep", 0, 30000);
  IntArray(j, "GoalChoices", c.GoalChoices);
  const json& spells = j.at("Spells");
  // One rule per spell is required, because entry i is the rule of the spell with the numeric
  // value i.
  if (!spells.is_array() || spells.size() != kSpellCount) throw Bad{};
  for (int i = 0; i < kSpellCount; ++i) {
    const json& r = spells[i];
    if (!r.is_array() || r.size() != 2 || !r[0].is_number_integer() || !r[1].is_number_integer()) throw Bad{};
    c.Spells[i] = SpellRule{r[0].get<int>(), r[1].get<int>()};
  }
  c.GraceSeconds = Int(j, "GraceSeconds", 0, kBig);
  c.GameStartAllowance = Int(j, "GameStartAllowance", 0, kBig);
  c.MatchStartAllowance = Int(j, "MatchStartAllowance", 0, kBig);
  return c;
}

}  // namespace

// Combines the rules state with the ids, names and times from info. Users, Players and Hands share
// the indices 0 and 1, so info.Users must follow the match's player order.
nlohmann::json ToSnapshot(const MatchState& s, const SnapshotInfo& info) {
  json out = {{"Id", info.Id},
              {"UpdatedAt", info.UpdatedAt},
              {"Users", json::array({User(info.Users[0]), User(info.Users[1])})},
              {"Game", Game(s, info)},
              {"GameCount", s.GameCount},
              {"Statuses", json::array({Status(s, 0, info), Status(s, 1, info)})},
              {"Config", Config(s.Config, info.ConfigId)}};
  if (s.Stage == Phase::MatchOver) {
    // This is the winner of the match; the winner of the current game is written inside "Game". A
    // drawn match has no such key.
    if (s.MatchWinner != kNobody) out["Winner"] = info.Users[s.MatchWinner].Id;
    if (s.Retired != kNobody) {
      out["RetiredUserId"] = info.Users[s.Retired].Id;
      // The text comes from info, not from the RetireKind in the state, and is written only
      // together with a retired player.
      if (!info.RetireReason.empty()) out["RetireReason"] = info.RetireReason;
    }
  }
  return out;
}

// Enums are stored as their numeric values and lists by position, so reordering Spell, ActionKind,
// Bonus, Phase or RetireKind would change the meaning of states already stored. LoadState is the
// counterpart and must change along with this.
nlohmann::json SaveState(const MatchState& s) {
  json players = json::array();
  for (const PlayerStatus& st : s.Players)
    players.push_back({{"Level", st.Level},
                       {"Health", st.Health},
                       {"Mana", st.Mana},
                       {"GainMana", st.GainMana},
                       {"GainBonus", static_cast<int>(st.GainBonus)},
                       {"LeftOfSurrender", st.LeftOfSurrender},
                       {"Spells", st.Spells}});
  json hands = json::array();
  for (const rules::Hand& h : s.Hands) {
    json used = json::array();
    for (int i = 0; i < h.UsedCount; ++i)
      used.push_back({static_cast<int>(h.Used[i].Id), h.Used[i].Mana, h.Used[i].Argument});
    // Card order matters, because the first card is the face-down one. The count is not stored; it
    // follows from the list's length.
    hands.push_back({{"Cards", Bytes(h.Cards.data(), h.Count)},
                     {"IsStay", h.IsStay},
                     {"HealthBet", h.HealthBet},
                     {"NextDrawBonusMana", h.NextDrawBonusMana},
                     {"UsedMask", h.UsedMask},
                     {"Used", std::move(used)}});
  }
  json log = json::array();
  for (int i = 0; i < s.LogCount; ++i)
    log.push_back({s.Log[i].Player, static_cast<int>(s.Log[i].Kind), static_cast<int>(s.Log[i].SpellId),
                   s.Log[i].Effect});
  // In the log's rows an action without a number keeps kNoNumber as its effect, unlike in the
  // snapshot, where the key is left out. Version is what LoadState tests first.
  return {
      {"Version", 1},
      {"Config", SaveSettings(s.Config)},
      {"Rng", {Hex(s.Random.Word(0)), Hex(s.Random.Word(1)), Hex(s.Random.Word(2)), Hex(s.Random.Word(3))}},
      {"Stage", static_cast<int>(s.Stage)},
      {"GameCount", s.GameCount},
      {"FirstPlayer", s.FirstPlayer},
      {"Turn", s.Turn},
      {"Players", std::move(players)},
      {"Hands", std::move(hands)},
      {"Deck", Bytes(s.Deck.data(), s.DeckCount)},
      {"Goal", s.Goal},
      {"GameSet", s.GameSet},
      {"DeckOut", s.DeckOut},
      {"GameWinner", s.GameWinner},
      {"Surrenderer", s.Surrenderer},
      {"MatchWinner", s.MatchWinner},
      {"Retired", s.Retired},
      {"RetireReason", static_cast<int>(s.RetireReason)},
      {"ClockRunning", s.ClockRunning},
      {"TurnDeadline", s.TurnDeadline},
      {"PendingRecast", s.PendingRecast},
      {"Log", std::move(log)}};
}

// Fills a local state and returns it only after the last check has passed, so a caller never
// receives a half-read one. Failures come as a direct return or as an exception caught at the end;
// both give none.
std::optional<MatchState> LoadState(const nlohmann::json& j) {
  try {
    if (!j.is_object() || Int(j, "Version", 1, 1) != 1) return std::nullopt;
    MatchState s;
    // Read before the players, whose level is checked against Config.MaxLevel.
    s.Config = LoadSettings(j.at("Config"));
    const json& rng = j.at("Rng");
    if (!rng.is_array() || rng.size() != 4) return std::nullopt;
    for (int i = 0; i < 4; ++i) {
      if (!rng[i].is_string()) return std::nullopt;
      // Text that does not start as a hex number, or one too large for 64 bits, makes stoull
      // throw, which ends in none like other bad input.
      s.Random.SetWord(i, std::stoull(rng[i].get<std::string>(), nullptr, 16));
    }
    s.Stage = static_cast<Phase>(Int(j, "Stage", 0, 2));
    s.GameCount = Int(j, "GameCount", 1, kBig);
    s.FirstPlayer = static_cast<int8_t>(Int(j, "FirstPlayer", 0, 1));
    s.Turn = static_cast<int8_t>(Int(j, "Turn", 0, 1));
    const json& players = j.at("Players");
    const json& hands = j.at("Hands");
    if (!players.is_array() || players.size() != 2 || !hands.is_array() || hands.size() != 2)
      return std::nullopt;
    for (int p = 0; p < 2; ++p) {
      const json& pj = players[p];
      PlayerStatus& st = s.Players[p];
      st.Level = Int(pj, "Level", 1, s.Config.MaxLevel);
      st.Health = Int(pj, "Health", -kBig, kBig);
      st.Mana = Int(pj, "Mana", -kBig, 100 * kBig);
      st.GainMana = Int(pj, "GainMana", -kBig, kBig);
      // 0 to 4 spans None to Goal. A new Bonus value needs a higher limit here as well as a text
      // in BonusText, which uses the value as an index.
      st.GainBonus = static_cast<Bonus>(Int(pj, "GainBonus", 0, 4));
      st.LeftOfSurrender = Int(pj, "LeftOfSurrender", -kBig, kBig);
      // Keeps the low 17 bits, one per spell, and drops the rest: 131073, which has bits 0 and 17
      // set, becomes 1.
      st.Spells = static_cast<SpellSet>(Long(pj, "Spells")) & ((SpellSet{1} << kSpellCount) - 1);
      const json& hj = hands[p];
      rules::Hand& h = s.Hands[p];
      h.Count = static_cast<uint8_t>(ReadBytes(hj, "Cards", h.Cards.data(), kMaxCards, 1, 11));
      // A hand holds at least its face-down card, and Hand::Last() reads Cards[Count - 1], which
      // needs one card or more.
      if (h.Count == 0) return std::nullopt;
      h.IsStay = Bool(hj, "IsStay");
      h.HealthBet = static_cast<int16_t>(Int(hj, "HealthBet", 0, 30000));
      h.NextDrawBonusMana = static_cast<int16_t>(Int(hj, "NextDrawBonusMana", 0, 30000));
      h.UsedMask = static_cast<SpellSet>(Long(hj, "UsedMask")) & ((SpellSet{1} << kSpellCount) - 1);
      const json& used = List(hj, "Used");
      // Bounds the list to the fixed array before the loop writes into it. A list left out leaves
      // UsedCount at 0.
      if (!used.is_array() || used.size() > kMaxUsed) return std::nullopt;
      h.UsedCount = 0;
      for (const json& u : used) {
        if (!u.is_array() || u.size() != 3 || !u[0].is_number_integer() || !u[1].is_number_integer() ||
            !u[2].is_number_integer())
          return std::nullopt;
        const int id = u[0].get<int>();
        // SpellId uses this value as an index into kSpellIds, so it must be 0 to 16 before it
        // becomes a Spell.
        if (id < 0 || id >= kSpellCount) return std::nullopt;
        h.Used[h.UsedCount++] = UsedSpell{static_cast<Spell>(id), static_cast<int16_t>(u[1].get<int>()),
                                          static_cast<int16_t>(u[2].get<int>())};
      }
    }
    // An empty or missing deck is accepted here, unlike an empty hand. The order is kept, so the
    // last element remains the next card drawn.
    s.DeckCount = static_cast<uint8_t>(ReadBytes(j, "Deck", s.Deck.data(), kMaxCards, 1, 11));
    s.Goal = Int(j, "Goal", 1, 200);
    s.GameSet = Bool(j, "GameSet");
    s.DeckOut = Bool(j, "DeckOut");
    // -1 is kNobody, so these four fields allow it beside the players 0 and 1.
    s.GameWinner = static_cast<int8_t>(Int(j, "GameWinner", -1, 1));
    s.Surrenderer = static_cast<int8_t>(Int(j, "Surrenderer", -1, 1));
    s.MatchWinner = static_cast<int8_t>(Int(j, "MatchWinner", -1, 1));
    s.Retired = static_cast<int8_t>(Int(j, "Retired", -1, 1));
    s.RetireReason = static_cast<RetireKind>(Int(j, "RetireReason", 0, 2));
    s.ClockRunning = Bool(j, "ClockRunning");
    s.TurnDeadline = Long(j, "TurnDeadline");
    // Either -1 for none or the numeric value of a spell, 0 to 16.
    s.PendingRecast = static_cast<int8_t>(Int(j, "PendingRecast", -1, kSpellCount - 1));
    const json& log = List(j, "Log");
    if (!log.is_array() || log.size() > kMaxLog) return std::nullopt;
    s.LogCount = 0;
    for (const json& a : log) {
      if (!a.is_array() || a.size() != 4) return std::nullopt;
      for (const json& e : a)
        if (!e.is_number_integer()) return std::nullopt;
      const int player = a[0].get<int>(), kind = a[1].get<int>(), spell = a[2].get<int>(),
                effect = a[3].get<int>();
      // Kinds 0 to 5 are Draw to Retire. The effect's lower limit has to be INT16_MIN itself,
      // because that is kNoNumber, stored for actions without a number.
      if (player < 0 || player > 1 || kind < 0 || kind > 5 || spell < 0 || spell >= kSpellCount ||
          effect < INT16_MIN || effect > INT16_MAX)
        return std::nullopt;
      s.Log[s.LogCount++] = LogAction{static_cast<uint8_t>(player), static_cast<ActionKind>(kind),
                                      static_cast<Spell>(spell), static_cast<int16_t>(effect)};
    }
    return s;
  } catch (const Bad&) {
    // Bad does not derive from std::exception, so it needs a handler of its own.
    return std::nullopt;
  } catch (const std::exception&) {
    // Catches the JSON library's errors, such as a missing key, and those of stoull.
    return std::nullopt;
  }
}

}  // namespace rules
