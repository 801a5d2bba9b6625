/*
 * Stores secrets by key in one of two places, the Secret Service or a JSON file, and hides from
 * callers which one it is. Each of get, set and remove first asks usesSecretService, which settles
 * the choice once and remembers it, so one store object never switches halfway. On the service
 * path a GError decides failure; on the file path the whole map is read, changed and written back.
 */
#include "platform/CredentialStore.h"

#include <libsecret/secret.h>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "platform/Log.h"

namespace engine {

namespace {

// Items are told apart by the data folder too, so two installations (or tests over temporary
// folders) never read each other's secrets.
const SecretSchema kSchema = {"org.lingqi.Credential",
                              SECRET_SCHEMA_NONE,
                              {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                               {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

// The error's message, and frees it.
std::string take(GError* error) {
  // The message belongs to the error, so it is copied before the error is freed. error must not be
  // null.
  std::string message = error->message != nullptr ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

}  // namespace

// folder_ is declared before file_ and so is set first; file_ is built from it because dataFolder
// has been moved from by then.
CredentialStore::CredentialStore(std::filesystem::path dataFolder, Backend backend)
    : folder_(std::move(dataFolder)), file_(folder_ / fileName), backend_(backend) {}

// Probes the service with a lookup and judges by the error alone: finding no item is still an
// answer, so the service counts as present. With FileOnly the service is not contacted at all.
bool CredentialStore::usesSecretService() {
  if (secretService_) {
    return *secretService_;
  }
  if (backend_ == Backend::FileOnly) {
    secretService_ = false;
    return false;
  }
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(&kSchema, nullptr, &error, "folder", folder_.c_str(),
                                             "key", "", nullptr);
  // The probe's result is not needed, and freeing null is allowed.
  secret_password_free(found);
  secretService_ = error == nullptr;
  if (error != nullptr) {
    Log::info("no Secret Service (" + take(error) + "); secrets go to " + file_.string());
  }
  return *secretService_;
}

std::optional<std::string> CredentialStore::get(const std::string& key) {
  if (!usesSecretService()) {
    const auto secrets = readFile();
    const auto found = secrets.find(key);
    return found != secrets.end() ? std::optional(found->second) : std::nullopt;
  }
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(&kSchema, nullptr, &error, "folder", folder_.c_str(),
                                             "key", key.c_str(), nullptr);
  // The lookup returns null both on failure and when no item matches; only the error tells them
  // apart, so it is tested first.
  if (error != nullptr) {
    Log::error("the Secret Service could not read \"" + key + "\": " + take(error));
    return std::nullopt;
  }
  if (found == nullptr) {
    return std::nullopt;
  }
  // The returned text is libsecret's own allocation, so it is copied out before being freed.
  std::string secret = found;
  secret_password_free(found);
  return secret;
}

bool CredentialStore::set(const std::string& key, const std::string& secret) {
  if (!usesSecretService()) {
    auto secrets = readFile();
    secrets[key] = secret;
    return writeFile(secrets);
  }
  GError* error = nullptr;
  // The label is for people looking through their keyring; lookups go by the folder and key
  // attributes. Storing again under the same attributes updates the item instead of adding a
  // second one.
  const std::string label = "lingqi " + key;
  const bool stored = secret_password_store_sync(&kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                 secret.c_str(), nullptr, &error, "folder",
                                                 folder_.c_str(), "key", key.c_str(), nullptr);
  if (error != nullptr) {
    Log::error("the Secret Service could not store \"" + key + "\": " + take(error));
    return false;
  }
  return stored;
}

bool CredentialStore::remove(const std::string& key) {
  if (!usesSecretService()) {
    auto secrets = readFile();
    // Nothing was erased, so the file already lacks the key and is not rewritten.
    if (secrets.erase(key) == 0) {
      return true;
    }
    return writeFile(secrets);
  }
  GError* error = nullptr;
  // The result is ignored on purpose: false without an error means that nothing matched, which
  // counts as removed.
  secret_password_clear_sync(&kSchema, nullptr, &error, "folder", folder_.c_str(), "key",
                             key.c_str(), nullptr);
  if (error != nullptr) {
    Log::error("the Secret Service could not delete \"" + key + "\": " + take(error));
    return false;
  }
  return true;
}

std::map<std::string, std::string> CredentialStore::readFile() const {
  std::map<std::string, std::string> secrets;
  const auto text = Files::readText(file_);
  if (!text) {
    return secrets;
  }
  // With exceptions turned off, malformed text gives a discarded value. That is not an object
  // either, so bad syntax and a wrong top-level type take the same branch below.
  const auto json = nlohmann::json::parse(*text, nullptr, false);
  if (!json.is_object()) {
    Log::error("the secrets file " + file_.string() + " is unreadable; it is treated as empty");
    return secrets;
  }
  for (const auto& [key, value] : json.items()) {
    if (value.is_string()) {
      secrets[key] = value.get<std::string>();
    }
  }
  return secrets;
}

// Replaces the whole file with the given map, so callers pass every secret that is to remain. The
// folder is made first because the atomic write puts its temporary file there.
bool CredentialStore::writeFile(const std::map<std::string, std::string>& secrets) const {
  Files::createDirectories(folder_);
  // The temporary file is created readable by the user alone (0600), and the rename keeps that.
  const std::string text =
      nlohmann::json(secrets).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!Files::writeAtomically(file_, text)) {
    Log::error("could not write the secrets file " + file_.string());
    return false;
  }
  return true;
}

}  // namespace engine
