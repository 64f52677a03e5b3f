#include "sqlcodec/PageCipher.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

namespace sqlcodec {
namespace {

// The codec encrypts and decrypts until the very end of the process: a connection closed by an exit
// handler or a static destructor rolls its transaction back through the codec. OpenSSL's own exit
// handler would tear the library down before that, so it is never registered: this runs while the
// program loads, before anything else can start OpenSSL with its defaults. What OpenSSL holds is
// given back to the system with the rest of the process.
[[maybe_unused]] const int kCryptoKeptToTheEnd = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);

constexpr std::uint8_t kPad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                   0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                   0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr std::uint8_t kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', 0};

Block md5(const std::uint8_t* data, std::size_t length) {
    Block out{};
    unsigned int outLength = 0;
    EVP_Digest(data, length, out.data(), &outLength, EVP_md5(), nullptr);
    return out;
}

// Fifty more rounds of MD5 over the digest itself.
Block md5Rounds(Block digest) {
    for (int i = 0; i < 50; ++i) digest = md5(digest.data(), digest.size());
    return digest;
}

// A cipher context for one call. Not cached in a thread-local: SQLite may close a database (and
// roll back through the codec) while the program is shutting down.
struct CipherContext {
    CipherContext() : ctx(EVP_CIPHER_CTX_new()) {}
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
    EVP_CIPHER_CTX* ctx;
};

bool isPowerOfTwoPageSize(std::size_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

void putLe32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

void rc4(const std::uint8_t* key, std::size_t keyLength, std::uint8_t* data, std::size_t length) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % keyLength]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0, b = 0;
    for (std::size_t n = 0; n < length; ++n) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

Key deriveKey(std::string_view passphrase) {
    std::uint8_t userPad[32];
    const std::size_t n = passphrase.size() < 32 ? passphrase.size() : 32;
    std::memcpy(userPad, passphrase.data(), n);
    std::memcpy(userPad + n, kPad, 32 - n);

    const Block d = md5Rounds(md5(kPad, sizeof kPad));
    std::uint8_t ownerKey[32];
    std::memcpy(ownerKey, userPad, 32);
    for (int i = 0; i < 20; ++i) {
        std::uint8_t roundKey[16];
        for (int k = 0; k < 16; ++k) roundKey[k] = static_cast<std::uint8_t>(d[k] ^ i);
        rc4(roundKey, sizeof roundKey, ownerKey, sizeof ownerKey);
    }

    std::uint8_t both[64];
    std::memcpy(both, userPad, 32);
    std::memcpy(both + 32, ownerKey, 32);
    return md5Rounds(md5(both, sizeof both));
}

Key pageKey(const Key& key, std::uint32_t page) {
    std::uint8_t input[24];
    std::memcpy(input, key.data(), 16);
    putLe32(input + 16, page);
    std::memcpy(input + 20, "sAlT", 4);
    return md5(input, sizeof input);
}

Block pageIv(std::uint32_t page) {
    std::uint8_t seed[16];
    std::int64_t z = static_cast<std::int64_t>(page) + 1;
    for (int k = 0; k < 4; ++k) {
        const std::int64_t q = z / 52774;
        z = 40692 * (z - 52774 * q) - 3791 * q;
        if (z < 0) z += 2147483399;
        putLe32(seed + 4 * k, static_cast<std::uint32_t>(z));
    }
    return md5(seed, sizeof seed);
}

bool aesCbc(bool encrypt, const Key& key, const Block& iv, const std::uint8_t* in, std::uint8_t* out,
            std::size_t length) {
    CipherContext context;
    EVP_CIPHER_CTX* ctx = context.ctx;
    if (ctx == nullptr) return false;
    if (EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int produced = 0;
    if (EVP_CipherUpdate(ctx, out, &produced, in, static_cast<int>(length)) != 1) return false;
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx, out + produced, &tail) != 1) return false;
    return static_cast<std::size_t>(produced + tail) == length;
}

bool isCurrentLayoutPage1(const std::uint8_t* first24) {
    const std::size_t ps = (static_cast<std::size_t>(first24[16]) << 8) | (static_cast<std::size_t>(first24[17]) << 16);
    return isPowerOfTwoPageSize(ps) && first24[21] == 0x40 && first24[22] == 0x20 && first24[23] == 0x20;
}

std::size_t plainHeaderPageSize(const std::uint8_t* header) {
    std::size_t ps = (static_cast<std::size_t>(header[16]) << 8) | header[17];
    if (ps == 1) ps = 65536;
    return isPowerOfTwoPageSize(ps) ? ps : 0;
}

bool encryptPage(const Key& key, std::uint32_t page, const std::uint8_t* in, std::uint8_t* out, std::size_t pageSize,
                 Page1Layout layout) {
    const Key k = pageKey(key, page);
    const Block iv = pageIv(page);
    if (page != 1 || layout == Page1Layout::Old) return aesCbc(true, k, iv, in, out, pageSize);

    // Current layout of page 1: encrypt bytes 16.. as one run and store its first 8 bytes where
    // the magic's second half was, so bytes 16..23 stay readable in plain.
    std::vector<std::uint8_t> body(pageSize - 16);
    if (!aesCbc(true, k, iv, in + 16, body.data(), body.size())) return false;
    std::uint8_t magic[16];
    if (!aesCbc(true, k, iv, kMagic, magic, 16)) return false;
    std::memcpy(out, magic, 8);
    std::memcpy(out + 8, body.data(), 8);
    std::memcpy(out + 16, in + 16, 8);
    std::memcpy(out + 24, body.data() + 8, body.size() - 8);
    return true;
}

bool decryptPage(const Key& key, std::uint32_t page, const std::uint8_t* in, std::uint8_t* out, std::size_t pageSize) {
    const Key k = pageKey(key, page);
    const Block iv = pageIv(page);
    if (page != 1) return aesCbc(false, k, iv, in, out, pageSize);

    if (isCurrentLayoutPage1(in)) {
        std::vector<std::uint8_t> body(pageSize - 16);
        std::memcpy(body.data(), in + 8, 8);
        std::memcpy(body.data() + 8, in + 24, body.size() - 8);
        if (!aesCbc(false, k, iv, body.data(), out + 16, body.size())) return false;
        if (std::memcmp(out + 16, in + 16, 8) == 0) {
            std::memcpy(out, kMagic, 16);
            return true;
        }
        // Not our key: fall through and try the old layout, which can look alike by chance.
    }
    if (!aesCbc(false, k, iv, in, out, pageSize)) return false;
    return std::memcmp(out, kMagic, 16) == 0;
}

std::size_t pageSizeOfEncrypted(const Key& key, const std::uint8_t* first32) {
    const Key k = pageKey(key, 1);
    const Block iv = pageIv(1);
    std::uint8_t plain[32];
    if (isCurrentLayoutPage1(first32)) {
        // The first decrypted block of the body must repeat the plain bytes 16..23.
        std::uint8_t block[16];
        std::memcpy(block, first32 + 8, 8);
        std::memcpy(block + 8, first32 + 24, 8);
        if (aesCbc(false, k, iv, block, plain, 16) && std::memcmp(plain, first32 + 16, 8) == 0) {
            std::uint8_t header[24] = {};
            std::memcpy(header + 16, first32 + 16, 8);
            return plainHeaderPageSize(header);
        }
    }
    if (!aesCbc(false, k, iv, first32, plain, 32)) return 0;
    if (std::memcmp(plain, kMagic, 16) != 0) return 0;
    return plainHeaderPageSize(plain);
}

}  // namespace sqlcodec
