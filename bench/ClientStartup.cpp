// Start-up benchmark for the lingqi client: the time from exec to the first frame and the peak
// resident memory (wait4's maximum resident set), headless and with a window, against a
// lingqi-server and a lingqi-world it starts on free loopback ports over a temporary database.
// Headless, each run registers a new player, creates the character, visits the main pages and
// quits; with a window (needs $DISPLAY), each run opens the window on the login page, leaves it
// drawing for a few seconds and closes it with SIGTERM. Not a test: run it by hand.
//
//   lingqi-bench-client [--runs N] [--window-seconds S] [--mode headless|window|both]
//                       [--client PATH] [--server PATH] [--world PATH]
//
// The last lines are machine-readable, one per mode:
//   result MODE runs=N first_frame_ms=MEDIAN min=… max=… peak_rss_mb=MEDIAN min=… max=…

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Median.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  int runs = 5;
  double windowSeconds = 3;
  bool headless = true;
  bool window = true;
  std::string client = LINGQI_EXE;
  std::string server = LINGQI_SERVER_EXE;
  std::string world = LINGQI_WORLD_EXE;
};

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A child program with its standard error (or output) in a pipe, read line by line.
class Child {
 public:
  // readStdout puts standard output in the pipe and standard error in the file, else the
  // other way round; without display the child does not see one (no D-Bus autolaunch either).
  Child(const std::vector<std::string>& words, const std::string& file, bool readStdout,
        bool display) {
    int lines[2];
    int started[2];
    if (pipe2(lines, O_CLOEXEC) != 0 || pipe2(started, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(lines[1], readStdout ? STDOUT_FILENO : STDERR_FILENO);
      const int other = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      dup2(other, readStdout ? STDERR_FILENO : STDOUT_FILENO);
      std::vector<char*> argv;
      for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
      }
      argv.push_back(nullptr);
      if (!display) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
      }
      // The moment of exec, as close to it as the child can take it.
      const long long at = monotonicNs();
      if (write(started[1], &at, sizeof at) != sizeof at) {
        _exit(126);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(lines[1]);
    close(started[1]);
    fd_ = lines[0];
    if (read(started[0], &execNs_, sizeof execNs_) != sizeof execNs_) {
      execNs_ = 0;
    }
    close(started[0]);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    signal(SIGKILL);
    finish();
    if (fd_ >= 0) {
      close(fd_);
    }
  }

  bool started() const { return pid_ > 0 && execNs_ > 0; }
  long long execNs() const { return execNs_; }

  // The next line, or nothing at the end of the output or at the deadline.
  std::optional<std::string> line(Clock::time_point deadline) {
    for (;;) {
      const auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        std::string text = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return text;
      }
      if (fd_ < 0) {
        return std::nullopt;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        return std::nullopt;
      }
      pollfd waiting{fd_, POLLIN, 0};
      if (poll(&waiting, 1, static_cast<int>(left)) <= 0) {
        continue;
      }
      char chunk[4096];
      const ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got <= 0) {
        close(fd_);
        fd_ = -1;
        continue;
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Everything it writes until the deadline, kept for a report of what went wrong.
  void drain(Clock::time_point deadline, std::string& log) {
    while (auto text = line(deadline)) {
      log += *text + "\n";
    }
  }

  void signal(int number) const {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, number);
    }
  }

  // Waits for the exit: its status and its resource use.
  int finish() {
    int status = -1;
    if (pid_ <= 0 || reaped_) {
      return status;
    }
    wait4(pid_, &status, 0, &usage_);
    reaped_ = true;
    return status;
  }
  // Counts the forked copy of this program before the exec too; this program stays far
  // smaller than the client, so the figure is the client's.
  long maxResidentKiB() const { return usage_.ru_maxrss; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  long long execNs_ = 0;
  std::string buffer_;
  rusage usage_{};
  bool reaped_ = false;
};

constexpr std::string_view kFirstFrame = "first frame drawn at monotonic ";

// The nanoseconds a first-frame line names, when the line is one.
std::optional<long long> firstFrameNs(const std::string& text) {
  const auto at = text.find(kFirstFrame);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const char* begin = text.data() + at + kFirstFrame.size();
  long long value = 0;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end != begin ? std::optional(value) : std::nullopt;
}

struct Run {
  double firstFrameMs = 0;
  double peakMb = 0;
};

// One run of the client: the figures, or nothing with the client's log on standard error.
std::optional<Run> measure(const std::vector<std::string>& words, const fs::path& folder,
                           std::optional<double> windowSeconds) {
  Child child(words, (folder / "stdout.log").string(), false, windowSeconds.has_value());
  if (!child.started()) {
    std::fprintf(stderr, "cannot start %s\n", words[0].c_str());
    return std::nullopt;
  }
  std::string log;
  std::optional<long long> drawnNs;
  const auto startDeadline = Clock::now() + std::chrono::seconds(30);
  while (!drawnNs) {
    const auto text = child.line(startDeadline);
    if (!text) {
      break;
    }
    log += *text + "\n";
    drawnNs = firstFrameNs(*text);
  }
  if (windowSeconds) {
    child.drain(Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(*windowSeconds)),
                log);
    child.signal(SIGTERM);
  }
  // A headless run ends with its script; a window closes once SIGTERM is handled.
  child.drain(Clock::now() + std::chrono::seconds(windowSeconds ? 15 : 180), log);
  child.signal(SIGKILL);
  const int status = child.finish();
  if (!drawnNs || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the client run failed (%s, status %d):\n%s", words[0].c_str(), status,
                 log.c_str());
    return std::nullopt;
  }
  return Run{static_cast<double>(*drawnNs - child.execNs()) / 1e6,
             static_cast<double>(child.maxResidentKiB()) * 1024 / 1e6};
}

// A server program on port 0: the first line of its output names where it listens.
struct Server {
  Server(const std::vector<std::string>& words, const fs::path& log)
      : child(words, log.string(), true, false) {
    banner = child.line(Clock::now() + std::chrono::seconds(30)).value_or("");
  }
  ~Server() {
    child.signal(SIGTERM);
    child.finish();
  }
  // The text after the last colon of the banner: the port.
  std::string port() const {
    const auto colon = banner.rfind(':');
    return colon == std::string::npos ? "" : banner.substr(colon + 1);
  }
  Child child;
  std::string banner;
};

// A new player each run: registers, logs in, creates the character, visits the inner view, the
// battle, the inventory, the rankings and the spirit realm, then quits.
std::string sessionScript(int run) {
  const std::string name = "bench" + std::to_string(run + 1);
  const std::string password = "qingfeng7";
  const std::string nickName = "试剑" + std::to_string(run + 1);
  return "wait 0.1\n"
         "type Canvas/登入/register/name " +
         name + "\ntype Canvas/登入/register/password " + password +
         "\ntap Canvas/登入/register/注册\n"
         "until Canvas/通用信息组件/topDownSuccess 注册成功 20\n"
         "type Canvas/登入/login/name " +
         name + "\ntype Canvas/登入/login/password " + password +
         "\ntap Canvas/登入/login/登入\n"
         "until Canvas/ad/万界本源 万界本源 20\n"
         "type Canvas/角色/nickName " +
         nickName +
         "\ntap Canvas/角色/确定\n"
         "until Canvas/主页/rolelv 炼气 20\n"
         "tap Canvas/主页/底栏/内视\n"
         "until Canvas/通用信息组件/topDownSuccess 内视五脏六腑 20\n"
         "tap Canvas/内视/下/返回\n"
         "active Canvas/主页\n"
         "tap Canvas/主页/底栏/历练\n"
         "until Canvas/历练/playerPanel/player/血条/数值 ^[0-9]+/[0-9]+$ 20\n"
         "tap Canvas/历练/返回\n"
         "active Canvas/主页\n"
         "tap Canvas/主页/底栏/背包\n"
         "active Canvas/背包\n"
         "tap Canvas/背包/返回\n"
         "active Canvas/主页\n"
         "tap Canvas/主页/底栏/排行\n"
         "until Canvas/排行/列表/content/#0/道号 . 20\n"
         "tap Canvas/排行/返回\n"
         "active Canvas/主页\n"
         "tap Canvas/主页/底栏/灵界\n"
         "until Canvas/灵界/场/" +
         nickName + "/label ^" + nickName +
         "$ 20\n"
         "quit\n";
}

void report(const char* mode, const std::vector<Run>& runs) {
  std::vector<double> frames;
  std::vector<double> peaks;
  for (const Run& run : runs) {
    frames.push_back(run.firstFrameMs);
    peaks.push_back(run.peakMb);
  }
  std::printf(
      "result %s runs=%zu first_frame_ms=%.1f min=%.1f max=%.1f peak_rss_mb=%.1f "
      "min=%.1f max=%.1f\n",
      mode, runs.size(), median(frames), *std::min_element(frames.begin(), frames.end()),
      *std::max_element(frames.begin(), frames.end()), median(peaks),
      *std::min_element(peaks.begin(), peaks.end()), *std::max_element(peaks.begin(), peaks.end()));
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
      if (options.runs < 1) {
        return std::nullopt;
      }
    } else if (flag == "--window-seconds") {
      options.windowSeconds = std::atof(value.c_str());
    } else if (flag == "--mode") {
      options.headless = value == "headless" || value == "both";
      options.window = value == "window" || value == "both";
      if (!options.headless && !options.window) {
        return std::nullopt;
      }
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
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: lingqi-bench-client [--runs N] [--window-seconds S] "
                 "[--mode headless|window|both]\n"
                 "                           [--client PATH] [--server PATH] [--world PATH]\n");
    return 2;
  }
  std::string pattern = (fs::temp_directory_path() / "lingqi-bench-client-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;
  int code = 0;
  {
    // A new player per run, all from 127.0.0.1: more runs than one address may register.
    Server game({options->server, "--port", "0", "--database", (folder / "game.db").string(),
                 "--register-limit", "1000000"},
                folder / "server.log");
    Server world(
        {options->world, "--port", "0", "--game-server", "http://127.0.0.1:" + game.port()},
        folder / "world.log");
    if (game.port().empty() || world.port().empty()) {
      std::fprintf(stderr, "the servers did not start: \"%s\", \"%s\"\n", game.banner.c_str(),
                   world.banner.c_str());
      code = 1;
    }
    const std::string url = "http://127.0.0.1:" + game.port();
    const std::string worldAddress = "127.0.0.1:" + world.port();
    std::printf("%s; %s\n", game.banner.c_str(), world.banner.c_str());

    const bool display = getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr;
    if (code == 0 && options->window && !display) {
      std::printf("window: no display ($DISPLAY is not set); skipped\n");
    }
    for (const bool windowed : {false, true}) {
      if (code != 0 || (windowed ? !options->window || !display : !options->headless)) {
        continue;
      }
      const char* mode = windowed ? "window" : "headless";
      std::vector<Run> runs;
      for (int run = 0; run < options->runs && code == 0; ++run) {
        const fs::path data = folder / (std::string(mode) + std::to_string(run));
        fs::create_directories(data);
        std::vector<std::string> words = {options->client, "--data",   data.string(),
                                          "--server",      url,        "--world",
                                          worldAddress,    "--verbose"};
        if (!windowed) {
          const fs::path script = data / "session.script";
          std::ofstream(script) << sessionScript(run);
          words.insert(words.end(), {"--headless", "--script", script.string()});
        }
        const auto measured =
            measure(words, data, windowed ? std::optional(options->windowSeconds) : std::nullopt);
        if (!measured) {
          code = 1;
          break;
        }
        std::printf("%s run %d: first frame %.1f ms, peak resident %.1f MB\n", mode, run + 1,
                    measured->firstFrameMs, measured->peakMb);
        runs.push_back(*measured);
      }
      if (code == 0) {
        report(mode, runs);
      }
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return code;
}
