// masterdata: builds the encrypted master database from its CSV sources, and writes those sources
// from the tunable growth curves and the generator's own data (the names and texts of the game).
//
//   masterdata build --src assets/masterdata --out data.db [--key-file FILE]
//   masterdata check --src assets/masterdata
//   masterdata generate --out assets/masterdata [--data tools/masterdata/data]
//
// The key is the first line of --key-file, else the environment variable KVLMA_MASTER_DB_KEY, else
// the build's master-database key. It is never printed.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "config/Settings.h"
#include "tools/masterdata/Builder.h"
#include "tools/masterdata/Generator.h"
#include "tools/masterdata/Problem.h"

namespace {

int usage() {
    std::cerr << "usage: masterdata build --src FOLDER --out FILE [--key-file FILE]\n"
                 "       masterdata check --src FOLDER\n"
                 "       masterdata generate --out FOLDER [--data FOLDER]\n";
    return 2;
}

bool readKeyFile(const std::string& path, std::string& key) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::getline(in, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name.rfind("--", 0) != 0 || i + 1 >= argc) return usage();
        options[name] = argv[++i];
    }
    auto option = [&](const char* name) -> std::string {
        const auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    };

    try {
        if (command == "build") {
            if (option("--src").empty() || option("--out").empty()) return usage();
            std::string key;
            if (const std::string file = option("--key-file"); !file.empty()) {
                if (!readKeyFile(file, key) || key.empty()) {
                    std::cerr << "masterdata: the key file " << file << " cannot be read or is empty\n";
                    return 2;
                }
            } else if (const char* env = std::getenv("KVLMA_MASTER_DB_KEY"); env != nullptr && *env != '\0') {
                key = env;
            } else {
                key = kvlma::settings::masterDbKey();
            }
            masterdata::buildFromFolder(option("--src"), option("--out"), key);
            std::cout << "masterdata: wrote " << option("--out") << "\n";
            return 0;
        }
        if (command == "check") {
            if (option("--src").empty()) return usage();
            masterdata::checkFolder(option("--src"));
            std::cout << "masterdata: " << option("--src") << " is sound\n";
            return 0;
        }
        if (command == "generate") {
            if (option("--out").empty()) return usage();
            const std::string data = option("--data");
            masterdata::generateDataSet(option("--out"), {},
                                        data.empty() ? masterdata::generatorDataFolder() : std::filesystem::path(data));
            std::cout << "masterdata: wrote the CSV sources to " << option("--out") << "\n";
            return 0;
        }
    } catch (const masterdata::MasterDataError& error) {
        for (const auto& problem : error.problems()) std::cerr << problem.text() << "\n";
        std::cerr << "masterdata: " << error.problems().size() << " problem(s), nothing written\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "masterdata: " << error.what() << "\n";
        return 1;
    }
    return usage();
}
