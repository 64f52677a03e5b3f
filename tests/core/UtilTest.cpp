#include "game/core/Util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"

using boost::multiprecision::cpp_int;

namespace {

cpp_int tenTo(unsigned exponent) { return boost::multiprecision::pow(cpp_int(10), exponent); }

TEST(UtilSuffix, Has212UnitsInTheirOrder) {
    ASSERT_EQ(Util::suffix.size(), 212u);
    EXPECT_EQ(Util::suffix[0], "k");
    EXPECT_EQ(Util::suffix[3], "T");
    EXPECT_EQ(Util::suffix[4], "aa");
    EXPECT_EQ(Util::suffix[29], "zz");
    EXPECT_EQ(Util::suffix[30], "AA");
    EXPECT_EQ(Util::suffix[55], "ZZ");
    EXPECT_EQ(Util::suffix[56], "A1");
    EXPECT_EQ(Util::suffix[81], "Z1");
    EXPECT_EQ(Util::suffix[82], "A2");
    EXPECT_EQ(Util::suffix[211], "Z6");
}

TEST(UtilCppIntToSymbol, ShowsPlainOrTruncatedWithAUnit) {
    struct Case {
        cpp_int value;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {999, "999"},
        {-5000, "-5000"},
        {-cpp_int(tenTo(20)), "-1" + std::string(20, '0')},
        {1000, "1.00k"},
        {1999, "1.99k"},
        {12345, "12.34k"},
        {123456, "123.45k"},
        {999999, "999.99k"},
        {1000000, "1.00M"},
        {1234567, "1.23M"},
        {tenTo(12), "1.00T"},
        {tenTo(15), "1.00aa"},
        {tenTo(15) * 999, "999.00aa"},
        {tenTo(93), "1.00AA"},
        {tenTo(171), "1.00A1"},
        {tenTo(636), "1.00Z6"},
        {tenTo(638) * 9, "900.00Z6"},
        {tenTo(639) * 2, "2000.00Z6"},  // 640 digits: four leading digits, the unit stays Z6
        {tenTo(645) * 123, "123000000000.00Z6"},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::cppIntToSymbol(c.value), c.text) << c.value.str();
}

// The text as it was first written: every digit written out, then cut.
std::string symbolFromAllDigits(const cpp_int& n) {
    std::string digits = n.str();
    if (n < 1000) return digits;
    const std::size_t length = digits.size();
    const std::size_t unit = std::min((length - 1) / 3 - 1, Util::SUFFIX_COUNT - 1);
    const std::size_t leading = length - 3 * (unit + 1);
    return digits.substr(0, leading) + "." + digits.substr(leading, 2) + Util::suffix[unit];
}

TEST(UtilCppIntToSymbol, GivesTheTextOfAllDigitsCutForEveryLengthAndBoundary) {
    std::vector<cpp_int> values = {
        cpp_int(std::numeric_limits<std::uint64_t>::max()),
        cpp_int(std::numeric_limits<std::uint64_t>::max()) + 1,
        cpp_int(std::numeric_limits<std::uint64_t>::max()) - 1,
        cpp_int(std::numeric_limits<std::int64_t>::max()),
        -cpp_int(std::numeric_limits<std::uint64_t>::max()) * 1000,
        -1,
    };
    // Around every power of ten up to well past the last unit, where the digit count turns over
    // and the estimate from the bit count is most likely off by one.
    for (unsigned k = 0; k <= 700; ++k) {
        const cpp_int power = tenTo(k);
        for (cpp_int value : std::vector<cpp_int>{power - 1, power, power + 1, power * 7 + power / 3, power * 2 - 1})
            values.push_back(value);
    }
    // Around every power of two up to 2400 bits (723 digits).
    for (unsigned bit = 0; bit <= 2400; ++bit) {
        const cpp_int power = cpp_int(1) << bit;
        for (cpp_int value : std::vector<cpp_int>{power - 1, power, power + 1}) values.push_back(value);
    }
    // Digits of every kind, from one to 720 of them.
    std::mt19937 random(20240611);
    for (int length = 1; length <= 720; ++length) {
        std::string digits(static_cast<std::size_t>(length), '0');
        for (char& digit : digits) digit = static_cast<char>('0' + random() % 10);
        if (digits[0] == '0') digits[0] = '1';
        values.emplace_back(digits);
    }
    for (const cpp_int& value : values) {
        ASSERT_EQ(Util::cppIntToSymbol(value), symbolFromAllDigits(value)) << value.str();
        ASSERT_EQ(Util::cppIntToSymbol(-value), symbolFromAllDigits(-value)) << "-" << value.str();
    }
    // Amounts that come again among others, more of them than the texts kept from before.
    const std::vector<cpp_int> amounts = {1234, tenTo(40) * 7, tenTo(600) + 5, 999999, tenTo(19), tenTo(300) * 42};
    for (int i : {0, 1, 0, 2, 3, 4, 5, 0, 5, 1, 2, 2, 4, 0, 3, 5, 1}) {
        const cpp_int& amount = amounts[static_cast<std::size_t>(i)];
        ASSERT_EQ(Util::cppIntToSymbol(amount), symbolFromAllDigits(amount)) << i;
    }
}

TEST(UtilCalcExponential, ScalesByAMillionAndTruncatesTowardZero) {
    struct Case {
        float mantissa;
        int exponent;
        cpp_int value;
    };
    const std::vector<Case> cases = {
        {1.5f, 3, 1500},
        {1.5f, 2, 150},
        {-1.5f, 2, -150},
        {-1.5f, 0, -1},
        {2.5f, 0, 2},
        {2.5f, -4, 2},  // a negative exponent counts as 0
        {0.0000001f, 0, 0},
        {0.0000001f, 7, 0},  // trunc(0.1) = 0 before the power of ten
        {1.0f, 100, tenTo(100)},
        {-0.0000009f, 6, 0},       // both truncations go toward zero
        {1.2345678f, 5, 123456},   // the last place below 10^6 is cut
        {1.2345678f, 6, 1234567},  // from 10^6 on nothing is cut after the first truncation
        {-2.5f, 6, -2500000},
        {123.456f, 0, 123},
        {3.0e30f, 0, cpp_int("2999999894026671207801419726848")},  // beyond 64 bits, exactly as the float holds it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Util::calcExponential(c.mantissa, c.exponent), c.value) << c.mantissa << " e" << c.exponent;
    }
}

TEST(UtilGetLang, MapsEngineCodesToLanguageIndexes) {
    const std::vector<std::pair<unsigned, int>> cases = {{9, 0}, {1, 2},  {19, 3},         {0, 1},
                                                         {2, 1}, {20, 1}, {4000000000u, 1}};
    for (auto [code, index] : cases) EXPECT_EQ(Util::getLang(code), index) << code;
}

TEST(UtilStrings, SplitDropsEmptyPiecesAndConvertBrTurnsMarksIntoLineFeeds) {
    using List = std::vector<std::string>;
    EXPECT_EQ(Util::splitString("a,,b", ','), (List{"a", "b"}));
    EXPECT_EQ(Util::splitString(",a,b,", ','), (List{"a", "b"}));
    EXPECT_EQ(Util::splitString("", ','), List{});
    EXPECT_EQ(Util::splitString(",,,", ','), List{});
    EXPECT_EQ(Util::splitString("one", ','), (List{"one"}));

    EXPECT_EQ(Util::convertBr("a\\nb"), "a\nb");
    EXPECT_EQ(Util::convertBr("a\nb\\n\\n"), "a\nb\n\n");
    EXPECT_EQ(Util::convertBr("\\\\n"), "\\\n");  // the pair is the backslash right before the n
    EXPECT_EQ(Util::convertBr("end\\"), "end\\");
}

TEST(UtilClock, NowStaysCachedUntilUpdateNow) {
    auto clock = std::make_shared<engine::ManualClock>(1'000'000'000'000'000'000LL);
    engine::setClock(clock);
    Util::updateNow();
    EXPECT_DOUBLE_EQ(Util::now(), 1e9);

    clock->advanceSeconds(2.5);
    EXPECT_DOUBLE_EQ(Util::now(), 1e9) << "no clock reading without updateNow";
    EXPECT_DOUBLE_EQ(Util::now(), Util::now());
    Util::updateNow();
    EXPECT_DOUBLE_EQ(Util::now(), 1e9 + 2.5);
    engine::setClock(nullptr);
}

TEST(UtilRandom, SeedsOnceFromTheRandomDeviceOnFirstUse) {
    EXPECT_EQ(Util::getMt(), nullptr);
    engine::setRandomSequence({12345u, 99u});
    std::mt19937 expected(12345u);
    const std::uint32_t first = Util::random();
    ASSERT_NE(Util::getMt(), nullptr);
    EXPECT_EQ(first, expected());
    EXPECT_EQ(Util::random(), expected()) << "never re-seeded";
    engine::setRandomSource({});

    Util::seedRandom(5489u);
    std::mt19937 fixed(5489u);
    EXPECT_EQ(Util::random(), fixed());
}

}  // namespace
