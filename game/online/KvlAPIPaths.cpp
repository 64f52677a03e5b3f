#include "engine/base/FileUtils.h"
#include "game/online/KvlAPI.h"

std::string KvlAPI::getDataDbPath() { return engine::FileUtils::getInstance()->getWritablePath() + "data.db"; }

std::string KvlAPI::getSaveDbPath() { return engine::FileUtils::getInstance()->getWritablePath() + "save.db"; }

std::string KvlAPI::getRequestQueueDbPath() {
    return engine::FileUtils::getInstance()->getWritablePath() + "request_queue.db";
}
