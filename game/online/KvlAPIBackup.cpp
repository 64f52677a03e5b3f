// Backup of the save database to the game server, the last backup's credentials, and the restore.
#include <memory>

#include "engine/base/Log.h"
#include "game/core/EventManager.h"
#include "game/core/events/SavedataEvents.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"
#include "game/online/SaveDbFile.h"

namespace {

// Without an event manager the event is dropped silently, so whoever waits for the result hears
// nothing.
void post(std::shared_ptr<EventBase> event) {
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::move(event));
}

void postUploadFailure() { post(std::make_shared<FinishUpdateSavedata>(false, "", "", "")); }

// Result 0 means the backup replaced save.db, 1 that the server refused with a JSON answer, 2 that
// the request failed or the backup could not be put in place.
void postRestoreResult(int result) { post(std::make_shared<FinishDownloadSavedata>(result)); }

}  // namespace

void KvlAPI::updateBackupSavedata() {
    const std::string token = getToken();
    if (token.empty()) {
        postUploadFailure();
        return;
    }
    const auto snapshot = SaveDbFile::takeSnapshot();
    if (!snapshot) {
        postUploadFailure();
        return;
    }
    // Both handlers capture snapshot without using it. The copy they hold keeps it alive after
    // this function has returned, while the request may still need the file behind its path.
    send(
        mlt::Http::POST, "api/backupsavedata", tokenQuery(token), {}, {{"savedata", snapshot->path()}},
        [snapshot](const std::string& body) {
            const ApiAnswer answer(body);
            // Reaching this handler only means that a body arrived; the status inside it decides
            // whether the backup was accepted.
            if (!answer.isOk()) {
                if (answer.hasStatus()) engine::log("failed!!! cause => %s", answer.status().c_str());
                postUploadFailure();
                return;
            }
            const rapidjson::Value* data = answer.data();
            const std::string userId = ApiAnswer::textOr(data, "user_id");
            const std::string backupId = ApiAnswer::textOr(data, "backup_id");
            const std::string backupPass = ApiAnswer::textOr(data, "backup_pass");
            const auto updatedAt = ApiAnswer::text(data, "updated_at");
            // Only the two ids are logged. The backup password goes out in the event alone, since
            // together with backup_id it is all that loadBackupSavedata needs.
            engine::log("user_id = %s", userId.c_str());
            engine::log("backup_id = %s", backupId.c_str());
            post(std::make_shared<FinishUpdateSavedata>(true, backupId, backupPass,
                                                        updatedAt ? toDisplayTime(*updatedAt) : ""));
        },
        [snapshot](int, const std::string& message) {
            engine::log("update backup savedata!!");
            engine::log("msg : %s", message.c_str());
            postUploadFailure();
        });
}

// The callback runs for an ok answer and for "nothing_savedata" only. With no token, after another
// refusal or after a failed request it is never called, so a caller must not depend on it to end a
// waiting state.
void KvlAPI::getLastUpdateTime(BackupInfoCallback callback) {
    const std::string token = getToken();
    if (token.empty()) return;
    send(
        mlt::Http::GET, "api/backupsavedata/updated", tokenQuery(token), {}, {},
        [callback](const std::string& body) {
            const ApiAnswer answer(body);
            const rapidjson::Value* data = answer.data();
            if (answer.isOk()) {
                const std::string updateTime = toDisplayTime(ApiAnswer::textOr(data, "updated_at"));
                engine::log(
                    "////////////////////////////////////\n  get updated_at = %s\n"
                    "////////////////////////////////////",
                    updateTime.c_str());
                if (callback)
                    callback(ApiAnswer::textOr(data, "backup_id"), ApiAnswer::textOr(data, "backup_pass"), updateTime);
                return;
            }
            // In a refusal "data" can be a plain text instead of an object, so its type is checked
            // before the string is read.
            if (answer.hasStatus() && data != nullptr && data->IsString() &&
                std::string_view(data->GetString(), data->GetStringLength()) == "nothing_savedata") {
                // The marker travels in the updateTime argument, so the receiver has to compare it
                // with "nothing_savedata" before showing it as a time.
                if (callback) callback("", "", "nothing_savedata");
            }
        },
        [](int, const std::string& message) {
            engine::log("error : getLastUpdateTime");
            engine::log("msg : %s", message.c_str());
        });
}

void KvlAPI::loadBackupSavedata(const std::string& backupId, const std::string& backupPass) {
    // No token is needed here: the id and password name the backup, so it can be restored where no
    // user exists yet.
    send(
        mlt::Http::GET, "api/backupsavedata", {{"backup_id", backupId}, {"backup_pass", backupPass}}, {}, {},
        [](const std::string& body) {
            // A JSON answer is the server's refusal; anything else is the backup itself, and it
            // replaces save.db only when it is a sound save database.
            if (ApiAnswer(body).isJson()) {
                postRestoreResult(1);
                return;
            }
            postRestoreResult(SaveDbFile::replaceWithBackup(body) ? 0 : 2);
        },
        [](int, const std::string& message) {
            engine::log("load backup savedata failed!!");
            engine::log("msg : %s", message.c_str());
            postRestoreResult(2);
        });
}
