/*
 * Turns the command line into one run of the game, in a window or headless, and returns the exit
 * code. parseOptions fills an Options value, main rejects bad combinations and unreadable files,
 * then sets up the log, the server URL and the engine, loads the layout into the scene and starts
 * the game. A script is played through a HeadlessDriver in both modes. The order counts: component
 * types are registered before the layout loads, and the world servers from the command line are
 * written after the load but before Game::start.
 */
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Game.h"
#include "core/global.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/LayoutLoader.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/headless/ScriptInput.h"
#include "platform/headless/ScriptRunner.h"
#include "platform/sdl/FontCache.h"
#include "platform/sdl/OffscreenRenderer.h"
#include "platform/sdl/SdlWindow.h"
#include "realtime/NettyService.h"

namespace {

// The exit code for bad arguments, which includes a font or script file that cannot be read.
constexpr int kUsageError = 2;

// The exit code when the arguments were fine but the layout, the window or the picture failed. A
// script's own exit code is passed on unchanged.
constexpr int kFailed = 1;
constexpr const char* kLogFile = "lingqi.log";
// Frames run before a --screenshot picture when no script is played.
constexpr int kScreenshotFrames = 5;

// Printed on standard output for --help and on the error stream after a usage error. It is plain
// text that nothing checks against parseOptions, so a new option has to be added in both places.
constexpr std::string_view kUsage = R"(usage: lingqi [options]
       lingqi --headless [--script FILE|-] [options]
       lingqi --screenshot FILE [--script FILE|-] [options]
       lingqi --window --script FILE|- [options]

  without --headless the game opens its window
  --headless      run without a window
  --script FILE   play an automation script headless; - reads it from standard input
                  (without a script the game runs until it quits or is interrupted)
  --window        play the --script in the window, which stays open after it unless the
                  script quits (the window takes no input while the script plays)
  --screenshot FILE  run headless (the script, else a few frames), write a PNG of the
                  screen and exit; needs no display
  --font FILE     the TrueType font (default /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
  --server URL    the game server's base URL (default http://127.0.0.1:8080)
  --world HOST:PORT[,HOST:PORT...]  the world servers' numeric addresses, the first that
                  answers is taken (default 127.0.0.1:8010)
  --layout FILE   the scene to load (default ASSETS/layout/main.json)
  --assets DIR    the shipped resources (default the source tree's client/assets)
  --data DIR      the persistent data folder: save file, preferences, stored login
                  (default $XDG_DATA_HOME/lingqi, else ~/.local/share/lingqi)
  --seed N        seed of the random numbers
  --speed F       game seconds per real second while a script waits (default 1)
  --ad-seconds F  length of a rewarded video in game seconds (default 15)
  --ad-fail       every advertisement load fails
  --verbose       print the whole log on the terminal, not only its errors (the log is
                  always written to lingqi.log in the data folder)
  --help          show this text

environment:
  LINGQI_TEST_LOGIN=ABCDE  the test login page: forgets the stored login and fills both
                  fields with that five-letter value

script commands, one a line ('#' starts a comment):
  tap PATH | type PATH TEXT | wait SECONDS | until PATH REGEX TIMEOUT | expect PATH REGEX
  active PATH | inactive PATH | dump [PATH] | pause | resume SECONDS | screenshot FILE | quit
)";

// The parsed command line. A plain member starts with its default, while an empty optional means
// the flag was not given, which main must be able to tell from a given value.
struct Options {
  bool help = false;
  bool headless = false;
  bool window = false;
  bool verbose = false;
  std::optional<std::string> script;
  std::optional<std::string> screenshot;
  std::string font = engine::FontCache::kDefaultFont;
  // When empty, main leaves global::url as it is.
  std::optional<std::string> server;
  // The world servers, the first tried first; empty: the scene's.
  std::vector<std::pair<std::string, std::int32_t>> worlds;
  // Left empty instead of defaulted here, because the default path depends on the final value of
  // assets, whatever the order of the flags.
  std::optional<std::filesystem::path> layout;
  std::filesystem::path assets = LINGQI_ASSETS_DIR;
  std::filesystem::path data = engine::Files::defaultDataFolder();
  std::optional<std::uint32_t> seed;
  float speed = 1;
  engine::AdSettings ads;
};

// Reads the whole text as one number, or gives nothing. "12" gives 12; "12x" stops before the end
// and is refused, as are an empty text, a leading space or plus sign, and a value outside the
// type's range, such as 65536 for a 16-bit port.
template <class Number>
std::optional<Number> number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// The options, or nothing with error saying what is wrong.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Parsing goes on after --help, so a wrong argument later on the line still ends in a usage
    // error instead of the help text.
    if (flag == "--help") {
      options.help = true;
      continue;
    }
    if (flag == "--headless") {
      options.headless = true;
      continue;
    }
    if (flag == "--window") {
      options.window = true;
      continue;
    }
    if (flag == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (flag == "--ad-fail") {
      options.ads.loadsFail = true;
      continue;
    }
    constexpr std::string_view kValued[] = {"--script",     "--layout", "--assets",    "--data",
                                            "--seed",       "--speed",  "--font",      "--server",
                                            "--screenshot", "--world",  "--ad-seconds"};
    // Checked before the value is looked for, so an unknown flag at the end of the line is
    // reported as unknown and not as lacking a value.
    if (std::find(std::begin(kValued), std::end(kValued), flag) == std::end(kValued)) {
      error = "unknown argument " + std::string(flag);
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      error = std::string(flag) + " needs a value";
      return std::nullopt;
    }
    // Takes the next argument whatever it looks like and steps past it: "--script --headless"
    // names a script called "--headless".
    const std::string value = argv[++i];
    if (flag == "--script") {
      options.script = value;
    } else if (flag == "--screenshot") {
      options.screenshot = value;
    } else if (flag == "--font") {
      options.font = value;
    } else if (flag == "--server") {
      options.server = value;
    } else if (flag == "--world") {
      // A repeated --world replaces the earlier list instead of adding to it.
      options.worlds.clear();
      std::string_view rest = value;
      // Takes one item per round. With "a:1,b:2" the first item is "a:1"; 3 characters are not all
      // 7, so 4 are removed, comma included, and "b:2" remains. That item is as long as the rest,
      // which ends the loop. A trailing comma leaves an empty last item, which is refused for
      // having no colon.
      for (;;) {
        const std::string_view item = rest.substr(0, rest.find(','));
        // The last colon separates the port, so a host may itself contain colons.
        const auto colon = item.rfind(':');
        const auto port = colon == std::string_view::npos
                              ? std::nullopt
                              : number<std::uint16_t>(item.substr(colon + 1));
        // Refuses a missing or unreadable port, an empty host and port 0. Ports above 65535 have
        // already failed to parse as 16-bit numbers.
        if (!port || colon == 0 || *port == 0) {
          error = "--world takes HOST:PORT with a port from 1 to 65535, not " + value;
          return std::nullopt;
        }
        options.worlds.emplace_back(std::string(item.substr(0, colon)), *port);
        if (item.size() == rest.size()) {
          break;
        }
        rest.remove_prefix(item.size() + 1);
      }
    } else if (flag == "--layout") {
      options.layout = value;
    } else if (flag == "--assets") {
      options.assets = value;
    } else if (flag == "--data") {
      options.data = value;
    } else if (flag == "--seed") {
      options.seed = number<std::uint32_t>(value);
      if (!options.seed) {
        error = "--seed takes a whole number from 0 to 4294967295, not " + value;
        return std::nullopt;
      }
    } else if (flag == "--speed") {
      const auto speed = number<float>(value);
      // The number parser accepts "inf" and "nan", so finiteness needs its own test; a nan would
      // also slip through the comparison with 0.
      if (!speed || !std::isfinite(*speed) || *speed <= 0) {
        error = "--speed takes a number above 0, not " + value;
        return std::nullopt;
      }
      options.speed = *speed;
    } else if (flag == "--ad-seconds") {
      const auto seconds = number<float>(value);
      // Unlike the speed, a length of 0 is allowed.
      if (!seconds || !std::isfinite(*seconds) || *seconds < 0) {
        error = "--ad-seconds takes a number of 0 or more, not " + value;
        return std::nullopt;
      }
      options.ads.videoSeconds = *seconds;
    }
  }
  return options;
}

// One line with the monotonic clock's reading at the first frame, from which the start-up
// benchmark subtracts the moment it started the program.
void logFirstFrame() {
  // Seconds and nanoseconds are joined into one whole number: 2 s and 5 ns give 2000000005. The
  // seconds are widened first so that the product cannot overflow a narrower time type.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  engine::Log::info(
      "first frame drawn at monotonic " +
      std::to_string(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec) + " ns");
}

// The log goes to a file in the data folder; the terminal shows only its errors unless the
// player asked for everything.
void setUpLog(const Options& options) {
  engine::Log::showInfoOnTerminal(options.verbose);
  // A folder that cannot be created is not reported here; opening the log file in it then fails
  // and gives the error.
  std::error_code ignored;
  std::filesystem::create_directories(options.data, ignored);
  std::string error;
  // Running without a log file is allowed, so a failure is only logged and the start goes on.
  if (!engine::Log::writeTo(options.data / kLogFile, error)) {
    engine::Log::error("the log file cannot be written: " + error);
  }
}

// Plays the script (standard input for "-") and returns its exit code.
int playScript(engine::HeadlessDriver& driver, const std::string& name, std::istream& file) {
  engine::ScriptRunner runner(driver, std::cout, std::cerr);
  // A named script is read from the stream main has already opened. For "-" that stream was never
  // opened and is not touched.
  if (name != "-") {
    return runner.run(file, name);
  }
  // Waiting for the next line, the program still stops on SIGTERM and SIGINT.
  engine::ScriptInput input(STDIN_FILENO);
  std::istream lines(&input);
  return runner.run(lines, "stdin");
}

// Prints the reason and the full usage text, and returns the exit code so that main can end with
// it directly.
int usageError(const std::string& error) {
  std::cerr << "lingqi: " << error << "\n\n" << kUsage;
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parseOptions(argc, argv, error);
  if (!options) {
    return usageError(error);
  }
  // Answered before the font check and the log set-up, so help works without a font and creates no
  // data folder.
  if (options->help) {
    std::cout << kUsage;
    return 0;
  }
  // A script needs an explicit mode: --script alone would otherwise open the window, because main
  // picks the window whenever neither --headless nor --screenshot is given.
  if (options->script && !options->headless && !options->screenshot && !options->window) {
    return usageError("--script plays headless; add --headless, --window or --screenshot FILE");
  }
  // --window is only for playing a script; the plain windowed game is started without it.
  if (options->window && (options->headless || options->screenshot || !options->script)) {
    return usageError(
        "--window plays a --script in the window, without --headless or --screenshot");
  }
  if (!engine::Files::fileExists(options->font)) {
    return usageError("cannot read the font " + options->font);
  }
  setUpLog(*options);
  if (options->server) {
    // Every endpoint path begins with "/": a base ending in one would double it.
    std::string url = *options->server;
    // Strips every trailing slash, so a base ending in "//" loses both.
    while (url.ends_with('/')) {
      url.pop_back();
    }
    global::url = url;
  }
  // Opened before the engine is built, so a wrong path ends the program with a usage error before
  // any scene is loaded. The stream stays open until playScript reads it.
  std::ifstream scriptFile;
  if (options->script && *options->script != "-") {
    scriptFile.open(*options->script);
    if (!scriptFile) {
      return usageError("cannot read the script " + *options->script);
    }
  }

  engine::EngineSettings settings{options->data, options->assets, options->seed};
  settings.ads = options->ads;
  engine::Engine engine(settings);
  engine.setFirstFrameListener(logFirstFrame);
  engine::ComponentRegistry& registry = engine::ComponentRegistry::shared();
  // Must come before the load, because the layout refers to component types by their registered
  // names.
  Game::registerComponents(registry);
  // An explicit --layout wins; otherwise the scene comes from the chosen assets folder, so
  // --assets alone moves both.
  const auto layout = options->layout.value_or(options->assets / "layout" / "main.json");
  const auto loaded = engine::LayoutLoader(registry).load(layout, engine.scene().root());
  if (!loaded.ok) {
    std::cerr << "lingqi: the layout did not load:\n" << loaded.error << std::endl;
    return kFailed;
  }
  // Done after the load so that the command line overrides what the scene holds. The first server
  // goes into ip and port and the others, possibly none, into moreWorlds; the test for an empty
  // list is what makes front() and begin() + 1 valid.
  if (!options->worlds.empty()) {
    NettyService& service = NettyService::Instance();
    service.ip = options->worlds.front().first;
    service.port = options->worlds.front().second;
    service.moreWorlds.assign(options->worlds.begin() + 1, options->worlds.end());
  }
  const auto sprites = options->assets / "sprites";
  // --screenshot implies headless, so either flag skips the window.
  if (!options->headless && !options->screenshot) {
    engine::SdlWindow window(engine, options->font, sprites);
    if (!window.open()) {
      std::cerr << "lingqi: " << window.error()
                << "\n(without a display, run with --headless or --screenshot FILE)" << std::endl;
      return kFailed;
    }
    Game::start(engine);
    if (options->script) {
      // Script frames are stepped as headless ones are, and the window draws them.
      engine::HeadlessDriver driver(engine, options->speed);
      const int code = playScript(driver, *options->script, scriptFile);
      // A failed script ends the program with its code instead of leaving the window open; after a
      // successful one the window's own loop takes over.
      if (code != 0) {
        engine.quit();
        return code;
      }
    }
    window.run();
    return 0;
  }
  // Headless frames note the scene, and screenshots draw it offscreen.
  engine.setRenderer(
      std::make_unique<engine::OffscreenRenderer>(options->font, sprites, &engine.scene()));
  // Started only once the renderer is in place, as in the window branch, where the window is
  // opened first.
  Game::start(engine);

  engine::HeadlessDriver driver(engine, options->speed);
  engine::HeadlessDriver::installSignalHandlers();
  int code = 0;
  // The script comes first, so with both --script and --screenshot the picture shows the state the
  // script left behind and the fixed number of frames is not run.
  if (options->script) {
    code = playScript(driver, *options->script, scriptFile);
  } else if (options->screenshot) {
    for (int i = 0; i < kScreenshotFrames; ++i) {
      driver.frame();
    }
  } else {
    driver.runUntilQuit();
    return 0;
  }
  // After a failed script no picture is written, and the script's exit code is kept.
  if (options->screenshot && code == 0) {
    if (!engine.renderer().screenshot(*options->screenshot, error)) {
      std::cerr << "lingqi: " << error << std::endl;
      code = kFailed;
    }
  }
  // Reached after a failure too, so the engine is told to quit before the code is returned.
  engine.quit();
  return code;
}
