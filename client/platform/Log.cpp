#include "platform/Log.h"

#include <algorithm>

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace engine {

namespace {

// Never freed, so threads still logging while the program exits find it alive.
spdlog::logger& logger() {
  static spdlog::logger* const instance = [] {
    auto* created = new spdlog::logger("lingqi", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    created->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%l] %v");
    return created;
  }();
  return *instance;
}

// The live captures; the lock also keeps a capture alive while a line is added to it.
std::mutex capturesMutex;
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

void Log::write(Level level, const std::string& text) {
  logger().log(level == Level::Error ? spdlog::level::err : spdlog::level::info, "{}", text);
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
  captures.erase(std::find(captures.begin(), captures.end(), this));
}

void Log::Capture::add(Level level, const std::string& text) {
  const std::lock_guard lock(mutex_);
  lines_.push_back({level, text});
}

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
