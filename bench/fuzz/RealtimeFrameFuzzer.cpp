// The client's world connection from the receive side: arbitrary bytes, split into reads at
// points the input's first bytes choose, through the receive thread's own step and the world
// dispatch, over the shipped layout with the game data loaded. A stand-in realm keeps the
// players that moved, so that departures reach the roster path too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "FuzzFailure.h"
#include "FuzzFolder.h"
#include "Game.h"
#include "core/Loom.h"
#include "data/loadJson.h"
#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/EngineSettings.h"
#include "platform/LayoutLoader.h"
#include "realtime/SocketClient.h"
#include "realtime/positionEntity.h"

namespace {

// Bytes at the input's start: the world, the number of reads, then two per read.
constexpr std::size_t kMaxReads = 16;
const char* const kWorlds[] = {"主城", "灵界", ""};

class StandInRealm : public SocketClient::Realm {
 public:
  bool hasPlayer(const std::string& id) const override {
    std::lock_guard lock(mutex_);
    return roster_.contains(id);
  }
  bool storeMovement(const std::string& id, const positionEntity&) override {
    std::lock_guard lock(mutex_);
    if (roster_.size() > 64) {
      roster_.clear();
    }
    return roster_.insert(id).second;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> roster_;
};

struct Fixture {
  engine::ComponentRegistry registry;
  engine::Engine* game = nullptr;
  StandInRealm realm;
  std::vector<char> buffer = std::vector<char>(SocketClient::receiveBufferSize);

  Fixture() {
    engine::EngineSettings settings;
    settings.dataFolder = fuzzFolder("frames");
    settings.resourcesFolder = LINGQI_ASSETS_DIR;
    settings.seed = 1;
    game = new engine::Engine(settings);
    Game::registerComponents(registry);
    const auto loaded = engine::LayoutLoader(registry).load(
        std::filesystem::path(LINGQI_ASSETS_DIR) / "layout" / "main.json", game->scene().root());
    if (!loaded.ok) {
      fuzzFailure("cannot load the layout: " + loaded.error);
    }
    Loom::Initialize();
    loadJson::Instance();
    SocketClient::setRealm(&realm);
  }
};

Fixture& fixture() {
  static Fixture* const instance = new Fixture;
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = fixture();
  if (size < 2) {
    return 0;
  }
  const char* world = kWorlds[data[0] % std::size(kWorlds)];
  loadJson::Instance().setCurrentWorld(world);
  const std::size_t reads = 1 + data[1] % kMaxReads;
  std::size_t at = 2;
  std::vector<std::size_t> lengths;
  for (std::size_t i = 0; i + 1 < reads && at + 2 <= size; ++i, at += 2) {
    lengths.push_back(static_cast<std::size_t>(data[at]) << 8 | data[at + 1]);
  }
  const char* stream = reinterpret_cast<const char*>(data) + at;
  std::size_t left = size - at;
  // The last read takes whatever is left.
  lengths.push_back(left);
  std::size_t filled = 0;
  bool open = true;
  for (std::size_t i = 0; open && i < lengths.size() && left > 0; ++i) {
    std::size_t pending = std::min(lengths[i], left);
    // A read takes at most the free part of the buffer; the rest comes with the next.
    while (open && pending > 0) {
      const std::size_t space = f.buffer.size() - filled;
      if (space == 0) {
        fuzzFailure("the receive buffer is full with an unfinished frame");
      }
      const std::size_t count = std::min(pending, space);
      std::memcpy(f.buffer.data() + filled, stream, count);
      stream += count;
      left -= count;
      pending -= count;
      filled += count;
      open = SocketClient::takeFrames(f.buffer, filled);
    }
  }
  // Runs what the dispatch queued for the main thread.
  f.game->step(0.02f);
  return 0;
}
