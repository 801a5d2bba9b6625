/*
 * Turns passwords into self-describing hash strings and makes session tokens as lower-case hex
 * text. Verification reads salt and cost from the stored string, so changing the constants below
 * leaves existing hashes valid.
 */
#include "game/Credentials.h"

#include <sodium.h>

#include <algorithm>

namespace {

// argon2id at 19 MiB and 2 passes: the least that current guidance allows for interactive logins.
constexpr unsigned long long kPasswordOps = 2;
constexpr std::size_t kPasswordMemory = 19u * 1024u * 1024u;
constexpr std::size_t kTokenBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a closing zero: 32 bytes need 65 characters, and 64 remain after
  // the pop.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

}  // namespace

bool Credentials::init() {
  // A repeated call returns 1, which also counts as success.
  return sodium_init() >= 0;
}

std::optional<std::string> Credentials::hashPassword(const std::string& password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), kPasswordOps, kPasswordMemory) !=
      0) {
    return std::nullopt;
  }
  return std::string(hash);
}

bool Credentials::verifyPassword(const std::string& hash, const std::string& password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void Credentials::verifyNothing(const std::string& password) {
  // Made once, at the same cost as real hashes; static initialisation is safe when several hashing
  // threads arrive together.
  static const std::string dummy = hashPassword("lingqi-no-such-account").value_or("");
  verifyPassword(dummy, password);
}

std::string Credentials::newToken() {
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  return toHex(bytes, sizeof bytes);
}

std::string Credentials::tokenHash(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  // No key or salt, so equal tokens give equal digests and a session can be found by its digest.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return toHex(digest, sizeof digest);
}

bool Credentials::isTokenShaped(const std::string& token) {
  // Upper-case hex is refused, as toHex never writes it.
  return token.size() == kTokenBytes * 2 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

int Credentials::randomBelow(int bound) {
  // bound must be positive: a negative one would become a huge unsigned number.
  return static_cast<int>(randombytes_uniform(static_cast<std::uint32_t>(bound)));
}
