#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace engine {

// Secrets kept for the player between runs, such as a remembered password: in the Secret
// Service when one answers, otherwise in a file of the data folder that only the user can read.
// Never in the preferences file, never in a log line. Main thread only.
class CredentialStore {
 public:
  enum class Backend {
    Automatic,  // the Secret Service if it answers the first use, else the file
    FileOnly,
  };

  explicit CredentialStore(std::filesystem::path dataFolder, Backend backend = Backend::Automatic);

  // The secret, or nothing when none is stored or it cannot be read.
  std::optional<std::string> get(const std::string& key);
  // False (and an error logged, without the secret) when it could not be stored.
  bool set(const std::string& key, const std::string& secret);
  // True when the key is gone afterwards, also when it was never there.
  bool remove(const std::string& key);

  // Which backend the calls use; decided at the first call.
  bool usesSecretService();
  const std::filesystem::path& file() const { return file_; }

  static constexpr const char* fileName = "credentials.json";

 private:
  std::map<std::string, std::string> readFile() const;
  bool writeFile(const std::map<std::string, std::string>& secrets) const;

  std::filesystem::path folder_;
  std::filesystem::path file_;
  Backend backend_;
  std::optional<bool> secretService_;
};

}  // namespace engine
