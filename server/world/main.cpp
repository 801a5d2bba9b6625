// lingqi-world: the world server, relaying presence, movements and departures between the
// game's clients.

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "world/WorldServer.h"

namespace {

const char* kHelp =
    "Usage: lingqi-world [options]\n"
    "\n"
    "  --address ADDRESS   listening address (LINGQI_WORLD_ADDRESS; default 127.0.0.1)\n"
    "  --port PORT         listening port, 0 for any free one (LINGQI_WORLD_PORT; default 8010)\n"
    "  --threads N         worker threads (LINGQI_WORLD_THREADS; default 1)\n"
    "  --queue BYTES       bytes waiting for one connection before it is closed as too slow\n"
    "                      (LINGQI_WORLD_QUEUE; default 1048576)\n"
    "  --help              this text\n"
    "\n"
    "Flags win over environment variables. Entering, leaving and refused frames are logged to\n"
    "stderr. SIGINT or SIGTERM stops the server.\n";

std::optional<long> number(const std::string& text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// Applies one option; false with a message when its value is bad.
bool apply(WorldSettings& settings, const std::string& name, const std::string& value,
           std::string& error) {
  if (name == "address") {
    settings.address = value;
    return true;
  }
  const std::pair<long, long> range = name == "port"      ? std::pair{0L, 65535L}
                                      : name == "threads" ? std::pair{1L, 256L}
                                      : name == "queue"   ? std::pair{1024L, 1L << 30}
                                                          : std::pair{0L, -1L};
  if (range.second < range.first) {
    error = "unknown option --" + name;
    return false;
  }
  const auto parsed = number(value, range.first, range.second);
  if (!parsed) {
    error = "bad " + name + ": " + value;
    return false;
  }
  if (name == "port") {
    settings.port = static_cast<unsigned short>(*parsed);
  } else if (name == "threads") {
    settings.threads = static_cast<int>(*parsed);
  } else {
    settings.sendQueueLimit = static_cast<std::size_t>(*parsed);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  spdlog::set_default_logger(spdlog::stderr_color_mt("lingqi-world"));
  WorldSettings settings;
  std::string error;
  const std::pair<const char*, const char*> environment[] = {{"LINGQI_WORLD_ADDRESS", "address"},
                                                             {"LINGQI_WORLD_PORT", "port"},
                                                             {"LINGQI_WORLD_THREADS", "threads"},
                                                             {"LINGQI_WORLD_QUEUE", "queue"}};
  for (const auto& [variable, name] : environment) {
    if (const char* value = std::getenv(variable); value && !apply(settings, name, value, error)) {
      std::cerr << "lingqi-world: " << variable << ": " << error << "\n";
      return 2;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return 0;
    }
    if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
      std::cerr << "lingqi-world: bad argument " << arg << " (see --help)\n";
      return 2;
    }
    if (!apply(settings, arg.substr(2), argv[++i], error)) {
      std::cerr << "lingqi-world: " << error << " (see --help)\n";
      return 2;
    }
  }

  // Signals are taken by sigwait below, not by a handler, so block them before any thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  WorldServer server(settings);
  if (!server.start(error)) {
    std::cerr << "lingqi-world: " << error << "\n";
    return 1;
  }
  std::cout << "lingqi-world listening on " << settings.address << ":" << server.port()
            << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  std::cout << "lingqi-world stopped" << std::endl;
  return 0;
}
