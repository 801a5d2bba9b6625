/*
 * Ties a directory on disk to an object's lifetime. The constructor builds a name pattern and has
 * make() create the directory from it, and the accessors hand out the resulting path.
 */
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under the system's temporary folder, removed with all it holds on scope exit.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "lingqi")
      : path_(make(std::filesystem::temp_directory_path() / (prefix + "-XXXXXX"))) {}
  ~TempFolder() {
    // The error_code overload reports a failed removal instead of throwing, since an exception
    // leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  std::string string() const { return path_.string(); }

 private:
  static std::filesystem::path make(const std::filesystem::path& pattern) {
    // mkdtemp rewrites the six X's in place, so it needs a writable copy: lingqi-XXXXXX may become
    // lingqi-a1B2c3.
    std::string text = pattern.string();
    if (mkdtemp(text.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    return text;
  }

  std::filesystem::path path_;
};
