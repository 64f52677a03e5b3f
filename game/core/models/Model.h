#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

class SQLite;

// Base of every master-data model. Each model is a singleton that reads rows of the master database
// data.db on demand and keeps every record it has read for the rest of the run, handing callers the
// address of the cached record. All models share the one connection that SQLiteManager keeps for the
// file, opened with the build's master-database key.
//
// A download that brings a new data.db must not write the file under that connection: it calls
// releaseMasterDatabase first, which closes the connection and empties every model's cache; the
// next read opens the new file.
//
// A key without a row is remembered as missing: the table is asked once, the read-error line (where
// the model has one) is written once, and every later call answers null without a query, until a
// download releases the master database. Records handed out before are gone then, so nobody may hold one
// across a download (only the splash scene downloads, while no scene that holds records runs).
class Model {
public:
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The suffix of localised columns for a language index: "" Japanese (and any unknown index),
    // "_en" English, "_tw" Traditional Chinese, "_cn" Simplified Chinese.
    static std::string suffixForLanguage(int languageIndex);

    // Closes the master database's connection and drops the cache of every model that exists.
    static void releaseMasterDatabase();

protected:
    // The master database's shared connection, opened on first use after a release. Opening throws
    // SQLiteError when data.db does not exist: the master data is unpacked from the downloaded
    // archives and is never created here, so an absent file must not turn into an empty database.
    class Connection {
    public:
        SQLite* operator->() { return get(); }
        SQLite* get();
        void forget() { db = nullptr; }

    private:
        SQLite* db = nullptr;
    };

    // Opens (or shares) the master database (KvlAPI::getDataDbPath) and fixes the language suffix from the saved
    // language. Throws SQLiteError when data.db does not exist.
    Model();

    // Forgets every record read so far (the master database is about to change).
    virtual void dropCache() = 0;

    // The keys the table was asked for and had no row for (a model's own cache key).
    bool isKnownMissing(std::int64_t key) const { return missingRows.count(key) != 0; }
    void rememberMissing(std::int64_t key) { missingRows.insert(key); }

    Connection sqlite;
    std::string languageSuffix;

private:
    std::unordered_set<std::int64_t> missingRows;
};
