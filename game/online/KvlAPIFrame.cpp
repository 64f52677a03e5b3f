// What every endpoint shares: the static state, the base URL and token, the request builder and the
// reading of decimal texts.
#include <limits>

#include "config/Settings.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"

// userRanking and rankingInfo describe the same ranking answer and are set together;
// initRankingScore relies on them matching.
int KvlAPI::userRanking = 0;
std::vector<int> KvlAPI::rankingIdsForReward;
std::string KvlAPI::rankingInfo;
bool KvlAPI::requestQueueSending = false;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The sign and the digit run of a decimal text, as the usual decimal reading finds them.
struct DecimalText {
    bool negative = false;
    // A view into the caller's text, valid only as long as that text lives.
    std::string_view digits;
};

DecimalText splitDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    DecimalText result;
    // The sign is consumed even when no digit follows, so "-" gives an empty digit run, which the
    // readers turn into 0. " -12ab" gives negative with the digits "12".
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) result.negative = text[i++] == '-';
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    result.digits = text.substr(start, i - start);
    return result;
}

}  // namespace

std::string KvlAPI::getRequestQueueKindString(int kind) {
    switch (kind) {
        case Catalog:
            return "Catalog";
        case UserUpdate:
            return "UserUpdate";
        case Diamond:
            return "Diamond";
        default:
            return "";
    }
}

int KvlAPI::getRequestQueueKind(const std::string& kind) {
    if (kind == "Catalog") return Catalog;
    if (kind == "UserUpdate") return UserUpdate;
    if (kind == "Diamond") return Diamond;
    return -1;
}

std::string KvlAPI::getBaseUrl() { return kvlma::settings::gameServerUrl(); }

std::string KvlAPI::getToken() { return SaveDataManager::getInstance()->getToken(); }

KvlAPI::StringMap KvlAPI::tokenQuery(const std::string& token) { return {{"token", token}}; }

// The path is appended as it is to a base URL ending in "/", so it must not begin with one.
void KvlAPI::send(mlt::Http::Method method, const std::string& path, const StringMap& query, const StringMap& form,
                  const StringMap& files, mlt::Http::SuccessCallback success, mlt::Http::ErrorCallback error) {
    mlt::Http::create(getBaseUrl() + path, query, form, files)->request(method, std::move(success), std::move(error));
}

std::int64_t KvlAPI::readDecimal(std::string_view text) {
    const DecimalText decimal = splitDecimal(text);
    // Accumulate towards the sign so that the most negative value fits, and stop at the limit.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (const char c : decimal.digits) {
        const int digit = c - '0';
        if (decimal.negative) {
            // Tested before multiplying, because signed overflow is undefined. With value
            // -922337203685477580, a next digit 8 gives exactly the minimum and passes; a 9 makes
            // the bound -922337203685477579, so the result is clamped.
            if (value < (min + digit) / 10) return min;
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10) return max;
            value = value * 10 + digit;
        }
    }
    return value;
}

// Reads through 64 bits first, so that a value too large for int is clamped instead of cut off:
// "3000000000" gives 2147483647.
int KvlAPI::readInt(std::string_view text) {
    const std::int64_t value = readDecimal(text);
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

KvlAPI::BigInt KvlAPI::readBigInt(std::string_view text) {
    const DecimalText decimal = splitDecimal(text);
    BigInt value = 0;
    for (const char c : decimal.digits) value = value * 10 + (c - '0');
    // The negation may be an expression object of the library rather than a BigInt; converting it
    // gives both branches the same type.
    return decimal.negative ? BigInt(-value) : value;
}

std::string KvlAPI::toDisplayTime(const std::string& updatedAt) {
    std::string shown = updatedAt;
    for (char& c : shown)
        if (c == '-') c = '/';
    // A text shorter than three characters becomes empty; without the test the unsigned
    // subtraction would wrap to a huge size. "YYYY-MM-DD hh:mm:ss" ends up as "YYYY/MM/DD hh:mm".
    shown.resize(shown.size() >= 3 ? shown.size() - 3 : 0);
    return shown;
}
