/*
 * Reads, writes and moves files with failures reported as return values, using the error_code
 * forms of the filesystem calls. Writing goes through a synced temporary file and a rename, then a
 * sync of the folder, so that a crash leaves either the old or the new content. The helpers at the
 * top wrap the system calls and pass the reason for a failed rename on in errno, which moveAside
 * depends on.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// write may take only part of the content: of 10 bytes it may accept 4, and the next round offers
// the other 6. A call interrupted by a signal before writing anything is tried again.
bool writeAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Makes a rename in the folder durable. Some file systems cannot sync a folder (EINVAL); there
// the rename is as durable as they make it.
bool syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // errno is read before close, which could overwrite it.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return synced;
}

// Looks at the link itself, so a symbolic link to nowhere still counts as a taken name. A status
// that cannot be read counts as taken too, as only a definite not_found gives false.
bool existsOrDangles(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// Renames without replacing: false with EEXIST when the target is taken.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  // These two codes mean that the flag or the call is not supported; other errors, EEXIST among
  // them, are final.
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  // The file system cannot refuse to replace; check first instead.
  if (existsOrDangles(to)) {
    // Set by hand so that the caller sees the same code as from the kernel's own refusal.
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

Files::Files(std::filesystem::path persistentDataPath, std::filesystem::path resourcesPath)
    : persistent_(std::move(persistentDataPath)), resources_(std::move(resourcesPath)) {}

std::filesystem::path Files::defaultDataFolder() {
  // An empty variable counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return std::filesystem::path(xdg) / "lingqi";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : ".") / ".local" / "share" / "lingqi";
}

std::string Files::persistentDataPath() const {
  std::string text = persistent_.string();
  // The size check keeps the root folder as "/"; "/data//" becomes "/data".
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

std::optional<std::string> Files::readText(const std::filesystem::path& file) {
  std::error_code error;
  // Turns away folders and special files as well as missing paths.
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    return std::nullopt;
  }
  return text;
}

bool Files::writeAtomically(const std::filesystem::path& file, std::string_view content) {
  // The temporary file must be in the target's folder, since a rename cannot cross file systems.
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "." + string.
  std::string leaf = ".";
  leaf += file.filename().string();
  leaf += ".tmp-XXXXXX";
  const std::string pattern = (folder / leaf).string();
  // mkostemp writes the name it chose into this buffer, so it must be writable and end in a null
  // character.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // The content is synced before the rename; otherwise a crash could leave the target's name on a
  // file whose data never reached the disk.
  const bool written = writeAll(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(name.data(), file.c_str()) != 0) {
    ::unlink(name.data());
    return false;
  }
  // False here comes after the rename: the new content is in place, but the rename is not known to
  // be durable.
  return syncFolder(folder);
}

// Only EEXIST moves on to the next number; another error would repeat for each name and so ends
// the loop. With ".broken-1" and ".broken-2" taken, the file gets ".broken-3".
bool Files::moveAside(const std::filesystem::path& file, std::filesystem::path& movedTo) {
  for (int n = 1;; ++n) {
    std::filesystem::path candidate = file;
    candidate += ".broken-" + std::to_string(n);
    if (renameNoReplace(file, candidate)) {
      movedTo = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
}

bool Files::fileExists(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error);
}

bool Files::directoryExists(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_directory(folder, error);
}

bool Files::createDirectories(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // create_directories returns false for a folder that already exists, so success is judged by the
  // error and by the folder being there.
  return !error && directoryExists(folder);
}

bool Files::deleteDirectory(const std::filesystem::path& folder) {
  // remove_all reports no error for a missing path, so that case is told apart here and gives
  // false.
  if (!directoryExists(folder)) {
    return false;
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return !error;
}

std::optional<std::string> Files::readResource(std::string_view resourcePath) const {
  return readText(resources_ / (std::string(resourcePath) + ".json"));
}

}  // namespace engine
