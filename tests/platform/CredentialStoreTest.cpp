/*
 * Checks that named secrets pass from one store object to the next, stay with their folder and are
 * not claimed as stored when writing fails. Each test has a temporary folder, and most ask for the
 * file backend, so the result does not depend on a secret service on the machine. The last test
 * lets the store choose and checks only what must hold either way.
 */
#include "platform/CredentialStore.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace {

using engine::CredentialStore;

class CredentialStoreTest : public ::testing::Test {
 protected:
  TempFolder folder{"lingqi-secrets"};
};

TEST_F(CredentialStoreTest, FileKeepsSecretsAcrossRunsReadableByTheUserAlone) {
  {
    CredentialStore store(folder, CredentialStore::Backend::FileOnly);
    EXPECT_FALSE(store.usesSecretService());
    EXPECT_EQ(store.get("password"), std::nullopt);
    ASSERT_TRUE(store.set("password", "qingfeng-7"));
    // A quote, a backslash and non-ASCII text must come back unchanged, so the file format has to
    // escape them.
    ASSERT_TRUE(store.set("other", "云\"端\\"));
    ASSERT_TRUE(store.set("password", "mingyue-8"));
  }
  CredentialStore next(folder, CredentialStore::Backend::FileOnly);
  EXPECT_EQ(next.get("password"), "mingyue-8");
  EXPECT_EQ(next.get("other"), "云\"端\\");

  struct stat info {};
  ASSERT_EQ(stat(next.file().c_str(), &info), 0);
  // The mask leaves only the permission bits; 0600 is read and write for the owner and nothing for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_TRUE(next.remove("password"));
  // Removing a name that was never stored counts as success.
  EXPECT_TRUE(next.remove("never-there"));
  EXPECT_EQ(CredentialStore(folder, CredentialStore::Backend::FileOnly).get("password"),
            std::nullopt);
  EXPECT_EQ(next.get("other"), "云\"端\\");
}

TEST_F(CredentialStoreTest, UnreadableFileReadsAsEmptyAndIsReplacedOnWrite) {
  // Broken JSON, valid JSON that is not an object, and an object whose value is not a string.
  for (const char* content : {"{not json", "[\"a\"]", "{\"password\": 5}"}) {
    SCOPED_TRACE(content);
    ASSERT_TRUE(engine::Files::writeAtomically(folder / CredentialStore::fileName, content));
    CredentialStore store(folder, CredentialStore::Backend::FileOnly);
    EXPECT_EQ(store.get("password"), std::nullopt);
    ASSERT_TRUE(store.set("password", "qingfeng-7"));
    EXPECT_EQ(CredentialStore(folder, CredentialStore::Backend::FileOnly).get("password"),
              "qingfeng-7");
  }
}

TEST_F(CredentialStoreTest, AFileThatCannotBeWrittenIsReportedNotStored) {
  // The data folder's place is taken by a plain file.
  const std::filesystem::path blocked = folder / "blocked";
  ASSERT_TRUE(engine::Files::writeAtomically(blocked, "x"));
  CredentialStore store(blocked, CredentialStore::Backend::FileOnly);
  EXPECT_FALSE(store.set("password", "qingfeng-7"));
  // The failed write must not leave the secret readable in memory either.
  EXPECT_EQ(store.get("password"), std::nullopt);
}

TEST_F(CredentialStoreTest, WhicheverBackendAnswersKeepsTheSecretForItsFolderAlone) {
  CredentialStore store(folder);
  ASSERT_TRUE(store.set("password", "qingfeng-7"));
  EXPECT_EQ(store.get("password"), "qingfeng-7");

  const std::filesystem::path elsewhere = folder / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  EXPECT_EQ(CredentialStore(elsewhere).get("password"), std::nullopt);

  // With a secret service the entry would not vanish along with the temporary folder.
  EXPECT_TRUE(store.remove("password"));
  EXPECT_EQ(store.get("password"), std::nullopt);
}

}  // namespace
