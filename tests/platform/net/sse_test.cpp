// The event-stream parser: events cut the same whatever the pieces the bytes come in.
#include "platform/net/detail/sse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::detail::SseEvent;
using net::detail::SseParser;

// Feeds event-stream text to a parser in slices of a chosen size and collects the finished events
// in order. The table test runs each text through this helper with several slice sizes and expects
// identical events, because the parser has to carry half-read lines from one Feed call to the
// next. The last test calls Feed directly to show that an event over the size limit is lost
// without harming the one behind it.
std::vector<SseEvent> FeedInPieces(const std::string& text, std::size_t piece) {
  SseParser p;
  std::vector<SseEvent> out;
  for (std::size_t i = 0; i < text.size(); i += piece) {
    // substr clamps at the end of the text, so the last slice may be shorter than piece.
    for (auto& e : p.Feed(std::string_view(text).substr(i, piece))) out.push_back(std::move(e));
  }
  return out;
}

TEST(SseParser, CutsEventsTheSameForEveryPieceSizeAndLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> events;
  };
  // With one-byte slices the two halves of "\r\n" arrive in separate calls and must still count as
  // one line end; otherwise the line feed would pass for a blank line and cut the event early.
  const std::vector<Case> cases = {
      {"lf", "event: put\ndata: {\"path\":\"/\",\"data\":1}\n\nevent: keep-alive\ndata: null\n\n",
       {{"put", R"({"path":"/","data":1})"}, {"keep-alive", "null"}}},
      {"crlf", "event: put\r\ndata: 2\r\n\r\n", {{"put", "2"}}},
      {"cr", "event: put\rdata: 3\r\r", {{"put", "3"}}},
      {"no space after colon", "event:cancel\ndata:\"x\"\n\n", {{"cancel", "\"x\""}}},
      {"comments and unknown fields", ": hello\nid: 4\nevent: put\nretry: 9\ndata: 4\n\n", {{"put", "4"}}},
      {"several data lines", "data: a\ndata: b\n\n", {{"message", "a\nb"}}},
      {"no data is no event", "event: put\n\nevent: put\ndata: 5\n\n", {{"put", "5"}}},
      {"unfinished event waits", "event: put\ndata: 6\n", {}},
  };
  for (const Case& c : cases) {
    // 1 splits every line end, 3 cuts at uneven places, and 1000 is longer than any text here, so
    // it arrives whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
      const auto got = FeedInPieces(c.text, piece);
      // Fatal on a mismatch, because the loop below indexes both lists by the same number.
      ASSERT_EQ(got.size(), c.events.size()) << c.name << " piece " << piece;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Name, c.events[i].first) << c.name;
        EXPECT_EQ(got[i].Data, c.events[i].second) << c.name;
      }
    }
  }
}

TEST(SseParser, DropsAnOversizedEventAndGoesOnWithTheNext) {
  SseParser p;
  std::string big = "event: put\ndata: ";
  // The data line passes the limit before any blank line comes, so the parser has to skip to the
  // end of this event and start afresh there.
  big.append(SseParser::kMaxEventBytes + 10, 'x');
  big += "\n\nevent: put\ndata: 7\n\n";
  const auto got = p.Feed(big);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Data, "7");
}

}  // namespace
