/*
 * Makes salted password hashes for projects, reads them back and checks typed passwords against
 * them. Parse is the single gate for stored hash text: both the form test and the password check
 * go through it, so they refuse the same inputs. A check repeats the derivation with the salt and
 * round count held in the text, then compares digests. A project's older key is decoded, brought
 * to UTF-8 and hashed by the same path as a new password.
 */
#include "fusebay/projects/project_key.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "fusebay/common/secrets.h"
#include "base/text.h"
#include "fusebay/projects/project_file.h"

namespace fb {
namespace {

// Written into each new hash and compared exactly by Parse, so changing it makes every stored hash
// unreadable.
constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kDigestBytes = 32;

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 0x0F];
  }
  return s;
}

// Accepts both letter cases; empty text succeeds with no bytes, so callers check the length. After
// a failure, out may hold the bytes read so far.
bool FromHex(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint8_t b = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + i + 2, b, 16);
    // from_chars stops at the first non-hex character and still reports success: "1g" reads as 1
    // with one character used, which only the pointer test catches.
    if (r.ec != std::errc() || r.ptr != text.data() + i + 2) return false;
    out.push_back(b);
  }
  return true;
}

bool Derive(std::string_view password, const std::vector<std::uint8_t>& salt, int iterations,
            std::array<std::uint8_t, kDigestBytes>& digest) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(digest.size()), digest.data()) == 1;
}

struct ParsedHash {
  int iterations = 0;
  std::vector<std::uint8_t> salt;
  std::vector<std::uint8_t> digest;
};

std::optional<ParsedHash> Parse(std::string_view hash) {
  std::array<std::string_view, 4> parts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto cut = hash.find('$');
    // The first three parts must end in '$' and the fourth must not, so three or five parts are
    // both refused.
    if ((cut == std::string_view::npos) != (i == parts.size() - 1)) return std::nullopt;
    parts[i] = hash.substr(0, cut);
    hash = cut == std::string_view::npos ? std::string_view() : hash.substr(cut + 1);
  }
  ParsedHash p;
  if (parts[0] != kScheme) return std::nullopt;
  const auto r = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), p.iterations);
  if (r.ec != std::errc() || r.ptr != parts[1].data() + parts[1].size()) return std::nullopt;
  if (p.iterations < kProjectKeyMinIterations || p.iterations > kProjectKeyMaxIterations) return std::nullopt;
  // Salts of 1 to 64 bytes are read, though new ones have 16; the digest length must be exact.
  if (!FromHex(parts[2], p.salt) || p.salt.empty() || p.salt.size() > 64) return std::nullopt;
  if (!FromHex(parts[3], p.digest) || p.digest.size() != kDigestBytes) return std::nullopt;
  return p;
}

}  // namespace

std::string DecodeProjectKey(std::string_view key) {
  if (key.empty()) return {};
  const auto k = static_cast<unsigned char>(static_cast<unsigned char>(key[0]) & 0x0F);
  const std::string_view rest = key.substr(1);
  std::string password;
  // Positions 8, 16, ... counted from 1; a trailing partial group still yields one character,
  // taken past the end as code 0, so it decodes to k.
  for (std::size_t pos = 8; pos - 8 < rest.size(); pos += 8) {
    // With 9 characters after the lead, position 8 reads rest[7] and position 16 lies past the
    // end; with 16, the loop ends after position 16.
    const unsigned char c = pos <= rest.size() ? static_cast<unsigned char>(rest[pos - 1]) : 0;
    password += static_cast<char>(c ^ k);
  }
  return password;
}

std::string HashProjectPassword(std::string_view password, int iterations) {
  // The same limits as in Parse, so a hash made here can be read back.
  if (iterations < kProjectKeyMinIterations || iterations > kProjectKeyMaxIterations) return {};
  std::vector<std::uint8_t> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return {};
  std::array<std::uint8_t, kDigestBytes> digest{};
  if (!Derive(password, salt, iterations, digest)) return {};
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" +
         Hex(salt.data(), salt.size()) + "$" + Hex(digest.data(), digest.size());
}

bool IsProjectKeyHash(std::string_view hash) { return Parse(hash).has_value(); }

bool ProjectPasswordMatches(std::string_view hash, std::string_view password) {
  const auto parsed = Parse(hash);
  if (!parsed) return false;
  std::array<std::uint8_t, kDigestBytes> digest{};
  if (!Derive(password, parsed->salt, parsed->iterations, digest)) return false;
  return SecretsEqual(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
      std::string_view(reinterpret_cast<const char*>(parsed->digest.data()), parsed->digest.size()));
}

bool ProjectPasswordAccepts(std::string_view hash, std::string_view typed) {
  return hash.empty() ? typed.empty() : ProjectPasswordMatches(hash, typed);
}

std::string ProjectKeyHashOf(const ProjectValues& values) {
  // The stored hash wins over a legacy key and is returned unparsed.
  if (!values.KeyHash.empty()) return values.KeyHash;
  // The legacy key scrambles the password's code-page bytes; the prompt gives UTF-8.
  const std::string decoded = DecodeProjectKey(values.LegacyKey);
  if (decoded.empty()) return {};
  std::string password;
  // Bytes that do not convert from GBK are hashed as they are. The salt is random, so each call
  // for a legacy key returns a different hash and runs all the rounds again.
  if (!GbkToUtf8(decoded, password)) password = decoded;
  return HashProjectPassword(password);
}

}  // namespace fb
