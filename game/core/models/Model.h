#pragma once

#include <string>

class SQLite;

// Base of every master-data model. Each model is a singleton that reads rows of the master database
// data.db on demand and keeps every record it has read for the rest of the run, handing callers the
// address of the cached record. All models share the one connection that SQLiteManager keeps for the
// file, opened with the build's master-database key.
class Model {
public:
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The suffix of localised columns for a language index: "" Japanese (and any unknown index),
    // "_en" English, "_tw" Traditional Chinese, "_cn" Simplified Chinese.
    static std::string suffixForLanguage(int languageIndex);

protected:
    // Opens (or shares) the master database (KvlAPI::getDataDbPath) and fixes the language suffix from the saved
    // language. Throws SQLiteError when data.db does not exist: the master data is unpacked from the downloaded
    // archives and is never created here, so an absent file must not turn into an empty database.
    Model();

    SQLite* sqlite = nullptr;
    std::string languageSuffix;
};
