// Kill rounds for the client's save file: a child process runs the game's own save writer in a
// loop, each save a different record followed by a preference naming it, and is killed with
// SIGKILL at a random moment; the save and the preferences must then load and hold either the
// last save the child finished or the one it was writing.
// "--plain" runs the same rounds against a writer that truncates and rewrites the file in place,
// to show that the rounds do catch a writer that can break the save.
//
//   lingqi-fault-save [--rounds N] [--seed S] [--folder DIR] [--plain]

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/RecordJson.h"
#include "data/BaseRepository.h"
#include "data/loadJson.h"
#include "platform/Engine.h"

namespace {

const char* const kSaveKey = "faultSaveNumber";

struct Options {
  int rounds = 100;
  unsigned seed = 11;
  std::filesystem::path folder;
  bool plain = false;
};

engine::EngineSettings settingsFor(const std::filesystem::path& folder) {
  engine::EngineSettings settings;
  settings.dataFolder = folder;
  settings.resourcesFolder = LINGQI_ASSETS_DIR;
  settings.seed = 1;
  return settings;
}

// The inventory of save number n: between 1 and 160 items, each marked with n, so that every
// save differs from the one before in content and length.
std::vector<itemData> inventoryOf(int n, const std::vector<itemData>& templates) {
  std::vector<itemData> list;
  const int count = n * 37 % 160 + 1;
  for (int k = 0; k < count; ++k) {
    itemData item = templates[static_cast<std::size_t>(k) % templates.size()];
    item.id = k + 1;
    item.lucky = n % 100;
    item.price = n;
    list.push_back(item);
  }
  return list;
}

// The child: saves record after record until it is killed, naming each finished save on stdout.
[[noreturn]] void writeForever(const std::filesystem::path& folder, bool plain) {
  engine::Engine engine(settingsFor(folder));
  loadJson& data = loadJson::Instance();
  data.dataInit();
  for (int n = data.baseData.price + 1;; ++n) {
    data.baseData.price = n;
    data.baseData.InventoryitemList = inventoryOf(n, data.items);
    if (plain) {
      std::ofstream(folder.string() + loadJson::saveFileName, std::ios::trunc)
          << RecordJson::toText(data.baseData);
    } else {
      data.SaveInvenTory();
    }
    engine.preferences().setInt(kSaveKey, n);
    const std::string line = std::to_string(n) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) < 0) {
      std::_Exit(1);
    }
  }
}

// Starts the writer with its stdout in a pipe; its pid, and the pipe's reading end in `out`.
pid_t startWriter(const Options& options, int& out) {
  int ends[2];
  if (pipe(ends) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    close(ends[0]);
    close(ends[1]);
    const std::string folder = options.folder.string();
    execl("/proc/self/exe", "lingqi-fault-save", "--writer", folder.c_str(),
          options.plain ? "plain" : "game", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  out = ends[0];
  return child;
}

// Reads whole lines from the pipe until `enough` of them came or the pipe ends, keeping the last
// number in `last`; how many lines came.
int readSaves(int in, int enough, int& last) {
  std::string pending;
  char chunk[256];
  int lines = 0;
  while (lines < enough) {
    const ssize_t got = read(in, chunk, sizeof chunk);
    if (got <= 0) {
      break;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (chunk[i] == '\n') {
        last = std::stoi(pending);
        pending.clear();
        ++lines;
      } else {
        pending += chunk[i];
      }
    }
  }
  return lines;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--plain") {
      options.plain = true;
    } else if (i + 1 < argc && flag == "--rounds") {
      options.rounds = std::atoi(argv[++i]);
    } else if (i + 1 < argc && flag == "--seed") {
      options.seed = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (i + 1 < argc && flag == "--folder") {
      options.folder = argv[++i];
    } else {
      return false;
    }
  }
  return options.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--writer") {
    writeForever(argv[2], std::string(argv[3]) == "plain");
  }
  Options options;
  if (!parse(argc, argv, options)) {
    std::cerr << "usage: lingqi-fault-save [--rounds N] [--seed S] [--folder DIR] [--plain]\n";
    return 2;
  }
  const bool ownFolder = options.folder.empty();
  if (ownFolder) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lingqi-fault-save-XXXXXX").string();
    options.folder = mkdtemp(pattern.data());
  }
  std::filesystem::create_directories(options.folder);
  std::filesystem::remove(options.folder.string() + loadJson::saveFileName);
  // The game's log lines, the writers' included, go beside the save instead of the terminal.
  const std::filesystem::path logFile = options.folder / "client.log";
  if (!std::freopen(logFile.c_str(), "w", stderr)) {
    return 1;
  }

  engine::Engine engine(settingsFor(options.folder));
  loadJson& reference = loadJson::Instance();
  reference.dataInit();
  std::mt19937 random(options.seed);
  std::uniform_int_distribution<int> waitMicros(0, 20000);

  int broken = 0;
  int wrong = 0;
  int wrongPreferences = 0;
  int newer = 0;
  int saves = 0;
  int last = 0;
  for (int round = 1; round <= options.rounds; ++round) {
    int out = -1;
    const pid_t child = startWriter(options, out);
    if (child < 0) {
      std::printf("cannot start the writer\n");
      return 1;
    }
    // Killed once it is saving: after its first finished save and a random while more.
    saves += readSaves(out, 1, last);
    std::this_thread::sleep_for(std::chrono::microseconds(waitMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    saves += readSaves(out, std::numeric_limits<int>::max(), last);
    close(out);

    const std::optional<BaseData> saved =
        BaseRepository<BaseData>().GetPersistentData(loadJson::saveFileName);
    // Read as the game reads them: an unreadable file would be moved aside and forgotten.
    const int preference =
        engine::Preferences(options.folder / "preferences.json").getInt(kSaveKey, -1);
    if (preference != last && preference != last + 1) {
      ++wrongPreferences;
    }
    if (!saved) {
      ++broken;
      // The next writer starts over from a fresh save and preferences, as the game would.
      std::filesystem::remove(options.folder.string() + loadJson::saveFileName);
      std::filesystem::remove(options.folder / "preferences.json");
      last = 0;
      continue;
    }
    BaseData expected = *saved;
    expected.InventoryitemList = inventoryOf(saved->price, reference.items);
    if ((saved->price != last && saved->price != last + 1) ||
        RecordJson::toText(expected) != RecordJson::toText(*saved)) {
      ++wrong;
    } else if (saved->price == last + 1) {
      ++newer;
    }
    last = saved->price;
  }

  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(options.folder)) {
    leftovers += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  std::printf(
      "client save kill rounds (%s writer): %d rounds, %d saves finished before the kills\n"
      "  save loads after the kill: %d of %d; holds the last finished save or the one being "
      "written: %d of %d (the one being written: %d)\n"
      "  broken saves: %d; saves with other content: %d; preferences lost or wrong: %d; "
      "temporary files left by the kills: %d\n",
      options.plain ? "truncate-and-write" : "game", options.rounds, saves, options.rounds - broken,
      options.rounds, options.rounds - broken - wrong, options.rounds, newer, broken, wrong,
      wrongPreferences, leftovers);
  // The control's broken saves are expected; only a failing game writer's folder is kept.
  if (ownFolder && (options.plain || broken + wrong + wrongPreferences == 0)) {
    std::filesystem::remove_all(options.folder);
  } else {
    std::printf("  the save folder and its log: %s\n", options.folder.c_str());
  }
  return broken + wrong + wrongPreferences == 0 ? 0 : 1;
}
