#include "game/core/models/Model.h"

#include "config/Settings.h"
#include "engine/base/FileUtils.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/Util.h"
#include "game/online/KvlAPI.h"

Model::Model() {
    SQLiteManager* manager = SQLiteManager::getInstance();
    const std::string path = KvlAPI::getDataDbPath();
    // Opening through the registry would create the file; a missing master database is an error.
    if (manager->get(path) == nullptr && !engine::FileUtils::getInstance()->isFileExist(path)) {
        throw SQLiteError("the master database " + path + " does not exist (it comes with the downloaded assets)");
    }
    sqlite = manager->open(path, kvlma::settings::masterDbKey());
    languageSuffix = suffixForLanguage(languageIndex());
}

Model::~Model() = default;

int Model::languageIndex() {
    // The index of the saved display language. Read without caching a default, so that the save
    // store's own first read can still store the device's language.
    const int code = SaveDataManager::getInstance()->get("language_type", 0, SaveDataManager::READ_CACHED_NO_DEFAULT);
    return Util::getLang(static_cast<unsigned int>(code));
}

std::string Model::suffixForLanguage(int languageIndex) {
    switch (languageIndex) {
        case 1: return "_en";
        case 2: return "_tw";
        case 3: return "_cn";
        default: return "";
    }
}
