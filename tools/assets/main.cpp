// assets: packs our asset tree into the archives the game downloads.
//   assets pack --src assets --data build/data.db --out DIR   archives + catalog.json into DIR
//   assets lay  --src assets --data build/data.db --out DIR   the unpacked tree, as the game holds it
#include <cstdio>
#include <string>

#include "tools/assets/AssetPacker.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: assets pack|lay --src DIR [--data data.db] --out DIR\n");
        return 2;
    }
    const std::string command = argv[1];
    std::string src, data, out;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "assets: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--src") src = argv[++i];
        else if (arg == "--data") data = argv[++i];
        else if (arg == "--out") out = argv[++i];
        else {
            std::fprintf(stderr, "assets: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (src.empty() || out.empty()) {
        std::fprintf(stderr, "assets: --src and --out are required\n");
        return 2;
    }
    try {
        if (command == "pack") {
            for (const auto& archive : assets::pack(src, data, out))
                std::printf("%s %llu %s\n", archive.name.c_str(), static_cast<unsigned long long>(archive.size),
                            archive.md5.c_str());
        } else if (command == "lay") {
            assets::layOut(src, data, out);
        } else {
            std::fprintf(stderr, "assets: unknown command %s\n", command.c_str());
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
