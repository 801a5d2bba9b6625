#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// The process's log with information and error levels. Thread-safe. Errors go to the terminal
// (standard error), information lines only when asked for; once a file is set, every line also
// goes to that file.
class Log {
 public:
  enum class Level { Info, Error };
  struct Line {
    Level level;
    std::string text;
  };
  // A log file grows to this many bytes before it is moved aside as FILE.1 (the older ones
  // move one on and the oldest goes), so the log never takes more than (kOldFiles + 1) times.
  static constexpr std::size_t kFileBytes = 1024 * 1024;
  static constexpr std::size_t kOldFiles = 2;

  static void info(const std::string& text);
  static void error(const std::string& text);

  static void showInfoOnTerminal(bool shown);
  // Writes every line from now on to the file too, rotating it as above; false with error
  // when it cannot be opened. A later call replaces the file.
  static bool writeTo(const std::filesystem::path& file, std::string& error,
                      std::size_t fileBytes = kFileBytes, std::size_t oldFiles = kOldFiles);
  // Lines go to the terminal only again.
  static void closeFile();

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
