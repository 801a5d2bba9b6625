/*
 * Sends each log line to a shared spdlog logger and then to the live captures. The logger writes
 * to one distributing sink, which passes the line to the terminal and, while one is set, to a
 * rotating file; each of these applies its own level. The logger and its sinks are created on
 * first use and shared by the whole process. Captures register themselves on construction and
 * receive lines whatever the terminal shows.
 */
#include "platform/Log.h"

#include <algorithm>
#include <memory>

#include <spdlog/common.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace engine {

namespace {

constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%l] %v";

// The terminal and, once set, the file; the list's own lock lets them change while others log.
struct Sinks {
  std::shared_ptr<spdlog::sinks::dist_sink_mt> all =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::shared_ptr<spdlog::sinks::stderr_sink_mt> terminal =
      std::make_shared<spdlog::sinks::stderr_sink_mt>();
  // Kept next to the list because remove_sink() needs the same pointer that was added; null while
  // no file is set.
  std::shared_ptr<spdlog::sinks::sink> file;
  // Guards the file pointer and makes replacing or closing the file one step for concurrent
  // callers.
  std::mutex fileMutex;
};

// Never freed, so threads still logging while the program exits find them alive.
Sinks& sinks() {
  static Sinks* const instance = [] {
    auto* created = new Sinks;
    created->terminal->set_pattern(kPattern);
    created->terminal->set_level(spdlog::level::warn);
    created->all->add_sink(created->terminal);
    return created;
  }();
  return *instance;
}

spdlog::logger& logger() {
  static spdlog::logger* const instance = [] {
    auto* created = new spdlog::logger("lingqi", sinks().all);
    // Lets both levels through to the sinks; hiding information lines is left to the terminal's
    // own level, so the file still gets them.
    created->set_level(spdlog::level::info);
    // Each line reaches the file at once, so that it is there when the program dies.
    created->flush_on(spdlog::level::info);
    return created;
  }();
  return *instance;
}

// The live captures; the lock also keeps a capture alive while a line is added to it.
std::mutex capturesMutex;
// Plain pointers, not owned: each capture adds itself in its constructor and removes itself in its
// destructor.
std::vector<Log::Capture*> captures;

std::vector<std::string> textsOf(const std::vector<Log::Line>& lines, Log::Level level) {
  std::vector<std::string> texts;
  for (const Log::Line& line : lines) {
    if (line.level == level) {
      texts.push_back(line.text);
    }
  }
  return texts;
}

}  // namespace

void Log::info(const std::string& text) {
  write(Level::Info, text);
}

void Log::error(const std::string& text) {
  write(Level::Error, text);
}

void Log::showInfoOnTerminal(bool shown) {
  sinks().terminal->set_level(shown ? spdlog::level::info : spdlog::level::warn);
}

bool Log::writeTo(const std::filesystem::path& file, std::string& error, std::size_t fileBytes,
                  std::size_t oldFiles) {
  // The new file is opened before the old one is touched, so a failure returns with the previous
  // file still in use.
  std::shared_ptr<spdlog::sinks::sink> opened;
  try {
    opened =
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), fileBytes, oldFiles);
  } catch (const spdlog::spdlog_ex& failure) {
    error = failure.what();
    return false;
  }
  opened->set_pattern(kPattern);
  Sinks& all = sinks();
  const std::lock_guard lock(all.fileMutex);
  if (all.file) {
    all.all->remove_sink(all.file);
  }
  all.file = opened;
  all.all->add_sink(opened);
  return true;
}

void Log::closeFile() {
  Sinks& all = sinks();
  const std::lock_guard lock(all.fileMutex);
  if (all.file) {
    all.all->remove_sink(all.file);
    all.file.reset();
  }
}

void Log::write(Level level, const std::string& text) {
  // The text is passed as an argument to "{}", not as the format itself, so braces in a message
  // such as "{name}" are printed as they are.
  logger().log(level == Level::Error ? spdlog::level::err : spdlog::level::info, "{}", text);
  // Held while every capture is fed, so a capture's destructor on another thread waits until the
  // line has been added.
  const std::lock_guard lock(capturesMutex);
  for (Capture* capture : captures) {
    capture->add(level, text);
  }
}

Log::Capture::Capture() {
  const std::lock_guard lock(capturesMutex);
  captures.push_back(this);
}

Log::Capture::~Capture() {
  const std::lock_guard lock(capturesMutex);
  // Searched for by address instead of popping the last entry, because captures need not end in
  // the reverse order of their creation.
  captures.erase(std::find(captures.begin(), captures.end(), this));
}

void Log::Capture::add(Level level, const std::string& text) {
  const std::lock_guard lock(mutex_);
  lines_.push_back({level, text});
}

// Returns a copy, so callers can go through it while other threads keep logging. The methods below
// build on it and must not hold mutex_ themselves, since it is not recursive.
std::vector<Log::Line> Log::Capture::lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> Log::Capture::errors() const {
  return textsOf(lines(), Level::Error);
}

std::vector<std::string> Log::Capture::infos() const {
  return textsOf(lines(), Level::Info);
}

bool Log::Capture::contains(Level level, const std::string& text) const {
  const std::vector<Line> all = lines();
  return std::any_of(all.begin(), all.end(), [&](const Line& line) {
    return line.level == level && line.text.find(text) != std::string::npos;
  });
}

}  // namespace engine
