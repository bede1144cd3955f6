// The client's snapshot reader: a match node's JSON text read straight from the text and from a parsed
// tree. Both ways must agree: the same record, or both refuse.
#include "match/entities/match_entities.hpp"

#include <cctype>
#include <cstdint>
#include <set>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Parses `text`, and tells whether some object holds one key twice or two keys that differ only in
// letter case. The text reader takes such keys in document order, the tree keeps one of them, so the
// two ways may differ there; the server never writes such a snapshot.
nlohmann::json ParseNotingTwins(std::string_view text, bool& twins) {
  std::vector<std::set<std::string>> open;
  nlohmann::json::parser_callback_t note = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    if (event == E::object_start) open.emplace_back();
    if (event == E::object_end && !open.empty()) open.pop_back();
    if (event == E::key && !open.empty()) {
      std::string key = parsed.get<std::string>();
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!open.back().insert(std::move(key)).second) twins = true;
    }
    return true;
  };
  return nlohmann::json::parse(text, note, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace e = Orvane::Scripts::Match::Entities;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::shared_ptr<e::MatchEntity> fromText, fromTree;
  bool textFailed = false, treeFailed = false;
  try {
    fromText = e::ReadMatch(text);
  } catch (const std::exception&) {
    textFailed = true;
  }
  // The tree parser ends its input at a NUL byte, the text reader does not: compare only texts without one.
  if (text.find('\0') != std::string_view::npos) return 0;
  bool twins = false;
  const nlohmann::json tree = ParseNotingTwins(text, twins);
  if (tree.is_discarded() || twins) return 0;
  try {
    fromTree = e::ReadMatch(tree);
  } catch (const std::exception&) {
    treeFailed = true;
  }
  if (textFailed != treeFailed) std::abort();
  if (!textFailed && (static_cast<bool>(fromText) != static_cast<bool>(fromTree) || (fromText && !(*fromText == *fromTree))))
    std::abort();
  return 0;
}
