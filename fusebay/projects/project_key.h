#pragma once
// The project password. Projects store it as "pbkdf2-sha256$<iterations>$<salt hex>$<digest hex>"
// under [Secrity] KeyHash, with a random salt, so two saves of one password differ and the file
// never holds the password. Older projects hold a scrambled form under [Secrity] Key; it is
// decoded once at open and hashed at once.

#include <string>
#include <string_view>

namespace fb {

struct ProjectValues;

inline constexpr int kProjectKeyIterations = 120000;
// Hashes with fewer or more rounds are refused: a project is outside input, and every password
// check runs its rounds on the window's thread. The cap leaves room above what we write.
inline constexpr int kProjectKeyMinIterations = 1000;
inline constexpr int kProjectKeyMaxIterations = 1000000;
static_assert(kProjectKeyIterations * 8 <= kProjectKeyMaxIterations);

// The scrambled key text of older projects: a lead character L, then for each password character
// seven filler characters and the character XOR (L AND 0x0F). A trailing partial group yields one
// more character. "" for an empty key.
std::string DecodeProjectKey(std::string_view key);

// A new hash of the password with a fresh random salt; "" when the random source fails.
std::string HashProjectPassword(std::string_view password,
                                int iterations = kProjectKeyIterations);
// Whether the text is a hash of our form within the allowed rounds.
bool IsProjectKeyHash(std::string_view hash);
// Whether the password gives the hash; compared in constant time. False for a malformed hash.
bool ProjectPasswordMatches(std::string_view hash, std::string_view password);
// What a password prompt accepts: the empty password for a project without one, else the
// password of the hash.
bool ProjectPasswordAccepts(std::string_view hash, std::string_view typed);

// The password hash of an opened project: KeyHash when present, else the legacy key decoded and
// hashed (empty key or empty password: no password). A KeyHash of another form is kept as it is,
// so that no password matches it and the project opens protected.
std::string ProjectKeyHashOf(const ProjectValues& values);

}  // namespace fb
