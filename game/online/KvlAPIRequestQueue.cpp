// The diamond log through the persistent request queue: each record is a row of request_queue.db,
// sent one at a time, oldest first, and deleted only once the server accepted it.
#include "engine/base/Log.h"
#include "game/core/SaveDataManager.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"

void KvlAPI::updateDiamond(DiamondUpdateDescription description, const std::string& beforePay,
                           const std::string& beforeFree) {
    SaveDataManager* store = SaveDataManager::getInstance();
    const StringMap param = {
        {"type", std::to_string(static_cast<int>(description))},
        {"os", osCode},
        {"before_pay", beforePay},
        {"after_pay", store->getPurchasedDiamondCount().str()},
        {"before_free", beforeFree},
        {"after_free", store->getFreeDiamondCount().str()},
    };
    // A log that cannot be stored is logged by the store; the diamonds themselves are not touched.
    static_cast<void>(store->pushRequestQueue(getRequestQueueKindString(Diamond), "post",
                                              getBaseUrl() + "api/diamondlog/", tokenQuery(getToken()), param, ""));
    sendAllRequestQueue(false);
}

void KvlAPI::sendAllRequestQueue(bool force) {
    // A send under way reaches the rows added meanwhile.
    if (!force && requestQueueSending) return;
    requestQueueSending = true;

    SaveDataManager* store = SaveDataManager::getInstance();
    const auto entry = store->getFirstRequestQueue();
    if (!entry) {
        requestQueueSending = false;
        return;
    }
    const auto& [row, query, param] = *entry;
    const std::int64_t id = readDecimal(row.at("id"));
    const mlt::Http::Method method = row.at("method") == "post" ? mlt::Http::POST : mlt::Http::GET;

    // The row keeps the URL and token of the time it was recorded. After a refusal or a failure the
    // row stays and so does the flag: the next launch sends the queue again from its oldest row.
    mlt::Http::create(row.at("url"), query, param, {})
        ->request(
            method,
            [id](const std::string& body) {
                if (!ApiAnswer::containsQuotedOk(body)) return;
                // A row that stays would be sent again at once, and again: it waits for the next launch.
                if (!SaveDataManager::getInstance()->deleteRequestQueue(id)) return;
                sendAllRequestQueue(true);
            },
            [](int code, const std::string& message) { engine::log("%d, %s", code, message.c_str()); });
}
