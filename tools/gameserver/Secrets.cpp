/*
 * Generates random tokens and credentials, digests tokens, hashes passwords and encrypts short
 * texts, all through OpenSSL. Callers hold the state: these functions share only constants and
 * helpers, so they can be called in any order, except that open needs a blob made by seal and
 * passwordMatches a hash made by hashPassword with the same salt. Failures in the generator, key
 * derivation, hashing or sealing throw, while open answers an unusable blob with an empty result.
 */
#include "tools/gameserver/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace gameserver::secrets {
namespace {

// The count isn't stored beside a hash, so changing it makes every password hashed earlier stop
// matching.
constexpr int kPasswordIterations = 10'000;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;

// The high four bits come first, so the byte 0x3f becomes "3f" and the text is twice as long as
// the input.
std::string hex(const unsigned char* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0f]);
    }
    return out;
}

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The token is the HMAC key and the fixed label the message, so the same token gives the same 32
// bytes each time, the size AES-256 needs. Changing the label would leave existing blobs
// unreadable.
std::array<unsigned char, 32> sealKey(std::string_view token) {
    static constexpr std::string_view label = "kvlma backup password";
    std::array<unsigned char, 32> key{};
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()), bytesOf(label), label.size(), key.data(),
             &length) == nullptr) {
        throw std::runtime_error("HMAC failed");
    }
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("the random generator failed");
    }
    return out;
}

// The alphabet must hold 1 to 256 characters. With 36 characters the limit is 256 - 4 = 252: bytes
// 252 to 255 are dropped and each character keeps exactly 7 byte values.
std::string randomText(std::string_view alphabet, std::size_t length) {
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256u - 256u % alphabet.size();
    std::string out;
    while (out.size() < length) {
        // Drawing twice the wanted length usually fills the text in one round; the outer loop
        // draws again when too many bytes were rejected.
        for (unsigned char byte : randomBytes(length * 2)) {
            if (byte >= limit) continue;
            out.push_back(alphabet[byte % alphabet.size()]);
            if (out.size() == length) break;
        }
    }
    return out;
}

std::string newToken() {
    const std::string bytes = randomBytes(32);
    return hex(bytesOf(bytes), bytes.size());
}

std::string tokenDigest(std::string_view token) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(bytesOf(token), token.size(), digest.data());
    return hex(digest.data(), digest.size());
}

// The result is 32 raw bytes, not hex, so it may contain zero bytes and has to be stored as
// binary.
std::string hashPassword(std::string_view password, std::string_view salt) {
    std::string out(32, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), kPasswordIterations, EVP_sha256(),
                          static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data())) != 1) {
        throw std::runtime_error("PBKDF2 failed");
    }
    return out;
}

bool passwordMatches(std::string_view password, std::string_view salt, std::string_view storedHash) {
    const std::string hash = hashPassword(password, salt);
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return hash.size() == storedHash.size() && CRYPTO_memcmp(hash.data(), storedHash.data(), hash.size()) == 0;
}

std::string seal(std::string_view plain, std::string_view token) {
    const auto key = sealKey(token);
    // A fresh nonce for each call matters because GCM loses its protection when a key repeats one.
    // It also starts the output, where open finds it.
    std::string out = randomBytes(kNonceSize);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string cipher(plain.size(), '\0');
    int length = 0;
    std::array<unsigned char, kTagSize> tag{};
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytesOf(out)) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length, bytesOf(plain),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), nullptr, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1) {
        throw std::runtime_error("sealing failed");
    }
    // GCM adds no padding, so a 5-character text gives 12 + 5 + 16 = 33 bytes.
    out += cipher;
    out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    return out;
}

std::optional<std::string> open(std::string_view sealed, std::string_view token) {
    // Without this check the subtraction for the cipher length below would wrap around on a short
    // blob.
    if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
    const auto key = sealKey(token);
    const std::string_view nonce = sealed.substr(0, kNonceSize);
    const std::string_view cipher = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    std::string tag(sealed.substr(sealed.size() - kTagSize));
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string plain(cipher.size(), '\0');
    int length = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytesOf(nonce)) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytesOf(cipher),
                          static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), nullptr, &length) != 1) {
        return std::nullopt;
    }
    // Decryption fills this text before the tag is verified, so it may be returned only after the
    // final step has succeeded.
    return plain;
}

}  // namespace gameserver::secrets
