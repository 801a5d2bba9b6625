#pragma once

#include <optional>
#include <string>

// Password hashes and bearer tokens on libsodium: argon2id hashes with their own salt and
// settings, tokens of 256 random bits of which only a hash is ever stored.
class Credentials {
 public:
  // Must succeed once before any other call.
  static bool init();

  static std::optional<std::string> hashPassword(const std::string& password);
  static bool verifyPassword(const std::string& hash, const std::string& password);
  // Costs the same as a verification; keeps a refusal for an unknown name as slow as any other.
  static void verifyNothing(const std::string& password);

  static std::string newToken();
  static std::string tokenHash(const std::string& token);
  static bool isTokenShaped(const std::string& token);

  // A uniform whole number from 0 to bound - 1.
  static int randomBelow(int bound);
};
