/*
 * Asks the engine for the writable folder at each call, so no path is cached between calls.
 */
#include "game/core/DatabasePaths.h"

#include "engine/base/FileUtils.h"

std::string DatabasePaths::data() { return engine::FileUtils::getInstance()->getWritablePath() + "data.db"; }

std::string DatabasePaths::save() { return engine::FileUtils::getInstance()->getWritablePath() + "save.db"; }

std::string DatabasePaths::requestQueue() {
    return engine::FileUtils::getInstance()->getWritablePath() + "request_queue.db";
}
