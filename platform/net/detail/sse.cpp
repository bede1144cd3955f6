// The event-stream line parser: CR, LF and CRLF line ends, comments, field names with an optional
// space after the colon, and events dispatched at blank lines.
#include "platform/net/detail/sse.hpp"

namespace net::detail {

std::vector<SseEvent> SseParser::Feed(std::string_view bytes) {
  std::vector<SseEvent> out;
  for (char c : bytes) {
    if (_skipLf) {
      _skipLf = false;
      if (c == '\n') continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r') _skipLf = true;
      Line(_line, out);
      _line.clear();
      continue;
    }
    if (_line.size() + _data.size() + _name.size() >= kMaxEventBytes) {
      _oversized = true;
      _line.clear();
      _data.clear();
      continue;
    }
    _line.push_back(c);
  }
  return out;
}

void SseParser::Line(std::string_view line, std::vector<SseEvent>& out) {
  if (line.empty()) {
    if (_hasData && !_oversized) out.push_back(SseEvent{_name.empty() ? "message" : _name, _data});
    _name.clear();
    _data.clear();
    _hasData = false;
    _oversized = false;
    return;
  }
  if (_oversized || line.front() == ':') return;  // a comment, or the rest of a dropped event
  std::string_view field = line;
  std::string_view value;
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    field = line.substr(0, colon);
    value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  }
  if (field == "event") {
    _name = std::string(value);
  } else if (field == "data") {
    if (_hasData) _data.push_back('\n');
    _data.append(value);
    _hasData = true;
  }
  // "id" and "retry" are not used by the server; unknown fields are ignored.
}

}  // namespace net::detail
