#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The server's secrets: random tokens and backup credentials from OpenSSL's generator, token
// digests (the database keeps no token in the clear), salted password hashes, and the backup
// password sealed under a key only the owner's token gives.
namespace gameserver::secrets {

// `length` characters drawn uniformly from `alphabet`.
std::string randomText(std::string_view alphabet, std::size_t length);
// A fresh user token: 32 random bytes as 64 lower-case hex digits.
std::string newToken();
std::string randomBytes(std::size_t count);

// SHA-256 of the text as lower-case hex; the key under which a token is looked up.
std::string tokenDigest(std::string_view token);

// PBKDF2-HMAC-SHA256 of the password with the salt.
std::string hashPassword(std::string_view password, std::string_view salt);
// Constant-time comparison of the password's hash with the stored hash.
bool passwordMatches(std::string_view password, std::string_view salt, std::string_view storedHash);

// AES-256-GCM with a key derived from the token: nonce, cipher text and tag in one blob.
std::string seal(std::string_view plain, std::string_view token);
// Nothing when the blob was not sealed with this token or was altered.
std::optional<std::string> open(std::string_view sealed, std::string_view token);

}  // namespace gameserver::secrets
