#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "game/core/EventBase.h"

// A backup upload was answered or failed (posted on the game thread).
class FinishUpdateSavedata : public EventBase {
public:
    FinishUpdateSavedata() = default;
    FinishUpdateSavedata(bool isSuccess_, std::string backupId_, std::string backupPass_, std::string updatedAt_)
        : isSuccess(isSuccess_),
          backupId(std::move(backupId_)),
          backupPass(std::move(backupPass_)),
          updatedAt(std::move(updatedAt_)) {}
    ~FinishUpdateSavedata() override = default;

    bool isSuccess = false;  // the server answered status "ok"
    std::string backupId;    // the three texts are empty on failure
    std::string backupPass;
    std::string updatedAt;
};

// A restore was answered or failed (posted on the game thread).
class FinishDownloadSavedata : public EventBase {
public:
    FinishDownloadSavedata() = default;
    explicit FinishDownloadSavedata(std::int32_t result_) : result(result_) {}
    ~FinishDownloadSavedata() override = default;

    // 0 the backup was restored, 1 the backup ID or password was wrong, 2 the request failed.
    std::int32_t result = 0;
};
