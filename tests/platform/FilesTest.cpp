/*
 * Checks the file helpers against real files in a temporary folder: whole-file writes and reads,
 * folder creation and deletion, setting a damaged file aside, resource lookup and the choice of
 * the data folder. Set-up goes through writePlain(), so it doesn't rely on the functions being
 * tested. Several tests then list the folder, because a leftover temporary file shows up there and
 * not in any return value. ScopedEnv changes the process environment for the last test and puts it
 * back.
 */
#include "platform/Files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class Files : public ::testing::Test {
 protected:
  // Lists the direct entries only, files and folders alike. Comparing the whole set also catches
  // files with unexpected names.
  std::set<std::string> namesIn(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempFolder folder_{"lingqi-files"};
};

void writePlain(const fs::path& file, const std::string& content) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // content can be read once the function returns. Binary mode keeps the bytes as given.
  std::ofstream(file, std::ios::binary) << content;
}

TEST_F(Files, WriteAtomicallyReplacesTheContentAndLeavesOnlyTheTarget) {
  const fs::path file = folder_ / "save.json";
  // The length is spelled out because a plain C string would end at the zero byte. The two
  // characters take three bytes each in UTF-8, and with the zero, the newline and the braces that
  // makes 10.
  const std::string binary("灵气\0\n{}", 10);
  ASSERT_TRUE(engine::Files::writeAtomically(file, "first"));
  ASSERT_TRUE(engine::Files::writeAtomically(file, binary));
  EXPECT_EQ(engine::Files::readText(file), binary);
  // An empty file is still a file: reading it gives an empty string, not the nullopt of a missing
  // one.
  ASSERT_TRUE(engine::Files::writeAtomically(file, ""));
  EXPECT_EQ(engine::Files::readText(file), "");
  EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"save.json"}));
}

TEST_F(Files, WriteAtomicallyFailsWithoutLeavingATemporaryFile) {
  // The parent folder is not created on the way. The listing at the end would show it.
  EXPECT_FALSE(engine::Files::writeAtomically(folder_ / "missing" / "save.json", "x"));
  // A folder with content can't be replaced by a file, so this write fails at its target. Its
  // content must survive, and no temporary file may stay beside it.
  fs::create_directory(folder_ / "taken");
  writePlain(folder_ / "taken" / "inside", "kept");
  EXPECT_FALSE(engine::Files::writeAtomically(folder_ / "taken", "x"));
  EXPECT_EQ(namesIn(folder_), (std::set<std::string>{"taken"}));
  EXPECT_EQ(engine::Files::readText(folder_ / "taken" / "inside"), "kept");
}

TEST_F(Files, ReadTextGivesNothingForMissingFilesAndFolders) {
  EXPECT_EQ(engine::Files::readText(folder_ / "missing"), std::nullopt);
  // On Linux a folder can be opened for reading and only the read itself fails, so this case needs
  // its own check.
  EXPECT_EQ(engine::Files::readText(folder_), std::nullopt);
}

TEST_F(Files, FileAndFolderTestsTellTheKindApart) {
  writePlain(folder_ / "file", "x");
  fs::create_directory(folder_ / "sub");
  struct Case {
    const char* name;
    bool file;
    bool folder;
  };
  for (const Case c :
       {Case{"file", true, false}, Case{"sub", false, true}, Case{"missing", false, false}}) {
    EXPECT_EQ(engine::Files::fileExists(folder_ / c.name), c.file) << c.name;
    EXPECT_EQ(engine::Files::directoryExists(folder_ / c.name), c.folder) << c.name;
  }
}

TEST_F(Files, FoldersAreCreatedNestedAndDeletedWithTheirContent) {
  const fs::path deep = folder_ / "a" / "b" / "c";
  ASSERT_TRUE(engine::Files::createDirectories(deep));
  // A folder that already exists counts as success, unlike std::filesystem::create_directories,
  // which returns false when it creates nothing.
  EXPECT_TRUE(engine::Files::createDirectories(deep));
  writePlain(deep / "file", "x");
  writePlain(folder_ / "plain", "x");
  EXPECT_FALSE(engine::Files::createDirectories(folder_ / "plain"));

  EXPECT_TRUE(engine::Files::deleteDirectory(folder_ / "a"));
  EXPECT_FALSE(engine::Files::directoryExists(folder_ / "a"));
  EXPECT_FALSE(engine::Files::deleteDirectory(folder_ / "a"));
  // A plain file is refused and kept, where a bare remove_all would have deleted it.
  EXPECT_FALSE(engine::Files::deleteDirectory(folder_ / "plain"));
  EXPECT_TRUE(engine::Files::fileExists(folder_ / "plain"));
}

TEST_F(Files, MoveAsideTakesTheFirstFreeNameAndNeverReplacesOne) {
  const fs::path file = folder_ / "prefs.json";
  // Number 1 is taken from the start, so the two rounds must land on 2 and 3, and the older file
  // must keep its content.
  writePlain(folder_ / "prefs.json.broken-1", "older");
  fs::path movedTo;
  for (const char* content : {"second", "third"}) {
    writePlain(file, content);
    ASSERT_TRUE(engine::Files::moveAside(file, movedTo));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(engine::Files::readText(movedTo), content);
  }
  EXPECT_EQ(movedTo, folder_ / "prefs.json.broken-3");
  EXPECT_EQ(engine::Files::readText(folder_ / "prefs.json.broken-1"), "older");
  EXPECT_EQ(engine::Files::readText(folder_ / "prefs.json.broken-2"), "second");

  // Still holds the last name from the loop. Clearing it lets the check below show that a failed
  // move reports no name.
  movedTo.clear();
  EXPECT_FALSE(engine::Files::moveAside(folder_ / "missing", movedTo));
  EXPECT_TRUE(movedTo.empty());
}

TEST_F(Files, ResourcesAreReadByPathWithoutExtension) {
  fs::create_directories(folder_ / "res" / "dataDocument");
  writePlain(folder_ / "res" / "dataDocument" / "person.json", R"({"gameData":[]})");
  const engine::Files files(folder_ / "data", folder_ / "res");
  EXPECT_EQ(files.readResource("dataDocument/person"), R"({"gameData":[]})");
  EXPECT_EQ(files.readResource("dataDocument/nothing"), std::nullopt);
  // The extension is added by the lookup, so a name that already carries it finds nothing.
  EXPECT_EQ(files.readResource("dataDocument/person.json"), std::nullopt);
}

// Callers can append "/name" without doubling the slash. Any number of trailing slashes goes,
// except that the root stays "/", since stripping it would leave an empty path.
TEST_F(Files, PersistentDataPathHasNoTrailingSlash) {
  struct Case {
    const char* given;
    const char* expected;
  };
  for (const Case c : {Case{"/tmp/lingqi/", "/tmp/lingqi"}, Case{"/tmp/lingqi", "/tmp/lingqi"},
                       Case{"/tmp/lingqi//", "/tmp/lingqi"}, Case{"/", "/"}}) {
    EXPECT_EQ(engine::Files(c.given, "").persistentDataPath(), c.expected) << c.given;
  }
}

// Sets or clears an environment variable for the scope, restoring it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) {
      // Copied into a string at once, because the setenv or unsetenv below may invalidate what
      // getenv returned.
      old_ = old;
    }
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  // Not copied, so the name must outlive the object. The string literals used here do.
  const char* name_;
  // Empty means the variable was not set, which differs from being set to an empty string. The
  // destructor unsets it in the first case and restores "" in the second.
  std::optional<std::string> old_;
};

TEST_F(Files, DefaultDataFolderFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  // Pinned so the fallback path doesn't depend on who runs the test. An empty XDG_DATA_HOME is
  // treated like an unset one, so both give the folder under HOME.
  const ScopedEnv home("HOME", "/home/player");
  for (const Case c : {Case{"/xdg", "/xdg/lingqi"}, Case{"", "/home/player/.local/share/lingqi"},
                       Case{nullptr, "/home/player/.local/share/lingqi"}}) {
    const ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(engine::Files::defaultDataFolder(), fs::path(c.expected))
        << (c.xdg ? c.xdg : "unset");
  }
}

}  // namespace
