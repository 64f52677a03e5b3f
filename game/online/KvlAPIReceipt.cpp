// Receipt validation: the game server's verdict on a completed store purchase.
#include "engine/base/Log.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"

void KvlAPI::verifyReceipt(const std::string& transactionId, const std::string& receipt, const std::string& signature,
                           FlagCallback callback) {
    const StringMap form = {
        {"os", osCode},
        {"transaction_id", transactionId},
        {"receipt", receipt},
        {"signature", signature},
    };
    // Sent with whatever token is stored, also an empty one.
    send(
        mlt::Http::POST, "api/receipt/validate", tokenQuery(getToken()), form, {},
        [callback](const std::string& body) {
            engine::log("msg: %s", body.c_str());
            const ApiAnswer answer(body);
            if (callback) callback(answer.isOk());
        },
        [callback](int, const std::string& message) {
            engine::log("msg: %s", message.c_str());
            if (callback) callback(false);
        });
}
