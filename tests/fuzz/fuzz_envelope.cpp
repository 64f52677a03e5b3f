// A game-server answer body through the client's envelope reader and the readers every endpoint
// handler uses on it: members by type, decimal texts into 64-bit, int and big integers, display
// times, and the ranking answer the client keeps and parses again for the ranking score.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void readTexts(const rapidjson::Value& value, int depth) {
    if (depth > 32) return;
    if (value.IsString()) {
        const std::string_view text(value.GetString(), value.GetStringLength());
        (void)KvlAPI::readDecimal(text);
        const int n = KvlAPI::readInt(text);
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) __builtin_trap();
        (void)KvlAPI::readBigInt(text);
        (void)KvlAPI::toDisplayTime(std::string(text));
    } else if (value.IsArray()) {
        for (const auto& element : value.GetArray()) readTexts(element, depth + 1);
    } else if (value.IsObject()) {
        for (const auto& m : value.GetObject()) {
            // The typed readers answer only for members of the asked type (a name given twice
            // is read as its first occurrence).
            const char* name = m.name.GetString();
            const auto first = value.FindMember(m.name);
            const rapidjson::Value& named = first->value;
            if (ApiAnswer::object(&value, name) && !named.IsObject()) __builtin_trap();
            if (ApiAnswer::array(&value, name) && !named.IsArray()) __builtin_trap();
            if (m.name.GetStringLength() == std::strlen(name) &&
                ApiAnswer::text(&value, name).has_value() != named.IsString())
                __builtin_trap();
            readTexts(m.value, depth + 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const ApiAnswer answer(body);
    if (answer.isOk() && !answer.hasStatus()) __builtin_trap();
    if (answer.hasStatus() && !answer.isJson()) __builtin_trap();
    if (answer.isJson()) readTexts(answer.document(), 0);
    (void)ApiAnswer::containsQuotedOk(body);

    // The kept ranking answer is parsed again when the score is first sent.
    KvlAPI::rankingInfo = body;
    KvlAPI::userRanking = 1;
    (void)KvlAPI::initRankingScore();
    KvlAPI::rankingInfo.clear();
    KvlAPI::userRanking = 0;
    return 0;
}
