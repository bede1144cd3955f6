// Tests of the record layer: both readers (parsed tree and text), errors with paths, writing.
#include "platform/record/record.hpp"

#include <gtest/gtest.h>

namespace rectest {

// Declares small sample records and checks how they travel between JSON and C++ values. The macros
// list the fields and enum members that the record layer works with, so a type has to be
// registered before it is read or written. Most reading tests run twice through ReadVia, once from
// a parsed tree and once from text, and both readers must agree on values, error paths and
// messages. Writing is checked the same way: Dump and Write have to describe the same data. The
// later tests cover invalid text, nesting depth and records with many fields.
enum class Phase { Start = 0, Progress = 1, Result = 7 };
// The values jump from 1 to 7, which lets the tests use 3 as a number that belongs to no member.
// The descriptions below leave out Progress to show what happens without one.
ORVANE_ENUM(Phase, Start, Progress, Result)
ORVANE_ENUM_DESCRIPTIONS(Phase, (Start, "Start Phase"), (Result, "Final Result"))

struct Status {
  std::string UserId;
  int32_t HealthBet = 0;
  bool IsStay = false;
  bool operator==(const Status&) const = default;
};
// The order given here is also the order of the keys in dumped text.
ORVANE_RECORD(Status, UserId, HealthBet, IsStay)

struct Game {
  int32_t Goal = 0;
  std::vector<Status> Statuses;
  // The optional keeps "no deck" apart from an empty deck, which a plain vector could not do.
  std::optional<std::vector<int32_t>> Deck;
  bool operator==(const Game&) const = default;
};
ORVANE_RECORD(Game, Goal, Statuses, Deck)

struct Node {
  std::string Label;
  // A record cannot hold itself by value, so the link is a pointer; null ends the chain.
  std::shared_ptr<Node> Next;
};
ORVANE_RECORD(Node, Label, Next)

// One field of every supported kind.
struct Everything {
  bool Flag = false;
  int8_t Small = 0;
  uint8_t Byte = 0;
  int16_t Short = 0;
  uint16_t UShort = 0;
  int32_t Int = 0;
  uint32_t UInt = 0;
  int64_t Long = 0;
  uint64_t ULong = 0;
  float Single = 0;
  double Real = 0;
  std::string Text;
  std::optional<std::string> MaybeText;
  std::optional<int32_t> MaybeInt;
  // vector<bool> packs its bits and hands out proxies rather than references to bool, so generic
  // list code can easily fail on it alone.
  std::vector<bool> Bits;
  std::vector<std::string> Words;
  std::map<std::string, int32_t> Scores;
  std::unordered_map<std::string, Status> ByUser;
  std::shared_ptr<Status> Shared;
  std::optional<Game> MaybeGame;
  Phase GamePhase = Phase::Start;
  std::vector<Phase> Phases;
  // Holds any JSON value as it came, whatever its shape.
  nlohmann::json Raw;
  // Optional elements let a null inside a list survive reading and writing instead of turning into
  // 0.
  std::vector<std::optional<int32_t>> Holes;
  // Written by hand because of Shared: a defaulted comparison would compare the addresses of the
  // two pointers, and a record read back would never equal its source. Here both must be null, or
  // both set with equal contents. A field added to the struct has to be added here too, or the
  // round trip no longer checks it.
  bool operator==(const Everything& o) const {
    return Flag == o.Flag && Small == o.Small && Byte == o.Byte && Short == o.Short && UShort == o.UShort &&
           Int == o.Int && UInt == o.UInt && Long == o.Long && ULong == o.ULong && Single == o.Single &&
           Real == o.Real && Text == o.Text && MaybeText == o.MaybeText && MaybeInt == o.MaybeInt &&
           Bits == o.Bits && Words == o.Words && Scores == o.Scores && ByUser == o.ByUser &&
           (Shared == nullptr) == (o.Shared == nullptr) && (!Shared || *Shared == *o.Shared) &&
           MaybeGame == o.MaybeGame && GamePhase == o.GamePhase && Phases == o.Phases && Raw == o.Raw &&
           Holes == o.Holes;
  }
};
// The list has 24 entries, a number the writing test relies on.
ORVANE_RECORD(Everything, Flag, Small, Byte, Short, UShort, Int, UInt, Long, ULong, Single, Real, Text,
              MaybeText, MaybeInt, Bits, Words, Scores, ByUser, Shared, MaybeGame, GamePhase, Phases, Raw,
              Holes)

struct Wide {
  // Has 26 fields, two more than Everything.
  int32_t A = 0, B = 0, C = 0, D = 0, E = 0, F = 0, G = 0, H = 0, I = 0, J = 0, K = 0, L = 0, M = 0, N = 0,
          O = 0, P = 0, Q = 0, R = 0, S = 0, T = 0, U = 0, V = 0, W = 0, X = 0, Y = 0, Z = 0;
};
ORVANE_RECORD(Wide, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z)

}  // namespace rectest

namespace {

using namespace rectest;

// Selects the reader under test; kBoth lets a test loop over the two.
enum class Via { Tree, Text };
constexpr Via kBoth[] = {Via::Tree, Via::Text};
const char* Name(Via via) { return via == Via::Tree ? "tree" : "text"; }

// Reads text through the parsed-tree reader or the text reader.
template <class T>
T ReadVia(Via via, std::string_view text) {
  // On the tree route the JSON library parses first, so bad syntax would raise that library's own
  // exception. Tests of invalid text therefore call the text reader directly.
  return via == Via::Tree ? rec::Read<T>(nlohmann::json::parse(text)) : rec::Parse<T>(text);
}

// Hands back the ReadError so that its parts can be compared. When nothing is thrown, the test is
// marked as failed and an empty error is returned, which lets the remaining rows still run.
template <class T>
rec::ReadError ErrorVia(Via via, std::string_view text) {
  try {
    ReadVia<T>(via, text);
  } catch (const rec::ReadError& e) {
    return e;
  }
  ADD_FAILURE() << "no ReadError for " << text;
  return rec::ReadError("", "");
}

TEST(Record, ReadingErrorsNameTheFieldPathAndTheProblem) {
  struct Case {
    std::string_view json;
    std::string_view path;
    std::string_view problem;
  };
  // The first row shows how a path grows: the field MaybeGame, its list Statuses, element 1
  // because element 0 is a sound empty record, then HealthBet. Integer rows mostly sit one past a
  // limit, such as 128 for eight signed bits. An object passes as a list only if its keys are
  // exactly the positions, so a gap ("0", "2") or a leading zero ("01") is refused.
  const Case cases[] = {
      {R"({"MaybeGame":{"Statuses":[{},{"HealthBet":"x"}]}})", "MaybeGame.Statuses[1].HealthBet",
       "expected an integer, got a string"},
      {R"({"Small":128})", "Small", "number 128 is out of range for an 8-bit signed integer"},
      {R"({"Small":-129})", "Small", "out of range for an 8-bit signed integer"},
      {R"({"Byte":-1})", "Byte", "out of range for an 8-bit unsigned integer"},
      {R"({"Int":5000000000})", "Int", "number 5000000000 is out of range for a 32-bit signed integer"},
      {R"({"UInt":4294967296})", "UInt", "out of range for a 32-bit unsigned integer"},
      {R"({"Long":9223372036854775808})", "Long", "out of range for a 64-bit signed integer"},
      {R"({"ULong":18446744073709551616})", "ULong", "out of range for a 64-bit unsigned integer"},
      {R"({"Int":2.5})", "Int", "expected a whole number"},
      {R"({"Int":"7"})", "Int", "expected an integer, got a string"},
      {R"({"Single":1e300})", "Single", "out of range for a float"},
      {R"({"Flag":1})", "Flag", "expected a boolean, got an integer"},
      {R"({"Text":5})", "Text", "expected a string, got an integer"},
      {R"({"Real":"1.5"})", "Real", "expected a number, got a string"},
      {R"({"Shared":[1]})", "Shared", "expected an object, got an array"},
      {R"({"Words":"a"})", "Words", "expected a list"},
      {R"({"Words":{"0":"a","2":"b"}})", "Words", "expected a list"},
      {R"({"Words":{"0":"a","01":"b"}})", "Words", "expected a list"},
      {R"({"Words":{"a":"b"}})", "Words", "expected a list"},
      {R"({"Words":["a",3]})", "Words[1]", "expected a string, got an integer"},
      {R"({"Scores":{"ann":1,"bob":true}})", "Scores[\"bob\"]", "expected an integer, got a boolean"},
      {R"({"ByUser":{"u1":{"IsStay":"no"}}})", "ByUser[\"u1\"].IsStay", "expected a boolean, got a string"},
      {R"({"GamePhase":"Finished"})", "GamePhase", "\"Finished\" is not a member of Phase"},
      {R"({"GamePhase":3})", "GamePhase", "3 is not a value of Phase"},
      {R"({"Phases":["start",true]})", "Phases[1]", "expected an enum member name or number, got a boolean"},
      {R"({"Holes":[1,null,"x"]})", "Holes[2]", "expected an integer, got a string"},
      {R"([])", "", "expected an object, got an array"},
  };
  for (Via via : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(via)) + " " + std::string(c.json));
      const rec::ReadError e = ErrorVia<Everything>(via, c.json);
      EXPECT_EQ(e.Path, c.path);
      EXPECT_NE(e.Problem.find(c.problem), std::string::npos) << e.Problem;
      // The full message contains the path and a colon; for the top-level row the path is empty
      // and only ": " is looked for.
      EXPECT_NE(std::string(e.what()).find(std::string(c.path) + ": "), std::string::npos) << e.what();
    }
  }
}

TEST(Record, NumbersAtTheEdgesOfTheirWidthAreRead) {
  // The two raw strings join into one object. Its integers are the last values that fit, the
  // counterpart of the out-of-range rows above.
  const std::string_view json =
      R"({"Small":-128,"Byte":255,"Short":-32768,"UShort":65535,"Int":-2147483648,"UInt":4294967295,)"
      R"("Long":-9223372036854775808,"ULong":18446744073709551615,"Single":1.5,"Real":-2.5e-3})";
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    const auto e = ReadVia<Everything>(via, json);
    EXPECT_EQ(e.Small, -128);
    EXPECT_EQ(e.Byte, 255);
    EXPECT_EQ(e.Short, -32768);
    EXPECT_EQ(e.UShort, 65535);
    EXPECT_EQ(e.Int, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(e.UInt, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(e.Long, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(e.ULong, std::numeric_limits<uint64_t>::max());
    // 1.5 has an exact binary form, so plain equality is enough here.
    EXPECT_EQ(e.Single, 1.5f);
    EXPECT_DOUBLE_EQ(e.Real, -2.5e-3);
    // A whole number written with a fraction part or an exponent is still an integer.
    EXPECT_EQ(ReadVia<Everything>(via, R"({"Int":3.0,"Long":1e3})").Int, 3);
    EXPECT_EQ(ReadVia<Everything>(via, R"({"Int":3.0,"Long":1e3})").Long, 1000);
  }
  // Beyond a double: refused by both readers, also where the value is skipped or kept raw.
  for (std::string_view text : {R"({"Real":1e400})", R"({"Raw":[-1e400]})", R"({"unknown":1e400})"}) {
    EXPECT_THROW(rec::Parse<Everything>(text), rec::ReadError) << text;
    EXPECT_THROW(rec::ParseJson(text), rec::ReadError) << text;
  }
  // Too small for a double is not an error, unlike too large: the value becomes zero.
  EXPECT_EQ(rec::Parse<Everything>(R"({"Real":1e-400})").Real, 0.0);
}

TEST(Record, KeysMatchFieldsWithoutRegardToCaseAndUnknownKeysAreSkipped) {
  // The keys differ from the field names only in case, and the unknown ones hold nested objects,
  // lists and escapes, which the reader must step over completely to find the next key.
  const std::string_view json =
      R"({"goal":21,"STATUSES":[{"userid":"a","healthBet":2,"IsStay":true,"Extra":{"x":[1,{"y":null}]}}],)"
      R"("deck":[3,1],"unknown":"value","another":[true,false,null,1.5e2,"s\u0041"]})";
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    const auto g = ReadVia<Game>(via, json);
    EXPECT_EQ(g.Goal, 21);
    ASSERT_EQ(g.Statuses.size(), 1u);
    EXPECT_EQ(g.Statuses[0], (Status{"a", 2, true}));
    EXPECT_EQ(g.Deck, (std::vector<int32_t>{3, 1}));
  }
}

TEST(Record, AbsentNullAndEmptyStayApart) {
  struct Case {
    std::string_view json;
    std::optional<std::vector<int32_t>> deck;
  };
  // A missing key and a null both give no list. An empty array gives a list without elements, and
  // so does an empty object, being a positional list with no positions.
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"Deck":null})", std::nullopt},
      {R"({"Deck":[]})", std::vector<int32_t>{}},
      {R"({"Deck":{}})", std::vector<int32_t>{}},
      {R"({"Deck":[0]})", std::vector<int32_t>{0}},
  };
  for (Via via : kBoth) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(Name(via)) + " " + std::string(c.json));
      EXPECT_EQ(ReadVia<Game>(via, c.json).Deck, c.deck);
    }
    // Null in a plain field leaves its default; null inside a list is the element's empty value.
    const auto e =
        ReadVia<Everything>(via, R"({"Text":null,"Int":null,"Holes":[1,null],"Shared":null,"Raw":null})");
    EXPECT_EQ(e.Text, "");
    EXPECT_EQ(e.Int, 0);
    EXPECT_EQ(e.Holes, (std::vector<std::optional<int32_t>>{1, std::nullopt}));
    EXPECT_EQ(e.Shared, nullptr);
    EXPECT_TRUE(e.Raw.is_null());
    // A top-level null: nullptr for a pointer, an empty record for a record.
    EXPECT_EQ(ReadVia<std::shared_ptr<Game>>(via, "null"), nullptr);
    // Blanks around the value are allowed.
    EXPECT_EQ(ReadVia<Game>(via, " null "), Game{});
    // An empty object must still create a record; only null gives a null pointer.
    ASSERT_NE(ReadVia<std::shared_ptr<Game>>(via, "{}"), nullptr);
  }
}

TEST(Record, AnObjectKeyedByPositionsReadsAsAList) {
  // The database's form of a list; keys may come in any order ("10" sorts before "2").
  std::string json = "{";
  // Eleven entries are needed to reach the key "10". A tree sorted by text yields "0", "1", "10",
  // "2", so a reader that merely appended in that order would put u10 at position 2.
  for (int i = 10; i >= 0; --i)
    json += "\"" + std::to_string(i) + "\":{\"UserId\":\"u" + std::to_string(i) + "\"},";
  // Turns the comma after the last entry into the closing brace.
  json.back() = '}';
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    const auto list = ReadVia<std::vector<Status>>(via, json);
    ASSERT_EQ(list.size(), 11u);
    // Each label carries its own number, so any misplaced element shows.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].UserId, "u" + std::to_string(i));
    const auto g = ReadVia<Game>(via, R"({"Statuses":{"1":{"UserId":"b"},"0":{"UserId":"a"}}})");
    ASSERT_EQ(g.Statuses.size(), 2u);
    EXPECT_EQ(g.Statuses[1].UserId, "b");
  }
}

TEST(Record, EnumsReadFromNamesWithoutRegardToCaseOrFromNumbers) {
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    // Names in any case and bare numbers may be mixed in one list; 7 is Result by its value, not
    // by its place.
    EXPECT_EQ(
        ReadVia<std::vector<Phase>>(via, R"(["progress","RESULT",7,0,"Start"])"),
        (std::vector<Phase>{Phase::Progress, Phase::Result, Phase::Result, Phase::Start, Phase::Start}));
  }
  EXPECT_EQ(rec::Dump(std::vector<Phase>{Phase::Result, Phase::Progress}), R"(["Result","Progress"])");
  EXPECT_EQ(rec::EnumName(Phase::Result), "Result");
  // A value outside the enum has no name and gives an empty text instead of an error.
  EXPECT_EQ(rec::EnumName(static_cast<Phase>(3)), "");
  EXPECT_EQ(rec::EnumFromName<Phase>("pRoGrEsS"), Phase::Progress);
  EXPECT_EQ(rec::EnumFromName<Phase>("Other"), std::nullopt);
  EXPECT_EQ(rec::EnumDescription(Phase::Start), "Start Phase");
  EXPECT_EQ(rec::EnumDescription(Phase::Progress), "Progress");  // no description: the name
  EXPECT_EQ(rec::EnumFromDescription<Phase>("Final Result"), Phase::Result);
  EXPECT_EQ(rec::EnumFromDescription<Phase>("Progress"), Phase::Progress);
  EXPECT_EQ(rec::EnumFromDescription<Phase>("final result"), std::nullopt);  // exact text only
  // All members come back in the order of their declaration, including the one without a
  // description.
  EXPECT_EQ(rec::EnumMembers<Phase>(), (std::vector<Phase>{Phase::Start, Phase::Progress, Phase::Result}));
}

TEST(Record, WritingUsesFieldNamesAndNullForEmptyValuesAndRoundTrips) {
  Everything e;
  e.Flag = true;
  e.Small = -5;
  e.ULong = std::numeric_limits<uint64_t>::max();
  e.Long = std::numeric_limits<int64_t>::min();
  e.Single = 0.25f;
  e.Real = 3.75;
  e.Text = "caf\xC3\xA9 \"quoted\"\n";
  // Set to zero while MaybeText stays unset: the first must be written as 0 and the second as
  // null.
  e.MaybeInt = 0;
  e.Bits = {true, false, true};
  e.Words = {"", "b"};
  e.Scores = {{"x", 1}, {"y", -2}};
  e.ByUser = {{"u", Status{"u", 3, true}}};
  e.Shared = std::make_shared<Status>(Status{"s", 1, false});
  // The deck is present but empty, so it must come out as [] and not as null.
  e.MaybeGame = Game{21, {Status{"a", 1, false}}, std::vector<int32_t>{}};
  e.GamePhase = Phase::Result;
  e.Phases = {Phase::Progress};
  e.Raw = nlohmann::json::parse(R"({"keep":[1,"as",{"is":null}]})");
  e.Holes = {std::nullopt, 4};

  const nlohmann::json tree = rec::Write(e);
  EXPECT_TRUE(tree.at("MaybeText").is_null());
  EXPECT_EQ(tree.at("MaybeInt"), 0);
  EXPECT_EQ(tree.at("GamePhase"), "Result");
  EXPECT_EQ(tree.at("MaybeGame").at("Deck"), nlohmann::json::array());
  EXPECT_EQ(tree.at("Raw"), e.Raw);
  // Every field is written, including the empty ones, so the count equals the number registered.
  EXPECT_EQ(tree.size(), 24u);
  EXPECT_EQ(rec::Dump(Status{"a", 2, true}), R"({"UserId":"a","HealthBet":2,"IsStay":true})");

  // The text writer and the tree writer agree.
  const std::string text = rec::Dump(e);
  // Compared as trees, because the order of keys in the text does not matter here.
  EXPECT_EQ(nlohmann::json::parse(text), tree);
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    // Reading the dump back through either route must restore every field, which also tests the
    // readers on all supported kinds at once.
    EXPECT_EQ(ReadVia<Everything>(via, text), e);
  }
  // A record left at its defaults has to survive the trip too; its two dumps are compared as text.
  EXPECT_EQ(rec::Dump(Everything{}), rec::Dump(rec::Parse<Everything>(rec::Dump(Everything{}))));
}

TEST(Record, DumpEscapesStringsAndNeverThrows) {
  struct Case {
    std::string text;
    std::string_view json;
  };
  // Control characters below 0x20 are escaped, by short form where JSON has one, while 0x7f goes
  // out as it is. The explicit length 8 covers all the control bytes. The last literal is split
  // after \xFF because a hex escape would otherwise take the following b as another digit.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {std::string("\b\f\n\r\t\x01\x1f\x7f", 8), "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {"a\xFF"
       "b\xC3",
       "\"a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\""},  // invalid UTF-8 becomes U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(rec::Dump(c.text), c.json);
  // JSON has no form for NaN or infinity, so both become null. A whole double keeps ".0", which
  // marks it as a real number.
  EXPECT_EQ(rec::Dump(std::vector<double>{1.0, 0.5, -2e-7, 1e300, std::nan(""), INFINITY}),
            "[1.0,0.5,-2e-07,1e+300,null,null]");
  // Exact equality is meant: the written digits must identify the same double, down to 5e-324, the
  // smallest one above zero.
  for (double d : {0.1, 1.0 / 3.0, 123456789.125, 5e-324}) EXPECT_EQ(rec::Parse<double>(rec::Dump(d)), d);
}

TEST(Record, ReadingIntoAValueReplacesWhatItHeld) {
  Game g{5, {Status{"old", 1, true}}, std::vector<int32_t>{9}};
  // Reading does not merge. Goal and Deck are missing from the text, so 5 and {9} give way to the
  // defaults, and so does the old status with its bet of 1.
  rec::Read(nlohmann::json::parse(R"({"Statuses":[{"UserId":"new"}]})"), g);
  EXPECT_EQ(g, (Game{0, {Status{"new", 0, false}}, std::nullopt}));
  // The same holds for the text reader, which here has to clear the list filled by the previous
  // step.
  rec::Parse(R"({"Goal":3})", g);
  EXPECT_EQ(g, (Game{3, {}, std::nullopt}));
}

TEST(Record, StringsAreDecodedAndInvalidTextIsAReadError) {
  for (Via via : kBoth) {
    SCOPED_TRACE(Name(via));
    EXPECT_EQ(ReadVia<std::string>(via, R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00z")"),
              "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80z");
    EXPECT_EQ(ReadVia<Status>(via, R"({"User\u0049d":"x"})").UserId, "x");  // escaped key
    EXPECT_EQ(ReadVia<std::string>(via, "\"\xE3\x81\x82\""), "\xE3\x81\x82");
  }
  // Besides broken structure, the rows cover numbers JSON forbids (01, 1., 1e), a lone surrogate,
  // a cut-off and an overlong UTF-8 sequence, a raw line break in a string and text after the end.
  // The last row breaks inside an unknown field, so skipped values must be checked as well.
  const std::string_view invalid[] = {
      "",
      "{",
      R"({"Goal":})",
      R"({"Goal":1,})",
      R"({"Goal" 1})",
      R"({Goal:1})",
      R"({"Deck":[1 2]})",
      R"({"Deck":[1,]})",
      R"({"Goal":01})",
      R"({"Goal":-})",
      R"({"Goal":1.})",
      R"({"Goal":1e})",
      R"({"Goal":tru})",
      R"({"Statuses":[{"UserId":"a\x"}]})",
      R"({"Statuses":[{"UserId":"\ud83d"}]})",
      R"({"Statuses":[{"UserId":"\u12"}]})",
      "{\"Statuses\":[{\"UserId\":\"\xC3\"}]}",
      "{\"Statuses\":[{\"UserId\":\"\xC0\xAF\"}]}",
      "{\"Statuses\":[{\"UserId\":\"a\nb\"}]}",
      R"({"Statuses":[{"UserId":"open}]})",
      R"({"Goal":1} {})",
      R"({"Goal":1} x)",
      R"({"unknown":[1,2,}, "Goal":1})",
  };
  for (std::string_view text : invalid) {
    SCOPED_TRACE(std::string(text));
    try {
      rec::Parse<Game>(text);
      ADD_FAILURE() << "accepted";
    } catch (const rec::ReadError& e) {
      // The problem has to speak of invalid JSON, which separates bad syntax from a well-formed
      // value of the wrong type.
      EXPECT_NE(e.Problem.find("invalid JSON"), std::string::npos) << e.what();
    }
    EXPECT_THROW(rec::ParseJson(text), rec::ReadError);
  }
}

TEST(Record, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  // The 100000 brackets sit under an unknown key, so the depth limit must hold for skipped values
  // too.
  const std::string deep = "{\"unknown\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_THROW(rec::Parse<Game>(deep), rec::ReadError);
  // Recursive records read as deep as their data within the limit.
  std::string chain = "null";
  // Built from the inside out: each round wraps the chain so far, which leaves n99 outermost and
  // n0 next to the null.
  for (int i = 0; i < 100; ++i) chain = "{\"Label\":\"n" + std::to_string(i) + "\",\"Next\":" + chain + "}";
  const auto node = rec::Parse<Node>(chain);
  // Starts at 1 for the root, which is held by value; the loop counts the 99 linked nodes behind
  // it.
  int length = 1;
  for (const Node* n = node.Next.get(); n; n = n->Next.get()) ++length;
  EXPECT_EQ(length, 100);
}

TEST(Record, ARecordMayDeclareMoreThanTwentyFourFields) {
  // The keys name the first, a middle and the last field. The sum is 1 + 13 + 26 = 40, so a value
  // stored in the wrong field or a lost one would show.
  const auto w = rec::Parse<Wide>(R"({"a":1,"m":13,"z":26})");
  EXPECT_EQ(w.A + w.M + w.Z, 40);
  // The fields left at zero are written as well, which makes 26 entries.
  EXPECT_EQ(rec::Write(w).size(), 26u);
}

}  // namespace
