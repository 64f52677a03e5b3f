#include "game/core/models/Model.h"

#include "config/Settings.h"
#include "engine/base/FileUtils.h"
#include "game/core/SQLiteManager.h"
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
    languageSuffix = suffixForLanguage(Util::getLang());
}

Model::~Model() = default;

std::string Model::suffixForLanguage(int languageIndex) {
    switch (languageIndex) {
        case 1:
            return "_en";
        case 2:
            return "_tw";
        case 3:
            return "_cn";
        default:
            return "";
    }
}
