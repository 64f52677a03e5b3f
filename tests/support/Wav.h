#pragma once

#include <cstdint>
#include <string>

namespace kvlma::test {

inline std::string le32(std::uint32_t v) {
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>((v >> 16) & 0xFF),
            static_cast<char>((v >> 24) & 0xFF)};
}
inline std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A silent PCM WAV of the given length: 8000 samples per second, mono, 16 bit, so 16000 bytes per
// second. With a LIST chunk (of odd size, so padded) before "data", a reader must walk the chunks.
inline std::string pcmWav(double seconds, bool withListChunk = false) {
    const auto dataBytes = static_cast<std::uint32_t>(seconds * 16000);
    const std::string fmt = le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const std::string list = withListChunk ? "LIST" + le32(5) + "INFOx" + std::string(1, '\0') : std::string();
    const std::string body =
        "WAVE" + std::string("fmt ") + le32(16) + fmt + list + "data" + le32(dataBytes) + std::string(dataBytes, '\0');
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

}  // namespace kvlma::test
