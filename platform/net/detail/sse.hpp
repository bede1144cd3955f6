// Internal: cuts a server-sent-events body into events ("event:" and "data:" lines ended by a
// blank line), whatever the pieces the bytes arrive in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace net::detail {

struct SseEvent {
  std::string Name;  // "message" when the event names none
  std::string Data;  // the data lines joined by "\n"
};

class SseParser {
 public:
  // Events longer than this (name and data) are dropped whole, and the parser resynchronises at
  // the next blank line.
  static constexpr std::size_t kMaxEventBytes = 16u << 20;

  // Takes the next bytes; returns the events they complete, in order.
  std::vector<SseEvent> Feed(std::string_view bytes);

 private:
  void Line(std::string_view line, std::vector<SseEvent>& out);

  std::string _line;       // the unfinished line
  bool _skipLf = false;    // the last byte was a CR: a following LF belongs to it
  std::string _name;
  std::string _data;
  bool _hasData = false;
  bool _oversized = false;
};

}  // namespace net::detail
