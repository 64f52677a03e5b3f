#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

// Static helpers every part of the game uses: the text form of big numbers, master-data amounts,
// the language index, the shared random generator and the cached clock.
class Util {
public:
    Util() = delete;

    // The units of cppIntToSymbol: unit i stands for 10^(3 * (i + 1)) ("k" … "T", "aa" … "zz",
    // "AA" … "ZZ", "A1" … "Z1" up to "A6" … "Z6").
    static constexpr std::size_t SUFFIX_COUNT = 212;
    static const std::array<std::string, SUFFIX_COUNT> suffix;

    // Below 1000 and negative: plain digits. Otherwise the leading digits, a point, the next two
    // digits (truncated) and a unit: 12345 gives "12.34k". From 640 digits on the unit stays "Z6"
    // and more than three digits lead.
    static std::string cppIntToSymbol(const boost::multiprecision::cpp_int& n);

    // A master-data amount: trunc(mantissa * 10^6) * 10^exponent / 10^6, truncating toward zero.
    // A zero or negative exponent counts as 0.
    static boost::multiprecision::cpp_int calcExponential(float mantissa, std::int32_t exponent);

    // The pieces between the delimiters, in order, without empty pieces.
    static std::vector<std::string> splitString(const std::string& text, char delimiter);

    // Every backslash followed by 'n' becomes a line feed.
    static std::string convertBr(const std::string& text);

    // The language index of an engine language code: 9 Japanese gives 0, 1 Chinese gives 2
    // (Traditional Chinese), 19 gives 3 (Simplified Chinese), any other code 1 (English).
    static int getLang(unsigned int code);
    // The language index of the saved "language_type" (read on every call). Its first read once the
    // save database exists stores the device's language; before that the device's language answers
    // and nothing is written.
    static int getLang();
    // The device's language code in the engine's numbering (0 English until it is set).
    static void setDeviceLanguageCode(int code);
    static int getDeviceLanguageCode();

    // The cached instant in seconds since the epoch; the same until the next updateNow.
    static double now();
    // Reads the clock into the cached instant.
    static void updateNow();

    // The next value of the shared generator (MT19937, seeded once from the random device on the
    // first call).
    static std::uint32_t random();
    // The shared generator, or null before the first random().
    static std::mt19937* getMt();
    // Tests: (re)creates the shared generator with a fixed seed, so the draws that follow repeat.
    static void seedRandom(std::uint32_t seed);

private:
    static double nowTimePoint;
    static int deviceLanguageCode;
    static std::unique_ptr<std::mt19937> mt;
};
