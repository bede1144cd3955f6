// The HTTP request parser and the request router: bytes as a client sends them on one connection
// (several requests in a row), parsed with the server's limits, then handled as the server handles
// them. Every answer must be JSON, and nothing may crash.
#include "server/fuzz/fuzz_world.hpp"

#include <boost/beast/http.hpp>

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace http = boost::beast::http;
  static fuzz::World& world = *new fuzz::World();
  const std::string input = fuzz::WithTokens(std::string(reinterpret_cast<const char*>(data), size), world);
  std::string_view rest = input;
  for (int n = 0; n < 8 && !rest.empty(); ++n) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(8 << 10);
    parser.body_limit(world.Options.MaxBodyBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < rest.size() && !parser.is_done()) {
      const std::size_t took = parser.put(boost::asio::buffer(rest.data() + used, rest.size() - used), ec);
      used += took;
      if (ec || took == 0) break;
    }
    if (!parser.is_done()) break;  // incomplete or malformed: the server answers 400 or waits, and closes
    if (srv::FramingProblem(parser.get())) break;
    const srv::Request req = parser.release();
    const srv::Outcome out = srv::HandleRequest(*world.Ctx, req, "192.0.2." + std::to_string(n));
    if (out.Reply) {
      const unsigned status = out.Reply->result_int();
      if (status < 100 || status > 599) std::abort();
      if (!nlohmann::json::accept(out.Reply->body())) std::abort();
    }
    rest.remove_prefix(used);
    if (!req.keep_alive()) break;
  }
  return 0;
}
