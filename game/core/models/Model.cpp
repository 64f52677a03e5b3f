/*
 * Holds what the master-data models share: the connection, the language suffix and the list
 * through which a release reaches each model.
 */
#include "game/core/models/Model.h"

#include <algorithm>
#include <vector>

#include "config/Settings.h"
#include "engine/base/FileUtils.h"
#include "game/core/DatabasePaths.h"
#include "game/core/SQLiteManager.h"
#include "game/core/Util.h"

namespace {

// Every model that exists (models are singletons, so they are only ever added).
std::vector<Model*>& models() {
    // Allocated once and never deleted, so the list still exists when a singleton is destroyed at
    // program exit and its destructor removes itself.
    static std::vector<Model*>* list = new std::vector<Model*>();
    return *list;
}

}  // namespace

SQLite* Model::Connection::get() {
    if (db != nullptr) return db;
    SQLiteManager* manager = SQLiteManager::getInstance();
    const std::string path = DatabasePaths::data();
    // Opening through the registry would create the file; a missing master database is an error.
    if (manager->get(path) == nullptr && !engine::FileUtils::getInstance()->isFileExist(path)) {
        throw SQLiteError("the master database " + path + " does not exist (it comes with the downloaded assets)");
    }
    db = manager->open(path, kvlma::settings::masterDbKey());
    return db;
}

Model::Model() {
    // Opened first because it can throw: a model whose construction fails here has not been
    // registered, and its destructor would not run to take it off the list.
    sqlite.get();
    languageSuffix = suffixForLanguage(Util::getLang());
    models().push_back(this);
}

Model::~Model() {
    auto& list = models();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Model::releaseMasterDatabase() {
    for (Model* model : models()) {
        model->dropCache();
        model->missingRows.clear();
        // Each model holds its own copy of the connection pointer, so all copies are dropped
        // before the close below. The next use of sqlite then opens the file again; languageSuffix
        // is left as it was.
        model->sqlite.forget();
    }
    SQLiteManager::getInstance()->close(DatabasePaths::data());
}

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
