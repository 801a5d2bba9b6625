// The bag of one account under a flood of found items: the game server in-process on loopback
// with a fresh database; one account posts item after item as fast as one connection can (20,000
// by default), then asks for its bag again and again. Prints how many items were stored and
// refused, and the bag query's median and p99. By default the pace of found items is lifted so
// that the flood meets the bag's limit; --paced keeps the server's own pace. Not a test: run it
// by hand and read the figures.
//   ./lingqi-bench-bag [--items 20000] [--queries 200] [--paced]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/AsioBeast.h"
#include "game/GameServer.h"
#include "rules/LowestRoll.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

// One keep-alive connection that posts JSON and reads the JSON answers.
class Connection {
 public:
  explicit Connection(unsigned short port) : socket_(io_) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
  }

  json call(const std::string& method, const std::string& path, const json& body = nullptr) {
    return json::parse(exchange(method, path, body), nullptr, false);
  }

  // The answer's text, unparsed.
  std::string exchange(const std::string& method, const std::string& path, const json& body) {
    http::request<http::string_body> request(method == "GET" ? http::verb::get : http::verb::post,
                                             path, 11);
    request.set(http::field::host, "127.0.0.1");
    if (!token.empty()) {
      request.set(http::field::authorization, "Bearer " + token);
    }
    if (!body.is_null()) {
      request.set(http::field::content_type, "application/json");
      request.body() = body.dump();
    }
    request.prepare_payload();
    http::write(socket_, request);
    http::response<http::string_body> response;
    http::read(socket_, buffer_, response);
    return std::move(response.body());
  }

  std::string token;

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  beast::flat_buffer buffer_;
};

long argument(int argc, char** argv, const char* flag, long fallback) {
  for (int k = 1; k + 1 < argc; ++k) {
    if (std::strcmp(argv[k], flag) == 0) {
      return std::max(1L, std::atol(argv[k + 1]));
    }
  }
  return fallback;
}

bool flag(int argc, char** argv, const char* name) {
  return std::any_of(argv + 1, argv + argc,
                     [&](const char* a) { return std::strcmp(a, name) == 0; });
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run(unsigned short port, long items, long queries) {
  Connection player(port);
  player.call("POST", "/register",
              {{"username", "bagowner"}, {"password", "secret1"}, {"confirmPassword", "secret1"}});
  player.token = player.call("POST", "/login", {{"username", "bagowner"}, {"password", "secret1"}})
                     .value("token", "");
  player.call("POST", "/system/user/editGame", lowestRoll("背包客"));

  // The richest weapon of the first map, as a player on its deepest floor finds it.
  const json sword = {{"itemId", "30101"},
                      {"name", "新手试练第20层\n青竹剑"},
                      {"lucky", 100},
                      {"dc1", 10},
                      {"dc2", 13}};
  std::map<std::string, long> answers;
  const auto flood = Clock::now();
  for (long k = 0; k < items; ++k) {
    json answer = player.call("POST", "/system/my/insertItem", sword);
    ++answers[std::to_string(answer.value("code", 0)) + " " + answer.value("msg", "")];
  }
  const double floodMs = millisecondsSince(flood);
  std::printf("%ld inserts in %.1f s (%.0f a second):\n", items, floodMs / 1000,
              static_cast<double>(items) * 1000 / floodMs);
  for (const auto& [what, count] : answers) {
    std::printf("  %7ld  %s\n", count, what.c_str());
  }

  std::vector<double> latencies;
  std::size_t held = 0;
  for (long k = 0; k < queries; ++k) {
    const auto start = Clock::now();
    std::string bag = player.exchange("POST", "/system/my/searchItemById", json::object());
    latencies.push_back(millisecondsSince(start));
    held = json::parse(bag, nullptr, false)["data"].size();
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("bag of %zu items, %ld queries: median %.2f ms, p99 %.2f ms\n", held, queries,
              latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
}

}  // namespace

int main(int argc, char** argv) {
  const long items = argument(argc, argv, "--items", 20000);
  const long queries = argument(argc, argv, "--queries", 200);
  std::string pattern = (std::filesystem::temp_directory_path() / "lingqi-bag-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;
  int status = 0;
  {
    ServerSettings settings;
    settings.port = 0;
    settings.databasePath = (folder / "game.db").string();
    if (!flag(argc, argv, "--paced")) {
      settings.lootPace = {1e9, 1e9};
    }
    GameServer server(settings);
    std::string error;
    if (!server.start(error)) {
      std::fprintf(stderr, "the server did not start: %s\n", error.c_str());
      status = 1;
    } else {
      run(server.port(), items, queries);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return status;
}
