// Paths, the stored form of lists and the replace-with-pruning of the realtime tree.
#include "server/core/json_tree.hpp"

#include <gtest/gtest.h>

namespace srv {
namespace {

using nlohmann::json;

TEST(JsonTreePaths, ParseKeepsKeysAndIgnoresExtraSlashes) {
  EXPECT_EQ(ParsePath(""), Path{});
  EXPECT_EQ(ParsePath("/"), Path{});
  EXPECT_EQ(ParsePath("/a//b/"), (Path{"a", "b"}));
  EXPECT_EQ(ParseUrlPath("/a%20b/c"), (Path{"a b", "c"}));
}

TEST(JsonTreePaths, BadPathsAreRefusedWithAReason) {
  // One byte over the limit of 768 that the expected message names, so the check is tested right
  // at its edge.
  const std::string longKey(769, 'k');
  std::string deep;
  // 33 keys, one more than the 32 levels a path may have.
  for (int i = 0; i < 33; ++i) deep += "/k";
  // The URL is split at its slashes before the escapes are decoded: %2e%2e is refused just like a
  // plain "..", and the slash from %2F is refused as part of a key instead of starting a new one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/a/../b", "\"..\""},        {"/a/%2e%2e/b", "\"..\""},   {"/a.b", ". $ # [ ]"},
      {"/a$", ". $ # [ ]"},         {"/a%2Fb", ". $ # [ ]"},     {"/a%01", "control"},
      {"/a%7f", "control"},         {"/a%zz", "percent"},        {"/a%4", "percent"},
      {"/" + longKey, "768 bytes"}, {deep, "deeper than 32"},    {"/%ff%fe", "UTF-8"}};
  for (const auto& [path, reason] : cases) {
    try {
      ParseUrlPath(path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const TreeError& e) {
      EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << path << ": " << e.what();
    }
  }
}

TEST(JsonTreeValues, ListsAreStoredAsIndexedObjectsAndHandedOutAsArrays) {
  const json value = {{"list", {10, 20, {{"x", {1, 2}}}}}, {"empty", json::object()}, {"gone", nullptr}};
  const json stored = ToStored(value, 0);
  EXPECT_EQ(stored, json::parse(R"({"list": {"0": 10, "1": 20, "2": {"x": {"0": 1, "1": 2}}}})"));
  // Converting a value that is handed over gives the same.
  EXPECT_EQ(ToStored(json(value), 0), stored);
  // Pruning works from the inside out. The array loses its only element and becomes empty, "empty"
  // then goes like "only", and the object left without keys is itself stored as null.
  EXPECT_TRUE(ToStored(json{{"only", nullptr}, {"empty", json::array({nullptr})}}, 0).is_null());
  EXPECT_EQ(ToClient(stored), json::parse(R"({"list": [10, 20, {"x": [1, 2]}]})"));
  // Only keys that are exactly 0..n-1 make an array.
  EXPECT_TRUE(ToClient(json::parse(R"({"0": 1, "2": 3})")).is_object());
  // "01" has the number 1 but is not how index 1 is written, so the object stays an object.
  EXPECT_TRUE(ToClient(json::parse(R"({"0": 1, "01": 3})")).is_object());
  // As text "10" sorts before "2", so finding "k" at position 10 shows that elements are placed by
  // number and not in key order.
  EXPECT_EQ(ToClient(json::parse(R"({"1": "b", "0": "a", "10": "k", "2": "c", "3": 1, "4": 1, "5": 1, "6": 1, "7": 1, "8": 1, "9": 1})"))[10], "k");
}

TEST(JsonTreeValues, BadValuesAreRefused) {
  json deep = 1;
  // 32 objects around a scalar. The second argument of ToStored is the depth at which the value
  // will sit: 1 + 32 goes past the limit of 32, while 0 + 32 just fits.
  for (int i = 0; i < 32; ++i) deep = json{{"k", deep}};
  EXPECT_THROW(ToStored(deep, 1), TreeError);
  EXPECT_NO_THROW(ToStored(deep, 0));
  EXPECT_THROW(ToStored(json(deep), 1), TreeError);
  // The array counts as a level too, since it is stored as an object with the key "0".
  EXPECT_THROW(ToStored(json::array({deep}), 0), TreeError);
  EXPECT_THROW(ToStored(json{{"a.b", 1}}, 0), TreeError);
  // The byte 0xff occurs nowhere in valid UTF-8.
  EXPECT_THROW(ToStored(json{{"a", std::string("\xff")}}, 0), TreeError);
  EXPECT_THROW(ParseJsonBody(std::string(100, '[') + std::string(100, ']'), 33), TreeError);
  EXPECT_THROW(ParseJsonBody("{\"a\": 1", 33), TreeError);
}

TEST(JsonTreeValues, ApplyCreatesParentsAndPrunesEmptyOnes) {
  json tree = json::parse(R"({"a": {"b": {"c": 1}}, "s": 5})");
  // Removing c empties b, and removing b empties a, so the whole branch goes; the root stays
  // because it still holds s.
  ApplyNode(tree, Path{"a", "b", "c"}, 0, nullptr);
  EXPECT_EQ(tree, json::parse(R"({"s": 5})"));
  ApplyNode(tree, Path{"s", "t"}, 0, 7);  // a scalar parent becomes an object
  EXPECT_EQ(tree, json::parse(R"({"s": {"t": 7}})"));
  ApplyNode(tree, Path{"x", "y"}, 0, nullptr);  // deleting what is absent changes nothing
  EXPECT_EQ(tree, json::parse(R"({"s": {"t": 7}})"));
  EXPECT_EQ(*FindNode(tree, Path{"s", "t"}), 7);
  EXPECT_EQ(FindNode(tree, Path{"s", "t", "u"}), nullptr);
}

}  // namespace
}  // namespace srv
