#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The AES-128 page cipher of our encrypted databases. A passphrase becomes a 16-byte key (the
// PDF-style derivation with MD5 and RC4); every page is AES-128-CBC encrypted with a key and an
// initial vector of its own, both derived from the page number. There is no salt and no MAC, so
// the same page always encrypts to the same bytes.
namespace sqlcodec {

using Key = std::array<std::uint8_t, 16>;
using Block = std::array<std::uint8_t, 16>;

// The 16-byte database key of a passphrase (only its first 32 bytes count).
Key deriveKey(std::string_view passphrase);

// The AES key and the CBC initial vector of page p (1-based).
Key pageKey(const Key& key, std::uint32_t page);
Block pageIv(std::uint32_t page);

// RC4 of data with the key, in place (used by the key derivation).
void rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length);

// AES-128-CBC without padding; length is a multiple of 16. in and out may not overlap unless equal.
// Returns false when the cipher library fails.
[[nodiscard]] bool aesCbc(bool encrypt, const Key& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t length);

// The two layouts of page 1. Current: the magic's first 8 bytes encrypted on their own, header
// bytes 16..23 in plain (so SQLite can read the page size before the key is given), the rest of
// the page one CBC run. Old: page 1 encrypted as a whole like every other page. We only ever
// write the current layout; the old one is read, and written only to reproduce old files.
enum class Page1Layout { Current, Old };

// Encrypts one whole page (pageSize bytes, a power of two of 512 .. 65536). in and out must not overlap.
[[nodiscard]] bool encryptPage(const Key& key, std::uint32_t page, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t pageSize, Page1Layout layout = Page1Layout::Current);

// Decrypts a page. Page 1 in either layout; false when page 1 does not decrypt to a database
// header under this key (out then holds the undecoded garbage, which SQLite rejects as
// "file is not a database").
[[nodiscard]] bool decryptPage(const Key& key, std::uint32_t page, const std::uint8_t* in, std::uint8_t* out,
                               std::size_t pageSize);

// True when the file bytes 16..23 of page 1 are a plain header tail, which is what the current
// layout keeps: a page size (power of two in 512 .. 65536) and 40 20 20 at bytes 21..23.
bool isCurrentLayoutPage1(const std::uint8_t* first24);

// The page size of an encrypted database from the start of its file (at least 32 bytes): read
// from the plain header tail of the current layout, or from the first two decrypted blocks of the
// old layout. 0 when neither gives a database header under this key.
std::size_t pageSizeOfEncrypted(const Key& key, const std::uint8_t* first32);

// The page size field of a plain header (bytes 16..17, where 1 means 65536); 0 when invalid.
std::size_t plainHeaderPageSize(const std::uint8_t* header);

}  // namespace sqlcodec
