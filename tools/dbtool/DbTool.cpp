/*
 * Dumps, checks, encrypts or decrypts one SQLite database file, as the command line asks. The
 * arguments become a set of options and then a key, and from there on an empty key stands for a
 * plain database. Dumping and checking first look at the raw file and only then open it through
 * the codec, which lets a later SQLite error be reported as damage. Converting works on the bytes
 * instead: it checks the source, transforms it page by page in memory, writes the result and
 * checks that too. Helpers report trouble by throwing, and the entry point turns that into a
 * message and an exit code.
 */
#include "tools/dbtool/DbTool.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "sqlcodec/PageCipher.h"
#include "sqlcodec/sqlcodec.h"

namespace dbtool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultKeyVariable = "KVLMA_DB_KEY";
// Our keys are 32 characters; the codec uses the first 32 bytes of a longer one and pads a shorter one.
constexpr std::size_t kKeyLength = 32;
// The start of a database file: its header.
constexpr std::size_t kHeaderSize = 100;

const char* kUsage =
    "usage: dbtool COMMAND [KEY OPTION] FILE...\n"
    "commands:\n"
    "  dump FILE            print the schema and every row as SQL\n"
    "  check FILE           run an integrity check (prints ok)\n"
    "  encrypt PLAIN OUT    write an encrypted copy of a plain database\n"
    "  decrypt FILE OUT     write a plain copy of an encrypted database\n"
    "key options (the key is never given on the command line):\n"
    "  --key-env NAME       read the key from the environment variable NAME (default KVLMA_DB_KEY)\n"
    "  --key-file PATH      read the key from a file (one trailing line end is dropped)\n"
    "  --plain              the database is not encrypted (dump and check only)\n";

// Once parse() has returned this, the command is one of the four known ones, the number of files
// fits it, and at most one of the three key choices is set.
struct Options {
    std::string command;
    std::vector<std::string> files;
    std::optional<std::string> keyVariable;
    std::optional<std::string> keyFile;
    bool plain = false;
};

// A wrong command line: run() prints the message followed by the usage text and returns 2.
struct UsageError {
    std::string message;
};

// Trouble with a key, a file or the database: run() prints the message alone and returns 1.
struct Failure {
    std::string message;
};

Options parse(const std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--key-env" || a == "--key-file") {
            // The next argument is taken as the value whatever it looks like, so "--key-env
            // --plain" names a variable called "--plain". If an option is repeated, the last value
            // wins.
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            (a == "--key-env" ? o.keyVariable : o.keyFile) = args[++i];
        } else if (a == "--plain") {
            o.plain = true;
        } else if (a == "--key" || a.rfind("--key=", 0) == 0) {
            // This test must stay ahead of the general one for unknown options, which repeats the
            // argument in its message and would print the key from "--key=...".
            throw UsageError{"keys are not taken from the command line: use --key-env or --key-file"};
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else if (o.command.empty()) {
            o.command = a;
        } else {
            o.files.push_back(a);
        }
    }
    if (o.command.empty()) throw UsageError{"no command"};
    // Zero marks an unknown command, so one expression both validates the name and gives the file
    // count.
    const std::size_t wanted = (o.command == "dump" || o.command == "check")        ? 1
                               : (o.command == "encrypt" || o.command == "decrypt") ? 2
                                                                                    : 0;
    if (wanted == 0) throw UsageError{"unknown command " + o.command};
    if (o.files.size() != wanted) throw UsageError{o.command + " takes " + std::to_string(wanted) + " file(s)"};
    if ((o.keyVariable ? 1 : 0) + (o.keyFile ? 1 : 0) + (o.plain ? 1 : 0) > 1)
        throw UsageError{"give at most one of --key-env, --key-file and --plain"};
    if (o.plain && (o.command == "encrypt" || o.command == "decrypt")) throw UsageError{o.command + " needs a key"};
    return o;
}

// Returns an empty string only for --plain. The other ways either give a key of at least one byte
// or throw, because the callees read an empty key as "not encrypted".
std::string readKey(const Options& o) {
    if (o.plain) return "";
    if (o.keyFile) {
        std::ifstream in(*o.keyFile, std::ios::binary);
        if (!in) throw Failure{"cannot read the key file " + *o.keyFile};
        std::ostringstream text;
        text << in.rdbuf();
        std::string key = text.str();
        // The line feed goes first, then a carriage return before it: "abc\r\n" gives "abc", while
        // "abc\n\n" keeps one line feed. Spaces and other bytes stay part of the key.
        if (!key.empty() && key.back() == '\n') key.pop_back();
        if (!key.empty() && key.back() == '\r') key.pop_back();
        if (key.empty()) throw Failure{"the key file " + *o.keyFile + " is empty"};
        return key;
    }
    const std::string variable = o.keyVariable.value_or(kDefaultKeyVariable);
    const char* value = std::getenv(variable.c_str());
    // A variable that is set but empty counts as missing; otherwise the database would silently be
    // treated as plain.
    if (value == nullptr || *value == '\0')
        throw Failure{"no key: set " + variable + ", or give --key-env, --key-file or --plain"};
    return value;
}

// One connection through the codec.
class Connection {
public:
    Connection(const std::string& path, const std::string& key, int flags) {
        if (sqlcodec_register() != SQLITE_OK) throw Failure{path + ": the database codec cannot be registered"};
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // The message is copied before the close because its memory belongs to the connection.
            // SQLite usually hands out a handle even when opening fails, and the destructor does
            // not run for a constructor that throws, so it is closed here.
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw Failure{path + ": " + message};
        }
        // The key has to be in place before the first statement, since that is when SQLite reads
        // page 1.
        if (!key.empty() && sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
            throw Failure{path + ": cannot set the key"};
        }
    }
    ~Connection() { sqlite3_close(db_); }
    // A copy would close the same handle a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Calls row(stmt) for every row; throws with SQLite's message on failure.
    template <typename Row>
    void query(const std::string& sql, Row row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) throw Failure{sqlite3_errmsg(db_)};
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        // Taken before the statement is finalized, as later calls on the connection may replace
        // the message. After a complete run it is simply not used.
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw Failure{message};
    }

private:
    sqlite3* db_ = nullptr;
};

// A NULL column gives an empty string, because a std::string must not be built from a null
// pointer.
std::string text(sqlite3_stmt* stmt, int column) {
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// Doubles each quote inside the name, so a"b becomes "a""b" and any table name can stand in a
// statement.
std::string quoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Writes one column value as an SQL literal. The type is asked for first, because SQLite leaves it
// undefined once a value has been converted.
std::string literal(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return "NULL";
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT: {
            char buf[64];
            // Seventeen significant digits are enough to get the same double back: 0.1 is written
            // as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(stmt, column));
            return buf;
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
            const int n = sqlite3_column_bytes(stmt, column);
            std::string out = "X'";
            // Room for two hex digits and the terminating zero. An empty blob skips the loop and
            // gives X''.
            char buf[3];
            for (int i = 0; i < n; ++i) {
                std::snprintf(buf, sizeof buf, "%02X", data[i]);
                out += buf;
            }
            return out + "'";
        }
        default: {
            std::string out = "'";
            for (char c : text(stmt, column)) {
                // A quote inside the text is doubled: it's becomes 'it''s'.
                if (c == '\'') out += '\'';
                out += c;
            }
            return out + "'";
        }
    }
}

void dumpRows(Connection& db, std::ostream& out) {
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<std::string> others;
    // Automatic indexes have no SQL and drop out in the query. Names starting with "sqlite_" are
    // reserved, so a CREATE statement for them would be refused when the dump is loaded.
    db.query("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", [&](sqlite3_stmt* s) {
        if (text(s, 0) == "table" && text(s, 1).rfind("sqlite_", 0) != 0)
            tables.emplace_back(text(s, 1), text(s, 2));
        else if (text(s, 1).rfind("sqlite_", 0) != 0)
            others.push_back(text(s, 2));
    });
    // Rows are streamed as they are read, so a dump that fails midway ends without its COMMIT.
    out << "BEGIN TRANSACTION;\n";
    for (const auto& table : tables) {
        const std::string& name = table.first;  // a plain name: lambdas cannot capture bindings in clang 14
        out << table.second << ";\n";
        db.query("SELECT * FROM " + quoteIdentifier(name), [&](sqlite3_stmt* s) {
            out << "INSERT INTO " << quoteIdentifier(name) << " VALUES(";
            for (int i = 0; i < sqlite3_column_count(s); ++i) out << (i ? "," : "") << literal(s, i);
            out << ");\n";
        });
    }
    // Indexes, triggers and views come after all rows: a trigger created earlier would fire on the
    // INSERTs above, and indexes would be updated row by row.
    for (const std::string& sql : others) out << sql << ";\n";
    out << "COMMIT;\n";
}

// Looks at the file before SQLite does: SQLite takes an empty file for an empty database, ignores
// a partial last page or trailing bytes, and answers only "file is not a database" for a wrong
// key. Refuses what is not a regular file (SQLite would wait forever on a FIFO), what is not whole
// pages of a database, and a key that does not open page 1. When this passes, the key (if any)
// opens page 1, so a later failure means a damaged file.
void inspect(const std::string& path, const std::string& key) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) throw Failure{path + ": no such file"};
    if (!fs::is_regular_file(status)) throw Failure{path + ": not a regular file"};
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) throw Failure{"cannot read " + path};

    // Reads no more than the file holds, so a file of 10 bytes is read without error and then
    // refused by the size test below with its size in the message.
    std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, kHeaderSize)), '\0');
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(head.data(), static_cast<std::streamsize>(head.size()))) throw Failure{"cannot read " + path};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(head.data());

    const std::string notADatabase = path + ": file is not a database";
    if (size < kHeaderSize) throw Failure{notADatabase + " (" + std::to_string(size) + " bytes)"};
    // Compares 16 bytes: the 15 visible characters and the zero that ends them, which is part of
    // the header.
    const bool plainHeader = std::memcmp(bytes, "SQLite format 3", 16) == 0;
    std::size_t pageSize = 0;
    if (key.empty()) {
        if (!plainHeader) throw Failure{notADatabase + " (no plain header: if it is encrypted, give its key)"};
        pageSize = sqlcodec::plainHeaderPageSize(bytes);
        if (pageSize == 0) throw Failure{notADatabase + " (no valid page size in its header)"};
    } else {
        if (plainHeader) throw Failure{path + ": a plain database, not an encrypted one: use --plain"};
        const sqlcodec::Key cipherKey = sqlcodec::deriveKey(key);
        pageSize = sqlcodec::pageSizeOfEncrypted(cipherKey, bytes);
        if (pageSize == 0) {
            // The current layout keeps the header tail plain, so a key that fails on it is wrong;
            // with the old layout (or a damaged first block) a wrong key and damage look the same.
            if (sqlcodec::isCurrentLayoutPage1(bytes))
                throw Failure{path + ": wrong key (file is not a database under this key)"};
            throw Failure{notADatabase + " under this key (a wrong key, or a damaged file)"};
        }
    }
    // With pages of 4096 bytes, a file of 8192 passes, while one of 10000 leaves 1808 over and is
    // refused.
    if (size % pageSize != 0)
        throw Failure{notADatabase + " (" + std::to_string(size) + " bytes are not whole pages of " +
                      std::to_string(pageSize) + ")"};
}

// A failure of SQLite on a file that passed inspect(): the key is right, the file is damaged.
Failure damaged(const std::string& path, const std::string& key, const Failure& failure) {
    return Failure{path + ": damaged file" + (key.empty() ? "" : " (the key is right)") + ": " + failure.message};
}

void dump(const std::string& path, const std::string& key, std::ostream& out) {
    // Must come before the connection: damaged() claims that the key is right, and only this
    // inspection bears that out.
    inspect(path, key);
    Connection db(path, key, SQLITE_OPEN_READONLY);
    try {
        dumpRows(db, out);
    } catch (const Failure& failure) {
        throw damaged(path, key, failure);
    }
}

// Runs the integrity check; true when it says ok. Opening the file also rolls back a hot journal.
bool check(const std::string& path, const std::string& key, std::ostream& out) {
    inspect(path, key);
    // Rolling back a journal writes to the file, hence read-write. Without the create flag a
    // missing file is not made.
    Connection db(path, key, SQLITE_OPEN_READWRITE);
    std::vector<std::string> lines;
    try {
        db.query("PRAGMA integrity_check", [&](sqlite3_stmt* s) { lines.push_back(text(s, 0)); });
    } catch (const Failure& failure) {
        throw damaged(path, key, failure);
    }
    for (const std::string& line : lines) out << line << "\n";
    // SQLite answers a sound database with the single row "ok" and a faulty one with a row for
    // each problem, so anything but that one row is a failure.
    return lines.size() == 1 && lines.front() == "ok";
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes beside the target and renames over it, so a failed run leaves no half-written file.
void writeAtomically(const std::string& path, const std::string& bytes) {
    // In the same directory as the target, so that the rename stays within one file system.
    const std::string temp = path + ".dbtool-tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // The flush brings out errors of buffered data while the target is still untouched.
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
            throw Failure{"cannot write " + path};
    }
    std::error_code error;
    fs::rename(temp, path, error);
    if (error) {
        fs::remove(temp, error);
        throw Failure{"cannot write " + path};
    }
}

void requireNewOutput(const std::string& in, const std::string& out) {
    std::error_code error;
    // Compares the files themselves and not the spelling, so "a.db" and "./a.db", or a link to the
    // input, count as the same file.
    if (fs::exists(out) && fs::equivalent(in, out, error)) throw Failure{"the output must be another file"};
    // SQLite could take a leftover journal for that of the new file and roll its old pages into it
    // as soon as the copy is opened for verification.
    if (fs::exists(out + "-journal")) throw Failure{out + " has a journal beside it: remove it or choose another name"};
}

// Page by page, so the encrypted file is exactly the plain one under the cipher.
void convert(bool encrypt, const std::string& in, const std::string& outPath, const std::string& key,
             std::ostream& out) {
    if (!fs::exists(in)) throw Failure{in + ": no such file"};
    requireNewOutput(in, outPath);
    // Open and check the source first: that also settles a hot journal it may have.
    std::ostringstream report;
    // The source is plain when encrypting, so it is checked without the key. The report goes into
    // a local stream, which keeps the "ok" line out of the tool's output.
    if (!check(in, encrypt ? "" : key, report)) throw Failure{in + ": integrity check failed:\n" + report.str()};

    // Read only after the check, since settling a journal may have changed the bytes on disk.
    const std::string source = readAll(in);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.data());
    const sqlcodec::Key cipherKey = sqlcodec::deriveKey(key);
    std::size_t pageSize = 0;
    if (source.size() >= 100) {
        pageSize = encrypt ? sqlcodec::plainHeaderPageSize(bytes) : sqlcodec::pageSizeOfEncrypted(cipherKey, bytes);
    }
    if (pageSize == 0 || source.size() % pageSize != 0) throw Failure{in + ": not a database of whole pages"};
    // Bytes 18 and 19 are the header's write and read versions, and 2 means WAL. Recent pages may
    // then sit in a separate file that a copy of the main file's bytes would miss.
    if (encrypt && (source[18] == 2 || source[19] == 2))
        throw Failure{in + ": uses WAL journaling; switch it to a rollback journal first"};

    // The whole result is built in memory, so a page that fails leaves the target as it was.
    std::string result(source.size(), '\0');
    auto* target = reinterpret_cast<std::uint8_t*>(result.data());
    for (std::size_t p = 0; p * pageSize < source.size(); ++p) {
        // SQLite counts pages from 1, and the cipher is given that number: with 4096-byte pages, p
        // = 2 is page 3 at offset 8192.
        const auto page = static_cast<std::uint32_t>(p + 1);
        const bool ok =
            encrypt ? sqlcodec::encryptPage(cipherKey, page, bytes + p * pageSize, target + p * pageSize, pageSize)
                    : sqlcodec::decryptPage(cipherKey, page, bytes + p * pageSize, target + p * pageSize, pageSize);
        if (!ok)
            throw Failure{in + ": page " + std::to_string(page) + " does not " + (encrypt ? "encrypt" : "decrypt")};
    }
    writeAtomically(outPath, result);

    std::ostringstream verify;
    // The key choice is the reverse of the first check: an encrypted copy needs the key, a
    // decrypted one must open without it. The file is already in place by now and stays there if
    // this fails.
    if (!check(outPath, encrypt ? key : "", verify))
        throw Failure{outPath + ": the written copy does not check:\n" + verify.str()};
    out << outPath << ": " << (source.size() / pageSize) << " pages of " << pageSize << " bytes "
        << (encrypt ? "encrypted" : "decrypted") << "\n";
}

}  // namespace

// Returns the exit code: 0 for success, 1 for a failure or a database that does not check, 2 for a
// wrong command line.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            out << kUsage;
            return 0;
        }
        const Options o = parse(args);
        const std::string key = readKey(o);
        // Only a warning, and sent to err so that it cannot mix with a dump on out. A key of 40
        // bytes, for instance, still works, with its last 8 ignored.
        if (!key.empty() && key.size() != kKeyLength) {
            err << "dbtool: warning: the key is " << key.size() << " bytes long, not " << kKeyLength << "; "
                << (key.size() > kKeyLength ? "only its first 32 bytes count" : "the codec pads it to 32 bytes")
                << "\n";
        }
        if (o.command == "dump") {
            dump(o.files[0], key, out);
            return 0;
        }
        if (o.command == "check") {
            if (check(o.files[0], key, out)) return 0;
            err << "dbtool: " << o.files[0] << ": damaged file" << (key.empty() ? "" : " (the key is right)")
                << ": the integrity check failed\n";
            return 1;
        }
        // parse() lets only four commands through, so what is left here is encrypt or decrypt.
        convert(o.command == "encrypt", o.files[0], o.files[1], key, out);
        return 0;
    } catch (const UsageError& e) {
        err << "dbtool: " << e.message << "\n" << kUsage;
        return 2;
    } catch (const Failure& e) {
        err << "dbtool: " << e.message << "\n";
        return 1;
    }
}

}  // namespace dbtool
