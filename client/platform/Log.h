#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace engine {

// The process's log with information and error levels. Thread-safe.
class Log {
 public:
  enum class Level { Info, Error };
  struct Line {
    Level level;
    std::string text;
  };

  static void info(const std::string& text);
  static void error(const std::string& text);

  // Collects every line logged while it lives, for tests. Captures may nest.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    std::vector<Line> lines() const;
    std::vector<std::string> errors() const;
    std::vector<std::string> infos() const;
    // True when some line of that level contains the text.
    bool contains(Level level, const std::string& text) const;

   private:
    friend class Log;
    void add(Level level, const std::string& text);
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
  };

 private:
  static void write(Level level, const std::string& text);
};

}  // namespace engine
