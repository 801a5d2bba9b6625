// What a window left alone costs: the client's processor time (user + system, from
// /proc/PID/stat) over a stretch of seconds in its window, on the main page with nothing
// happening (but its tick's bar filling), on the battle page with a fight running and on the
// bag page, where nothing moves at all, each beside the same window drawing
// every frame (LINGQI_WINDOW_REDRAW=every-frame, as the window did before it skipped unchanged
// frames). Starts lingqi-server and lingqi-world on free loopback ports over a temporary
// database; each run is a new player whose window plays a script (register, log in, create the
// character, go to the page) and is then left alone. The two ways alternate, the first of
// each pair changing from run to run. Needs $DISPLAY (scripts/bench starts Xvfb). Not a test:
// run it by hand.
//
//   lingqi-bench-window [--runs N] [--seconds S] [--client PATH] [--server PATH] [--world PATH]
//
// The last lines are machine-readable, one per page:
//   result PAGE runs=N changed_only_pct=MEDIAN every_frame_pct=MEDIAN ratio=MEDIAN

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "LocalGame.h"
#include "Median.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 3;
  double seconds = 30;
  std::string client = LINGQI_EXE;
  std::string server = LINGQI_SERVER_EXE;
  std::string world = LINGQI_WORLD_EXE;
};

// A page the window is left on: how the script gets there, and the object it dumps once there.
struct Page {
  const char* name;
  std::string (*steps)();
  const char* arrived;
};

const Page kPages[] = {
    {"main", [] { return std::string(); }, "Canvas/主页/rolelv"},
    {"battle",
     [] {
       return std::string(
           "tap Canvas/主页/底栏/历练\n"
           "until Canvas/历练/playerPanel/player/血条/数值 ^[0-9]+/[0-9]+$ 20\n");
     },
     "Canvas/历练/playerPanel/player/血条/数值"},
    {"bag", [] { return std::string("tap Canvas/主页/底栏/背包\nactive Canvas/背包\n"); },
     "Canvas/背包"},
};

// A new player logs in, creates the character and goes to the page; the dump tells the
// benchmark the script is over.
std::string script(int player, const Page& page) {
  const std::string name = "window" + std::to_string(player);
  const std::string password = "qingfeng7";
  return "wait 0.1\n"
         "type Canvas/登入/register/name " +
         name + "\ntype Canvas/登入/register/password " + password +
         "\ntap Canvas/登入/register/注册\n"
         "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
         "type Canvas/登入/login/name " +
         name + "\ntype Canvas/登入/login/password " + password +
         "\ntap Canvas/登入/login/登入\n"
         "until Canvas/ad/万界本源 万界本源 20\n"
         "type Canvas/角色/nickName 观窗" +
         std::to_string(player) +
         "\ntap Canvas/角色/确定\n"
         "until Canvas/主页/rolelv 炼气 20\n" +
         page.steps() + "dump " + page.arrived + "\n";
}

// The processor time a process has used, user and system, in seconds.
std::optional<double> cpuSeconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces; the fields after it are plain numbers.
  const auto close = text.rfind(')');
  if (close == std::string::npos) {
    return std::nullopt;
  }
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // After the name: state is field 3, utime 14 and stime 15.
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  unsigned long long user = 0;
  unsigned long long system = 0;
  if (!(fields >> user >> system)) {
    return std::nullopt;
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool fileHolds(const fs::path& file, std::string_view text) {
  std::ifstream in(file);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.find(text) != std::string::npos;
}

// One window run: the share of a core (in %) the client used while left alone, or nothing with
// its output on standard error.
std::optional<double> measure(const Options& options, const std::vector<std::string>& words,
                              const fs::path& folder, const Page& page, bool everyFrame) {
  const fs::path output = folder / "client.log";
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (everyFrame) {
      setenv("LINGQI_WINDOW_REDRAW", "every-frame", 1);
    }
    std::vector<char*> argv;
    for (const std::string& word : words) {
      argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::optional<double> share;
  const auto deadline = Clock::now() + std::chrono::seconds(90);
  int status = 0;
  bool ended = false;
  while (!fileHolds(output, page.arrived) && Clock::now() < deadline && !ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended && fileHolds(output, page.arrived)) {
    // The window first takes the events that waited while the script played.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto before = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    const auto after = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (before && after) {
      share = (*after - *before) / wall * 100;
    }
  }
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  if (!share) {
    std::ifstream in(output);
    std::fprintf(stderr, "the window run failed (status %d):\n%s\n", status,
                 std::string((std::istreambuf_iterator<char>(in)), {}).c_str());
  }
  return share;
}

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) {
      return std::nullopt;
    }
    const std::string value = argv[i + 1];
    if (flag == "--runs") {
      options.runs = std::atoi(value.c_str());
    } else if (flag == "--seconds") {
      options.seconds = std::atof(value.c_str());
    } else if (flag == "--client") {
      options.client = value;
    } else if (flag == "--server") {
      options.server = value;
    } else if (flag == "--world") {
      options.world = value;
    } else {
      return std::nullopt;
    }
  }
  if (options.runs < 1 || !(options.seconds > 0)) {
    return std::nullopt;
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: lingqi-bench-window [--runs N] [--seconds S] [--client PATH] "
                 "[--server PATH] [--world PATH]\n");
    return 2;
  }
  if (getenv("DISPLAY") == nullptr && getenv("WAYLAND_DISPLAY") == nullptr) {
    std::fprintf(stderr, "lingqi-bench-window: no display ($DISPLAY is not set)\n");
    return 2;
  }
  int code = 0;
  {
    std::string error;
    LocalGame servers;
    // A new player per run, all from 127.0.0.1: more than one address may register.
    if (!servers.start("lingqi-bench-window", options->server, options->world,
                       {"--register-limit", "1000000"}, error)) {
      std::fprintf(stderr, "the servers did not start: %s\n", error.c_str());
      code = 1;
    }
    const fs::path& folder = servers.folder();
    int player = 0;
    for (const Page& page : kPages) {
      std::vector<double> changedOnly;
      std::vector<double> everyFrame;
      std::vector<double> ratios;
      for (int run = 0; run < options->runs && code == 0; ++run) {
        double share[2] = {0, 0};
        for (int turn = 0; turn < 2 && code == 0; ++turn) {
          const bool every = (turn + run) % 2 == 1;
          const fs::path data = folder / ("player" + std::to_string(++player));
          fs::create_directories(data);
          std::ofstream(data / "window.script") << script(player, page);
          const std::vector<std::string> words = {
              options->client, "--window",
              "--script",      (data / "window.script").string(),
              "--data",        data.string(),
              "--server",      "http://127.0.0.1:" + std::to_string(servers.serverPort()),
              "--world",       "127.0.0.1:" + std::to_string(servers.worldPort())};
          const auto measured = measure(*options, words, data, page, every);
          if (!measured) {
            code = 1;
            break;
          }
          share[every ? 1 : 0] = *measured;
          std::printf("%s run %d, %s: %.2f %% of a core\n", page.name, run + 1,
                      every ? "every frame" : "changed frames only", *measured);
        }
        if (code == 0) {
          changedOnly.push_back(share[0]);
          everyFrame.push_back(share[1]);
          ratios.push_back(share[1] > 0 ? share[0] / share[1] : 0);
        }
      }
      if (code == 0) {
        std::printf("result %s runs=%zu changed_only_pct=%.2f every_frame_pct=%.2f ratio=%.3f\n",
                    page.name, changedOnly.size(), median(changedOnly), median(everyFrame),
                    median(ratios));
      }
    }
  }
  return code;
}
