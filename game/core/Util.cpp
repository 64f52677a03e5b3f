#include "game/core/Util.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Clock.h"
#include "engine/base/Random.h"
#include "game/core/SaveDataManager.h"

using boost::multiprecision::cpp_int;

namespace {

std::array<std::string, Util::SUFFIX_COUNT> buildSuffix() {
    std::array<std::string, Util::SUFFIX_COUNT> units;
    std::size_t i = 0;
    for (const char* unit : {"k", "M", "G", "T"}) units[i++] = unit;
    for (char c = 'a'; c <= 'z'; ++c) units[i++] = std::string(2, c);
    for (char c = 'A'; c <= 'Z'; ++c) units[i++] = std::string(2, c);
    for (char digit = '1'; digit <= '6'; ++digit) {
        for (char c = 'A'; c <= 'Z'; ++c) units[i++] = std::string{c, digit};
    }
    return units;
}

}  // namespace

const std::array<std::string, Util::SUFFIX_COUNT> Util::suffix = buildSuffix();
double Util::nowTimePoint = engine::nowSeconds();
std::unique_ptr<std::mt19937> Util::mt;
int Util::deviceLanguageCode = 0;  // the engine's English

std::string Util::cppIntToSymbol(const cpp_int& n) {
    std::string digits = n.str();
    if (n < 1000) return digits;

    const std::size_t length = digits.size();
    const std::size_t unit = std::min((length - 1) / 3 - 1, SUFFIX_COUNT - 1);
    const std::size_t leading = length - 3 * (unit + 1);
    return digits.substr(0, leading) + "." + digits.substr(leading, 2) + suffix[unit];
}

cpp_int Util::calcExponential(float mantissa, std::int32_t exponent) {
    const double scaled = static_cast<double>(mantissa) * 1000000.0;
    cpp_int value(std::trunc(scaled));
    if (exponent > 0) value *= boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(exponent));
    return value / 1000000;
}

std::vector<std::string> Util::splitString(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        std::string::size_type end = text.find(delimiter, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::string Util::convertBr(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            result += '\n';
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

int Util::getLang(unsigned int code) {
    switch (code) {
        case 9:
            return 0;
        case 1:
            return 2;
        case 19:
            return 3;
        default:
            return 1;
    }
}

int Util::getLang() {
    const int code = SaveDataManager::getInstance()->getLanguageType(deviceLanguageCode);
    return getLang(static_cast<unsigned int>(code));
}

void Util::setDeviceLanguageCode(int code) { deviceLanguageCode = code; }

int Util::getDeviceLanguageCode() { return deviceLanguageCode; }

double Util::now() { return nowTimePoint; }

void Util::updateNow() { nowTimePoint = engine::nowSeconds(); }

std::uint32_t Util::random() {
    if (!mt) mt = std::make_unique<std::mt19937>(engine::randomDevice());
    return (*mt)();
}

std::mt19937* Util::getMt() { return mt.get(); }

void Util::seedRandom(std::uint32_t seed) { mt = std::make_unique<std::mt19937>(seed); }
