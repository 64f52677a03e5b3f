// The user record on the game server: user creation, the ban flag, the profile figures, the save
// data upload, compensation diamonds and pending save-data overwrites.
#include <cstdint>
#include <cstdlib>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "config/Settings.h"
#include "engine/base/Log.h"
#include "game/core/Define.h"
#include "game/core/GameHooks.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"
#include "game/online/SaveDbFile.h"

namespace {

// Index of the achievement whose progress the profile upload sends as "portrait"; the one below
// goes out as "dismissed".
constexpr int kArtifactsOwnedAchievement = 9;
constexpr int kPrestigesAchievement = 7;

// The world that holds a level: ten levels a world, level 0 counting as world 1 (the id of the
// master data's world row for that level).
int worldOfLevel(int level) { return level == 0 ? 1 : (level - 1) / 10 + 1; }

// The overwrite answer as it may be logged: the value of an element that sets the token is masked.
std::string overwriteForLog(const std::string& body, const ApiAnswer& answer) {
    // Null for a refused answer or one without a "data" array. There is no element to mask then,
    // so the body is logged as it came.
    const rapidjson::Value* items = answer.isOk() ? ApiAnswer::array(&answer.document(), "data") : nullptr;
    if (items == nullptr) return body;
    bool setsToken = false;
    for (const auto& item : items->GetArray()) setsToken |= ApiAnswer::textOr(&item, "key_name") == SaveKeys::TOKEN;
    if (!setsToken) return body;

    // The masking is done on a deep copy because the caller still reads the real values from the
    // answer after logging. Masking the answer itself would store the masked text as the token.
    rapidjson::Document copy;
    copy.CopyFrom(answer.document(), copy.GetAllocator());
    for (auto& item : copy["data"].GetArray()) {
        // An element without "value" must be skipped before the item["value"] below, since
        // RapidJSON's operator[] requires the member to exist.
        if (ApiAnswer::textOr(&item, "key_name") != SaveKeys::TOKEN || !item.HasMember("value")) continue;
        const std::string masked = kvlma::settings::mask(ApiAnswer::textOr(&item, "value"));
        // The allocator makes RapidJSON copy the characters. Without it the document would point
        // into the local string, which is gone before the copy is written out.
        item["value"].SetString(masked.c_str(), static_cast<rapidjson::SizeType>(masked.size()), copy.GetAllocator());
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    copy.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

// Does nothing once a token is stored, so it can be called at each launch. A refusal, a failed
// request or an answer without a token leaves the store as it was, and a later call asks again.
void KvlAPI::createUserData() {
    if (!getToken().empty()) return;
    send(
        mlt::Http::POST, "api/user/", {}, {{"name", "player"}}, {},
        [](const std::string& body) {
            // The body carries the new token: it is not logged.
            const ApiAnswer answer(body);
            if (!answer.isOk()) return;
            const std::string token = ApiAnswer::textOr(answer.data(), "token");
            if (token.empty()) return;
            SaveDataManager* store = SaveDataManager::getInstance();
            store->set(SaveKeys::TOKEN, token);
            // At once: should the game die before its next commit, the server would keep a user
            // that no installation knows, and the next launch would ask for another one.
            store->confirmSQLite();
        },
        [](int, const std::string& message) { engine::log("%s", message.c_str()); });
}

// The callback runs only for an accepted answer. A refusal or a failed request ends silently, so a
// caller must not wait for it and keeps the ban state it already had.
void KvlAPI::getUserData(BanCallback callback) {
    send(
        mlt::Http::GET, "api/user/", tokenQuery(getToken()), {}, {},
        [callback](const std::string& body) {
            const ApiAnswer answer(body);
            if (!answer.isOk()) return;
            const std::int64_t ban = readDecimal(ApiAnswer::textOr(answer.data(), "ban"));
            // Just the number 1 bans: "1" gives BANNED, while "0" or "2" gives NOT_BANNED. An
            // unset callback is allowed.
            if (callback) callback(ban == 1 ? BANNED : NOT_BANNED);
        },
        [](int, const std::string&) {});
}

// Sends the player's current figures as one form. The callback reports success only: with no
// token, after a refusal or after a failed request it is not called.
void KvlAPI::updateUserSetting(DoneCallback callback) {
    const std::string token = getToken();
    if (token.empty()) return;

    SaveDataManager* store = SaveDataManager::getInstance();
    // Commits before the figures are read, so the server is not told of progress that save.db does
    // not hold yet. Callers also get this commit as a side effect, but only when a token exists.
    store->confirmSQLite();
    // Read once, because both "world" and "level" are built from it and must agree: level 10 is
    // sent with world 1, level 11 with world 2.
    const int level = store->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL);
    const StringMap form = {
        {"name", store->getWithId(SaveKeys::NPC_NAME_, std::string(Define::PLAYER[Util::getLang()]), 0,
                                  SaveDataManager::READ_CACHED_NO_DEFAULT)},
        {"language", std::to_string(store->getLanguageType(Util::getDeviceLanguageCode()))},
        {"job", std::to_string(store->get(SaveKeys::SELECTED_PLAYER_NUMBER, 0))},
        {"world", std::to_string(worldOfLevel(level))},
        {"level", std::to_string(level)},
        {"stage", std::to_string(store->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE))},
        {"ad", store->isExemptedFromVideo() ? "1" : "0"},
        {"player_level", std::to_string(store->get(SaveKeys::PLAYER_LEVEL, SaveKeys::DEFAULT_PLAYER_LEVEL))},
        {"gold", Util::cppIntToSymbol(store->getGold())},
        {"diamond", store->getDiamondCount(false).str()},
        {"hope", store->getRelicCount().str()},
        {"portrait", store->getAchievementProgress(kArtifactsOwnedAchievement).str()},
        {"dismissed", store->getAchievementProgress(kPrestigesAchievement).str()},
    };
    send(
        mlt::Http::POST, "api/user/update/", tokenQuery(token), form, {},
        [callback](const std::string& body) {
            engine::log("%s", body.c_str());
            // The verdict comes from the raw text of the answer, without building an ApiAnswer.
            // Anything that lacks the quoted ok ends here, after the body has been logged.
            if (!ApiAnswer::containsQuotedOk(body)) return;
            engine::log("exist ok");
            if (callback) callback();
        },
        [](int code, const std::string& message) { engine::log("status = %d , %s", code, message.c_str()); });
}

// Starts two separate requests, the save file and then the profile figures. Neither waits for the
// other, and a snapshot that could not be taken does not hold back the profile.
void KvlAPI::sendUserData() {
    const std::string token = getToken();
    if (token.empty()) return;

    // The snapshot lives until the transfer's handlers are gone, whichever of them ran.
    if (auto snapshot = SaveDbFile::takeSnapshot()) {
        // The file goes in the files map, under the field name "savedata", and the form stays
        // empty. The transfer needs the file at path(), which is why both handlers hold the
        // snapshot.
        send(
            mlt::Http::POST, "api/user/savedata/", tokenQuery(token), {}, {{"savedata", snapshot->path()}},
            [snapshot](const std::string& body) { engine::log("%s", body.c_str()); },
            [snapshot](int code, const std::string& message) { engine::log("%d, %s", code, message.c_str()); });
    }
    // The empty callback means nobody waits for the result.
    updateUserSetting([] {});
}

// Fetches the diamonds granted to this user, credits them one element at a time and queues a
// diamond log record for each. Without a token no request is made.
void KvlAPI::getCompensation() {
    const std::string token = getToken();
    if (token.empty()) return;
    send(
        mlt::Http::GET, "api/compensation/", tokenQuery(token), {}, {},
        [](const std::string& body) {
            const ApiAnswer answer(body);
            if (!answer.isOk()) {
                engine::log("there is not compensation to you.");
                return;
            }
            const rapidjson::Value* items = ApiAnswer::array(&answer.document(), "data");
            if (items == nullptr) return;
            SaveDataManager* store = SaveDataManager::getInstance();
            for (const auto& item : items->GetArray()) {
                if (!item.IsObject()) continue;
                // Both balances are read inside the loop and before the credit, since
                // updateDiamond reads the "after" figures itself. With 100 free diamonds and
                // grants of 50 and 20, the records should run from 100 to 150 and from 150 to 170.
                const std::string beforePay = store->getPurchasedDiamondCount().str();
                const std::string beforeFree = store->getFreeDiamondCount().str();
                // "is_pay_diamond" 0 gives "diamond" as free diamonds, 1 as bought diamonds, any other
                // kind nothing; the battle world's gold manager saves and commits the credit.
                const auto number = [&item](const char* name) -> std::int64_t {
                    // Accepts a JSON number or a text: 50 and "50" both give 50. A missing member,
                    // another JSON type or a text without leading digits gives 0, so an element
                    // without "is_pay_diamond" counts as free.
                    const rapidjson::Value* value = ApiAnswer::member(&item, name);
                    if (value && value->IsInt64()) return value->GetInt64();
                    if (value && value->IsString()) return std::strtoll(value->GetString(), nullptr, 10);
                    return 0;
                };
                const std::int64_t amount = number("diamond");
                const std::int64_t kind = number("is_pay_diamond");
                // The credit goes through a hook that may be unset, hence the test before the
                // call. An amount of zero or less is not credited either.
                const auto& credit = GameHooks::creditDiamonds();
                if (credit && amount > 0 && (kind == 0 || kind == 1)) credit(amount, kind == 1);
                // Runs for each object element, also when nothing was credited; the record then
                // shows equal figures before and after.
                updateDiamond(COMPENSATION, beforePay, beforeFree);
            }
        },
        [](int code, const std::string& message) { engine::log("%d, %s", code, message.c_str()); });
}

// Applies the values the server wants changed in the local save. Each path reports to the callback
// once: false for no token, a refusal or a failed request, true for an accepted answer.
void KvlAPI::getOverwrite(FlagCallback callback) {
    const std::string token = getToken();
    if (token.empty()) {
        if (callback) callback(false);
        return;
    }
    send(
        mlt::Http::GET, "api/savedata", tokenQuery(token), {}, {},
        [callback](const std::string& body) {
            const ApiAnswer answer(body);
            // Logged through the masking helper because an element may carry a new token.
            engine::log("%s", overwriteForLog(body, answer).c_str());
            if (!answer.isOk()) {
                if (callback) callback(false);
                return;
            }
            SaveDataManager* store = SaveDataManager::getInstance();
            // An accepted answer without a "data" array is still a success: nothing is overwritten
            // and the callback gets true.
            if (const rapidjson::Value* items = ApiAnswer::array(&answer.document(), "data")) {
                for (const auto& item : items->GetArray()) {
                    const auto type = ApiAnswer::text(&item, "type");
                    const auto key = ApiAnswer::text(&item, "key_name");
                    const auto value = ApiAnswer::text(&item, "value");
                    // An element lacking one of the three texts is skipped, and the elements after
                    // it are still applied.
                    if (!type || !key || !value) continue;
                    // The type picks the overload of set, and with it the kind of value stored:
                    // "25" becomes a number under "int" but stays a text under "text". An element
                    // of an unknown type changes nothing.
                    if (*type == "int") {
                        store->set(*key, readInt(*value));
                    } else if (*type == "text") {
                        store->set(*key, *value);
                    } else if (*type == "cpp_int") {
                        store->set(*key, readBigInt(*value));
                    }
                }
            }
            // Not committed here: the writes reach save.db with the store's next commit.
            if (callback) callback(true);
        },
        [callback](int, const std::string&) {
            if (callback) callback(false);
        });
}
