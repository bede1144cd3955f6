// The rules of a match (see engine.hpp and docs/rules.md).
#include "server/rules/engine.hpp"

#include <algorithm>

namespace rules {
namespace {

// ---------------------------------------------------------------------------------------------
// Small helpers

Millis TurnLength(const Settings& c, int extraSeconds) {
  // Both settings are in seconds and the result is in milliseconds: with the defaults and no
  // extra, (30 + 10 + 0) x 1000 = 40000.
  return static_cast<Millis>(c.TimeLimit + c.GraceSeconds + extraSeconds) * 1000;
}

// Without a running clock only the turn changes and the deadline keeps its old value; ExpireTurn
// checks ClockRunning first, so it never acts on that value.
void BeginTurn(MatchState& s, int p, Millis now, int extraSeconds) {
  s.Turn = static_cast<int8_t>(p);
  if (s.ClockRunning) s.TurnDeadline = now + TurnLength(s.Config, extraSeconds);
}

// `effect` is the number the action produced or acted on: the card drawn, the new level, a spell's
// result, or kNoNumber.
void AddLog(MatchState& s, int p, ActionKind kind, Spell spell, int16_t effect) {
  if (s.LogCount >= kMaxLog) return;  // cannot happen within the rules; never overflow
  s.Log[s.LogCount++] = LogAction{static_cast<uint8_t>(p), kind, spell, effect};
}

// Records the latest gain only; it adds no mana. Callers change Mana themselves, and pass 0 with
// Bonus::None to clear the gain of an earlier action.
void SetGain(PlayerStatus& st, int mana, Bonus bonus) {
  st.GainMana = mana;
  st.GainBonus = bonus;
}

// The bonus grows with the hand: at 10 per card, one card gives 10 for the next draw and three
// cards give 30. Call this after every change of a hand's Count, or the next Draw pays for the old
// size.
void RecountDrawBonus(MatchState& s, int p) {
  s.Hands[p].NextDrawBonusMana = static_cast<int16_t>(s.Config.DrawBonusMana * s.Hands[p].Count);
}

// The deck's numbers: highest, lowest and the (lower) median card.
int DeckHigh(const MatchState& s) { return *std::max_element(s.Deck.begin(), s.Deck.begin() + s.DeckCount); }
int DeckLow(const MatchState& s) { return *std::min_element(s.Deck.begin(), s.Deck.begin() + s.DeckCount); }
int DeckMiddle(const MatchState& s) {
  // Sorts a copy, because the order of the real deck decides which card is drawn next.
  std::array<uint8_t, kMaxCards> sorted = s.Deck;
  std::sort(sorted.begin(), sorted.begin() + s.DeckCount);
  // Nine cards give index 4, the true middle; eight give index 3, the lower of the two middle
  // cards. The deck must not be empty.
  return sorted[(s.DeckCount - 1) / 2];
}

// Puts `n` at a random place of the deck.
void InsertRandom(MatchState& s, int n) {
  if (s.DeckCount >= kMaxCards) return;  // cannot happen: the match never holds that many cards
  // The + 1 makes the place past the last card possible too. The top of the deck is the end of the
  // array, so the inserted card can become the next one drawn.
  const int at = static_cast<int>(s.Random.Below(s.DeckCount + 1u));
  // Moves cards up starting from the top, so that none is overwritten before it has been copied.
  for (int i = s.DeckCount; i > at; --i) s.Deck[i] = s.Deck[i - 1];
  s.Deck[at] = static_cast<uint8_t>(n);
  ++s.DeckCount;
}

// Takes one card `n` out of the deck (the one nearest the top). Returns false when there is none.
bool TakeFromDeck(MatchState& s, int n) {
  for (int i = s.DeckCount - 1; i >= 0; --i) {
    if (s.Deck[i] != n) continue;
    // Closes the gap and keeps the order of the remaining cards, so the coming draws stay as
    // shuffled.
    for (int j = i; j + 1 < s.DeckCount; ++j) s.Deck[j] = s.Deck[j + 1];
    --s.DeckCount;
    return true;
  }
  return false;
}

// Takes out every copy, since the Replicate spells can put the same number into the deck more than
// once. The cards that stay keep their order.
void RemoveAllFromDeck(MatchState& s, int n) {
  int out = 0;
  for (int i = 0; i < s.DeckCount; ++i)
    if (s.Deck[i] != n) s.Deck[out++] = s.Deck[i];
  s.DeckCount = static_cast<uint8_t>(out);
}

void AddToHand(MatchState& s, int p, int n) {
  Hand& h = s.Hands[p];
  if (h.Count >= kMaxCards) return;  // cannot happen
  h.Cards[h.Count++] = static_cast<uint8_t>(n);
}

// Deals a new game: the numbers 1 to 11 shuffled, one face-down card to each player.
void Deal(MatchState& s, int first) {
  std::array<uint8_t, 11> cards{};
  for (int i = 0; i < 11; ++i) cards[i] = static_cast<uint8_t>(i + 1);
  // Fisher-Yates shuffle: each place from the last down swaps with a random place at or below it,
  // itself included.
  for (int i = 10; i > 0; --i) std::swap(cards[i], cards[s.Random.Below(static_cast<uint32_t>(i + 1))]);
  for (int p = 0; p < 2; ++p) {
    Hand& h = s.Hands[p];
    // Starts from a fresh hand, so the stay and the used spells of the previous game do not carry
    // over. Health, mana, level and surrenders live in Players, which Deal leaves alone.
    h = Hand{};
    h.Cards[0] = cards[p];
    h.Count = 1;
    h.HealthBet = static_cast<int16_t>(s.Config.HealthBet);
    RecountDrawBonus(s, p);
  }
  // Two of the eleven cards are in the hands, so the other nine, cards[2] to cards[10], form the
  // deck.
  s.DeckCount = 9;
  for (int i = 0; i < 9; ++i) s.Deck[i] = cards[2 + i];
  // Undoes any ChangeTheGoal of the previous game.
  s.Goal = s.Config.Goal;
  s.GameSet = false;
  s.DeckOut = false;
  s.GameWinner = kNobody;
  s.Surrenderer = kNobody;
  s.PendingRecast = -1;
  s.LogCount = 0;
  s.FirstPlayer = static_cast<int8_t>(first);
  s.Turn = static_cast<int8_t>(first);
  s.Stage = Phase::Running;
}

// After a game has ended: the match is over once a player's health is below 1.
void FinishGame(MatchState& s) {
  // Health may be negative here; it is not clamped, because the comparison below needs the real
  // values.
  const int h0 = s.Players[0].Health, h1 = s.Players[1].Health;
  if (h0 >= 1 && h1 >= 1) {
    s.Stage = Phase::GameOver;
    return;
  }
  s.Stage = Phase::MatchOver;
  // Both can be below 1 only after a drawn game, the one case that costs both players health. The
  // higher value then wins, so 0 beats -10, and equal values leave the match without a winner.
  if (h0 >= 1)
    s.MatchWinner = 0;
  else if (h1 >= 1)
    s.MatchWinner = 1;
  else
    s.MatchWinner = h0 == h1 ? kNobody : (h0 > h1 ? 0 : 1);
}

// The end of a game by both stays or an empty deck: winner, health, goal bonus.
void EndGame(MatchState& s, bool deckOut) {
  s.GameSet = true;
  s.DeckOut = deckOut;
  s.GameWinner = JudgeWinner(s);
  if (s.GameWinner == kNobody) {
    // Each player loses half of their own bet, rounded down: a bet of 20 costs 10, a bet of 25
    // costs 12.
    for (int p = 0; p < 2; ++p) s.Players[p].Health -= s.Hands[p].HealthBet / 2;
  } else {
    const int loser = 1 - s.GameWinner;
    s.Players[loser].Health -= s.Hands[loser].HealthBet;
  }
  for (int p = 0; p < 2; ++p) {
    // Paid apart from the result: in a game drawn with both hands on the goal, both players get
    // the bonus. The recorded gain replaces that of the final draw or stay, while the mana of that
    // action is kept.
    if (s.Hands[p].Sum() == s.Goal) {
      s.Players[p].Mana += s.Config.GoalBonusMana;
      SetGain(s.Players[p], s.Config.GoalBonusMana, Bonus::Goal);
    } else {
      SetGain(s.Players[p], 0, Bonus::None);
    }
  }
  // Runs last, since it decides between GameOver and MatchOver from the health just reduced.
  FinishGame(s);
}

// Hands the turn on after `p`'s draw: to the opponent unless the opponent has stayed.
void PassTurn(MatchState& s, int p, Millis now) {
  const int o = 1 - p;
  // When the opponent has stayed, `p` keeps the turn but gets a new deadline for each further
  // draw.
  BeginTurn(s, s.Hands[o].IsStay ? p : o, now, 0);
}

Result CheckRunning(const MatchState& s, int p) {
  // Must come first: callers use `p` as an index into Hands and Players once this check has
  // passed.
  if (p != 0 && p != 1) return Result::Invalid(reason::UnknownPlayer, "Unknown player.");
  if (s.Stage == Phase::MatchOver) return Result::Refused(reason::MatchOver, "The match is over.");
  if (s.Stage == Phase::GameOver)
    return Result::Refused(reason::GameOver, "The game is over; the next game has not started yet.");
  // Blocks every turn action between a ReCast and ResolvePending, so the repeated spell meets the
  // same state that was checked at the cast.
  if (s.PendingRecast >= 0) return Result::Refused(reason::SpellInProgress, "A spell is still being cast.");
  return Result::Ok();
}

Result CheckTurn(const MatchState& s, int p) {
  if (Result r = CheckRunning(s, p); !r.ok()) return r;
  if (s.Turn != p) return Result::Refused(reason::NotYourTurn, "It is not your turn.");
  if (s.Hands[p].IsStay) return Result::Refused(reason::AlreadyStayed, "You have already stayed in this game.");
  return Result::Ok();
}

// The goal ChangeTheGoal picks for the caster: the smallest choice at or above the caster's total,
// else the largest; never the current goal.
int PickGoal(const MatchState& s, int p) {
  const int sum = s.Hands[p].Sum();
  int best = -1, largest = -1;
  for (int g : s.Config.GoalChoices) {
    // Skipping the current goal means the spell always changes something. With choices 17, 21, 24,
    // 27, a goal of 21 and a total of 19, the pick is 24; with a total of 28 it is 27.
    if (g == s.Goal || g <= 0) continue;
    if (g >= sum && (best < 0 || g < best)) best = g;
    if (g > largest) largest = g;
  }
  // Still -1 when no other positive choice exists, which CheckTarget turns into a refusal.
  return best >= 0 ? best : largest;
}

// Whether `spell` has something to act on for caster `p` (costs, levels and turns aside).
Result CheckTarget(const MatchState& s, int p, Spell spell) {
  // Used twice: by CheckCast before the cost is paid, and by ResolvePending before a repeated
  // spell is applied. ApplySpell relies on it and does not test for empty decks or missing cards
  // itself.
  const int o = 1 - p;
  switch (spell) {
    case Spell::ReplicateHigh:
    case Spell::ReplicateMiddle:
    case Spell::ReplicateLow:
    case Spell::EliminateHigh:
    case Spell::EliminateMiddle:
    case Spell::EliminateLow:
    case Spell::Replace:
      if (s.DeckCount == 0) return Result::Refused(reason::DeckEmpty, "The deck is empty.");
      return Result::Ok();
    case Spell::DrawLow:
    case Spell::DrawHigh:
    case Spell::PerfectDraw:
      if (s.DeckCount == 0) return Result::Refused(reason::DeckEmpty, "The deck is empty.");
      if (!CanDraw(s, p)) return Result::Refused(reason::AtGoal, "Your total has reached the goal; you cannot draw.");
      return Result::Ok();
    case Spell::Return:
      // Card 0 is the face-down card, so a face-up card exists only from a count of 2.
      if (s.Hands[p].Count < 2) return Result::Refused(reason::SpellNoTarget, "You have no face-up card to return.");
      return Result::Ok();
    case Spell::Remove:
    case Spell::Burn:
      if (s.Hands[o].Count < 2) return Result::Refused(reason::SpellNoTarget, "Your opponent has no face-up card.");
      return Result::Ok();
    case Spell::Exchange:
      if (s.Hands[p].Count < 2 || s.Hands[o].Count < 2)
        return Result::Refused(reason::SpellNoTarget, "Both players need a face-up card to exchange.");
      return Result::Ok();
    case Spell::ChangeTheGoal:
      if (PickGoal(s, p) < 0) return Result::Refused(reason::NoOtherGoal, "There is no other goal to change to.");
      return Result::Ok();
    case Spell::BetUp:
      // Refused only when both bets are at the cap; if one is below it, the spell still raises
      // that one.
      if (s.Hands[0].HealthBet >= s.Config.MaxHealth && s.Hands[1].HealthBet >= s.Config.MaxHealth)
        return Result::Refused(reason::BetAtCap, "The bets cannot go any higher.");
      return Result::Ok();
    case Spell::ReCast: {
      const Hand& h = s.Hands[p];
      if (h.UsedCount == 0 || h.Used[h.UsedCount - 1].Id == Spell::ReCast)
        return Result::Refused(reason::NothingToRecast, "There is no spell of yours in this game to cast again.");
      // Recurses one level at most, because the last used spell is known not to be ReCast here. A
      // ReCast is therefore refused up front when the spell it would repeat has no target.
      return CheckTarget(s, p, h.Used[h.UsedCount - 1].Id);
    }
  }
  return Result::Invalid(reason::UnknownSpell, "Unknown spell.");
}

// Applies a spell's effect; returns the number it acted on (kNoNumber when none).
int16_t ApplySpell(MatchState& s, int p, Spell spell) {
  // Expects CheckTarget to have passed. Neither the cost, the used spells, the log nor the end of
  // the game is handled here; CastSpell and ResolvePending do that.
  const int o = 1 - p;
  int n = kNoNumber;
  switch (spell) {
    case Spell::ReplicateHigh:
    case Spell::ReplicateMiddle:
    case Spell::ReplicateLow:
      n = spell == Spell::ReplicateHigh  ? DeckHigh(s)
          : spell == Spell::ReplicateLow ? DeckLow(s)
                                         : DeckMiddle(s);
      // Adds a second copy of the number; the original card stays where it is.
      InsertRandom(s, n);
      break;
    case Spell::EliminateHigh:
    case Spell::EliminateMiddle:
    case Spell::EliminateLow:
      n = spell == Spell::EliminateHigh  ? DeckHigh(s)
          : spell == Spell::EliminateLow ? DeckLow(s)
                                         : DeckMiddle(s);
      RemoveAllFromDeck(s, n);
      break;
    case Spell::Replace: {
      // The face-down card goes back into the deck; the top card of the deck takes its place.
      Hand& h = s.Hands[p];
      n = h.Cards[0];
      // Taken before the old card goes back in, so the caster cannot receive the same card again.
      // With a single card in the deck, the two cards simply change places.
      h.Cards[0] = s.Deck[--s.DeckCount];
      InsertRandom(s, n);
      break;
    }
    case Spell::DrawLow:
    case Spell::DrawHigh:
    case Spell::PerfectDraw: {
      if (spell == Spell::DrawLow) {
        n = DeckLow(s);
      } else if (spell == Spell::DrawHigh) {
        n = DeckHigh(s);
      } else {
        // The card that brings the caster closest to the goal without going over; the lowest card
        // when every card goes over.
        const int room = s.Goal - s.Hands[p].Sum();
        int best = -1;
        for (int i = 0; i < s.DeckCount; ++i)
          if (s.Deck[i] <= room && s.Deck[i] > best) best = s.Deck[i];
        n = best > 0 ? best : DeckLow(s);
      }
      TakeFromDeck(s, n);
      AddToHand(s, p, n);
      // Only the bonus for the next draw goes up. Unlike Draw, these spells pay no draw bonus and
      // do not pass the turn.
      RecountDrawBonus(s, p);
      break;
    }
    case Spell::Return:
      n = s.Hands[p].Last();
      // Lowering Count is enough to drop the card, as the last one is always at Count - 1. Its
      // number has to be read before this.
      --s.Hands[p].Count;
      InsertRandom(s, n);
      RecountDrawBonus(s, p);
      break;
    case Spell::Remove:
      n = s.Hands[o].Last();
      --s.Hands[o].Count;
      InsertRandom(s, n);
      RecountDrawBonus(s, o);
      break;
    case Spell::Burn:
      n = s.Hands[o].Last();
      --s.Hands[o].Count;
      RecountDrawBonus(s, o);
      break;
    case Spell::Exchange: {
      Hand& mine = s.Hands[p];
      Hand& theirs = s.Hands[o];
      n = mine.Last();
      // Both counts stay the same, so neither draw bonus needs a recount.
      std::swap(mine.Cards[mine.Count - 1], theirs.Cards[theirs.Count - 1]);
      break;
    }
    case Spell::ChangeTheGoal:
      n = PickGoal(s, p);
      s.Goal = n;
      break;
    case Spell::BetUp:
      for (Hand& h : s.Hands)
        h.HealthBet = static_cast<int16_t>(std::min(s.Config.MaxHealth, h.HealthBet + s.Config.BetUpStep));
      // The log shows the caster's new bet; the opponent's can differ when a cap or an earlier
      // change applied.
      n = s.Hands[p].HealthBet;
      break;
    case Spell::ReCast:
      // Only notes which spell to repeat; ResolvePending applies it. The last entry of Used is
      // still the earlier spell, because CastSpell records the ReCast after this returns.
      s.PendingRecast = static_cast<int8_t>(s.Hands[p].Used[s.Hands[p].UsedCount - 1].Id);
      break;
  }
  return static_cast<int16_t>(n);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Setting up

MatchState NewMatch(const Settings& settings, const std::array<SpellSet, 2>& spellSets, uint64_t seed,
                    int firstPlayer) {
  MatchState s;
  s.Config = settings;
  // Seeded before any random choice, so the same seed, settings and first player give the same
  // shuffle.
  s.Random.Seed(seed);
  s.GameCount = 1;
  for (int p = 0; p < 2; ++p) {
    PlayerStatus& st = s.Players[p];
    st.Level = 1;
    st.Health = settings.MaxHealth;
    st.Mana = settings.StartBonusMana;
    SetGain(st, settings.StartBonusMana, Bonus::Start);
    st.LeftOfSurrender = settings.NumberOfSurrender;
    st.Spells = spellSets[p];
  }
  // A random choice uses up one number before the shuffle, so the same seed deals other cards than
  // it does with a given first player.
  const int first = firstPlayer == 0 || firstPlayer == 1 ? firstPlayer : static_cast<int>(s.Random.Below(2));
  Deal(s, first);
  return s;
}

void StartClock(MatchState& s, Millis now) {
  // A second call must not push the deadline further back.
  if (s.ClockRunning) return;
  s.ClockRunning = true;
  if (s.Stage == Phase::Running)
    s.TurnDeadline = now + TurnLength(s.Config, s.Config.GameStartAllowance + s.Config.MatchStartAllowance);
}

Result StartNextGame(MatchState& s, Millis now) {
  if (s.Stage != Phase::GameOver) return Result::Refused(reason::GameNotOver, "The current game has not ended.");
  ++s.GameCount;
  for (PlayerStatus& st : s.Players) {
    // Level counts: with a unit of 10, a level 3 player receives 30. Unused mana from earlier
    // games is kept.
    const int bonus = StartBonusAt(s.Config, st.Level);
    st.Mana += bonus;
    SetGain(st, bonus, Bonus::Start);
  }
  // The first turn alternates from game to game, whoever won.
  Deal(s, 1 - s.FirstPlayer);
  // Deal sets the turn without touching the deadline, so it is set here: 30 + 10 + 12 = 52 seconds
  // with the defaults.
  if (s.ClockRunning) s.TurnDeadline = now + TurnLength(s.Config, s.Config.GameStartAllowance);
  return Result::Ok();
}

// ---------------------------------------------------------------------------------------------
// Checks

Result CheckDraw(const MatchState& s, int p) {
  if (Result r = CheckTurn(s, p); !r.ok()) return r;
  if (!CanDraw(s, p)) return Result::Refused(reason::AtGoal, "Your total has reached the goal; you cannot draw.");
  if (s.DeckCount == 0) return Result::Refused(reason::DeckEmpty, "The deck is empty.");
  return Result::Ok();
}

Result CheckStay(const MatchState& s, int p) { return CheckTurn(s, p); }

Result CheckSurrender(const MatchState& s, int p) {
  if (Result r = CheckTurn(s, p); !r.ok()) return r;
  if (s.Players[p].LeftOfSurrender <= 0) return Result::Refused(reason::NoSurrendersLeft, "You have no surrenders left in this match.");
  if (!CanDraw(s, p)) return Result::Refused(reason::CannotSurrender, "You can only surrender while you can still draw.");
  return Result::Ok();
}

Result CheckLevelUp(const MatchState& s, int p) {
  if (Result r = CheckTurn(s, p); !r.ok()) return r;
  const PlayerStatus& st = s.Players[p];
  if (st.Level >= s.Config.MaxLevel) return Result::Refused(reason::MaxLevel, "You are already at the highest level.");
  // The cost is that of leaving the current level: 30 at level 1, 50 at level 2, 70 at level 3.
  if (st.Mana < s.Config.LevelUpCost(st.Level))
    return Result::Refused(reason::NotEnoughMana, "You do not have enough mana to level up.");
  return Result::Ok();
}

Result CheckCast(const MatchState& s, int p, Spell spell) {
  // Must precede the lookups below, because the spell's value is used as an array index and as a
  // bit position.
  if (static_cast<int>(spell) >= kSpellCount) return Result::Invalid(reason::UnknownSpell, "Unknown spell.");
  if (Result r = CheckTurn(s, p); !r.ok()) return r;
  const PlayerStatus& st = s.Players[p];
  const SpellRule& rule = s.Config.Rule(spell);
  if (!(st.Spells & SpellBit(spell)))
    return Result::Refused(reason::SpellNotInSet, "That spell is not in your character's spell set.");
  if (rule.Level > st.Level) return Result::Refused(reason::LevelTooLow, "Your level is too low for that spell.");
  // The mask starts anew with each deal, so a spell can be cast once per game. A ReCast's repeat
  // goes past this check.
  if (s.Hands[p].UsedMask & SpellBit(spell))
    return Result::Refused(reason::SpellAlreadyCast, "You have already cast that spell in this game.");
  if (st.Mana < rule.Mana) return Result::Refused(reason::NotEnoughMana, "You do not have enough mana for that spell.");
  return CheckTarget(s, p, spell);
}

int8_t JudgeWinner(const MatchState& s) {
  // The distance to the goal, negative when over it. With a goal of 21, totals of 18 and 20 give 3
  // and 1, so player 1 wins; 18 against 23 goes to player 0.
  const int d0 = s.Goal - s.Hands[0].Sum();
  const int d1 = s.Goal - s.Hands[1].Sum();
  const bool over0 = d0 < 0, over1 = d1 < 0;
  if (over0 && over1) return kNobody;
  if (over0) return 1;
  if (over1) return 0;
  if (d0 == d1) return kNobody;
  return d0 < d1 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Actions

Result Draw(MatchState& s, int p, Millis now) {
  if (Result r = CheckDraw(s, p); !r.ok()) return r;
  Hand& h = s.Hands[p];
  const int n = s.Deck[--s.DeckCount];
  AddToHand(s, p, n);
  // Pays the bonus fixed before this card arrived: the first draw on a one-card hand gives 10 with
  // the default unit. The recount must follow, and then sets 20 for the next draw.
  s.Players[p].Mana += h.NextDrawBonusMana;
  SetGain(s.Players[p], h.NextDrawBonusMana, Bonus::Draw);
  RecountDrawBonus(s, p);
  // The spell argument is only a filler for actions that are not spells; the action kind tells
  // them apart.
  AddLog(s, p, ActionKind::Draw, Spell::ReplicateHigh, static_cast<int16_t>(n));
  // Taking the last card ends the game at once, even if neither player has stayed.
  if (s.DeckCount == 0)
    EndGame(s, true);
  else
    PassTurn(s, p, now);
  return Result::Ok();
}

Result Stay(MatchState& s, int p, Millis now) {
  if (Result r = CheckStay(s, p); !r.ok()) return r;
  s.Hands[p].IsStay = true;
  s.Players[p].Mana += s.Config.StayBonusMana;
  SetGain(s.Players[p], s.Config.StayBonusMana, Bonus::Stay);
  AddLog(s, p, ActionKind::Stay, Spell::ReplicateHigh, kNoNumber);
  if (s.Hands[1 - p].IsStay)
    EndGame(s, false);
  else
    BeginTurn(s, 1 - p, now, 0);
  return Result::Ok();
}

Result Surrender(MatchState& s, int p, Millis) {
  if (Result r = CheckSurrender(s, p); !r.ok()) return r;
  PlayerStatus& st = s.Players[p];
  Hand& h = s.Hands[p];
  --st.LeftOfSurrender;
  // The halved bet is stored in the hand as well, so the state shows what was really lost: a bet
  // of 20 becomes 10, and health 60 becomes 50.
  h.HealthBet = static_cast<int16_t>(h.HealthBet / 2);
  st.Health -= h.HealthBet;
  SetGain(s.Players[0], 0, Bonus::None);
  SetGain(s.Players[1], 0, Bonus::None);
  AddLog(s, p, ActionKind::Surrender, Spell::ReplicateHigh, kNoNumber);
  s.Surrenderer = static_cast<int8_t>(p);
  s.GameWinner = static_cast<int8_t>(1 - p);
  s.GameSet = true;
  // Skips EndGame, so the hands are not compared and no goal bonus is paid.
  FinishGame(s);
  return Result::Ok();
}

Result LevelUp(MatchState& s, int p, Millis) {
  if (Result r = CheckLevelUp(s, p); !r.ok()) return r;
  PlayerStatus& st = s.Players[p];
  // The cost must be read before the level goes up, or the price of the following level would be
  // charged. The turn and its deadline stay as they are.
  st.Mana -= s.Config.LevelUpCost(st.Level);
  ++st.Level;
  SetGain(st, 0, Bonus::None);
  AddLog(s, p, ActionKind::LevelUp, Spell::ReplicateHigh, static_cast<int16_t>(st.Level));
  return Result::Ok();
}

Result CastSpell(MatchState& s, int p, Spell spell, Millis) {
  if (Result r = CheckCast(s, p, spell); !r.ok()) return r;
  PlayerStatus& st = s.Players[p];
  Hand& h = s.Hands[p];
  const int cost = s.Config.Rule(spell).Mana;
  st.Mana -= cost;
  SetGain(st, 0, Bonus::None);
  h.UsedMask |= SpellBit(spell);
  // Has to run before the spell is added to Used, since ReCast looks there for the spell cast
  // before it.
  const int16_t n = ApplySpell(s, p, spell);
  if (h.UsedCount < kMaxUsed) h.Used[h.UsedCount++] = UsedSpell{spell, static_cast<int16_t>(cost), n};
  AddLog(s, p, ActionKind::Spell, spell, n);
  // Eliminate spells and card-taking spells can empty the deck, which ends the game as a last draw
  // does. With a ReCast pending, this decision is left to ResolvePending.
  if (s.DeckCount == 0 && s.Stage == Phase::Running && s.PendingRecast < 0) EndGame(s, true);
  return Result::Ok();
}

void ResolvePending(MatchState& s, Millis) {
  if (s.PendingRecast < 0) return;
  const Spell spell = static_cast<Spell>(s.PendingRecast);
  s.PendingRecast = -1;
  // Still the caster: casting does not pass the turn, and while a spell is pending other turn
  // actions and the turn clock are held back.
  const int p = s.Turn;
  if (!CheckTarget(s, p, spell).ok()) return;  // cannot happen: nothing changed since the cast
  const int16_t n = ApplySpell(s, p, spell);
  // The repeat costs no mana and is not added to the used spells; only the log shows it.
  AddLog(s, p, ActionKind::Spell, spell, n);
  if (s.DeckCount == 0 && s.Stage == Phase::Running) EndGame(s, true);
}

Result Retire(MatchState& s, int p) {
  if (p != 0 && p != 1) return Result::Invalid(reason::UnknownPlayer, "Unknown player.");
  if (s.Stage == Phase::MatchOver) return Result::Refused(reason::MatchOver, "The match is over.");
  // Leaving is possible out of turn, between games and during a ReCast, whose repeat is dropped
  // here. Health plays no part in who wins.
  s.PendingRecast = -1;
  s.Stage = Phase::MatchOver;
  s.Retired = static_cast<int8_t>(p);
  s.RetireReason = RetireKind::Retired;
  s.MatchWinner = static_cast<int8_t>(1 - p);
  AddLog(s, p, ActionKind::Retire, Spell::ReplicateHigh, kNoNumber);
  return Result::Ok();
}

Result ForceEnd(MatchState& s, int absent) {
  if (absent != 0 && absent != 1) return Result::Invalid(reason::UnknownPlayer, "Unknown player.");
  if (s.Stage == Phase::MatchOver) return Result::Refused(reason::MatchOver, "The match is over.");
  s.PendingRecast = -1;
  s.Stage = Phase::MatchOver;
  s.Retired = static_cast<int8_t>(absent);
  // Differs from Retire in this reason and in adding no log entry.
  s.RetireReason = RetireKind::StoppedAnswering;
  s.MatchWinner = static_cast<int8_t>(1 - absent);
  return Result::Ok();
}

// A deadline equal to `now` counts as passed. One call makes at most one stay, and the next
// player's time runs from `now`, so a late call does not use up their turn.
bool ExpireTurn(MatchState& s, Millis now) {
  if (s.Stage != Phase::Running || !s.ClockRunning || s.PendingRecast >= 0 || now < s.TurnDeadline)
    return false;
  return Stay(s, s.Turn, now).ok();
}

}  // namespace rules
