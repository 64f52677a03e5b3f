/*
 * The database path getters forward to DatabasePaths and add nothing of their own.
 */
#include "game/core/DatabasePaths.h"
#include "game/online/KvlAPI.h"

std::string KvlAPI::getDataDbPath() { return DatabasePaths::data(); }

std::string KvlAPI::getSaveDbPath() { return DatabasePaths::save(); }

std::string KvlAPI::getRequestQueueDbPath() { return DatabasePaths::requestQueue(); }
