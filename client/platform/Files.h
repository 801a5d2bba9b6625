#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The game's files: the persistent data folder it may write, and the read-only resources
// shipped in client/assets.
class Files {
 public:
  Files(std::filesystem::path persistentDataPath, std::filesystem::path resourcesPath);

  // $XDG_DATA_HOME/lingqi, else $HOME/.local/share/lingqi.
  static std::filesystem::path defaultDataFolder();

  // The persistent data folder as text, without a trailing slash.
  std::string persistentDataPath() const;
  const std::filesystem::path& resourcesPath() const { return resources_; }

  // The whole file, or nothing when it is missing or unreadable.
  static std::optional<std::string> readText(const std::filesystem::path& file);
  // Writes to a temporary file in the same folder, flushes it to disk and renames it over the
  // target, so readers see the old or the new content, never a part. False on failure, and
  // then no temporary file is left behind.
  static bool writeAtomically(const std::filesystem::path& file, std::string_view content);
  // Renames a file to the first free name beside it ("name.broken-1", "name.broken-2", …),
  // never replacing an existing file, and tells the new name. False if it could not.
  static bool moveAside(const std::filesystem::path& file, std::filesystem::path& movedTo);
  static bool fileExists(const std::filesystem::path& file);
  static bool directoryExists(const std::filesystem::path& folder);
  static bool createDirectories(const std::filesystem::path& folder);
  // Deletes a folder with everything in it; false if it could not.
  static bool deleteDirectory(const std::filesystem::path& folder);

  // A shipped text resource by path without extension ("dataDocument/person" reads
  // dataDocument/person.json), or nothing when there is none.
  std::optional<std::string> readResource(std::string_view resourcePath) const;

 private:
  std::filesystem::path persistent_;
  std::filesystem::path resources_;
};

}  // namespace engine
