// assets: our asset tree, from placeholders to the archives the game downloads.
//   assets generate --manifest FILE [--masterdata DIR] --out DIR [--clean yes]
//                                  placeholder art for every entry of the manifest into DIR
//                                  (--clean yes first empties DIR/default and DIR/default_embedded)
//   assets check --manifest FILE [--masterdata DIR] --src DIR
//                                  lists every file, frame, animation and node DIR lacks; exit 1 if any
//   assets pack --src assets [--data data.db | --data-if-present data.db] --out DIR
//                                  archives + catalog.json into DIR
//   assets lay  --src assets [--data data.db | --data-if-present data.db] --out DIR
//                                  the unpacked tree, as the game holds it
//   assets fonts --out DIR [--cjk FILE]
//                                  the game's font files into DIR, cut out of the installed Noto
//                                  Sans CJK collection (or FILE)
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tools/assets/ArtGenerator.h"
#include "tools/assets/AssetChecker.h"
#include "tools/assets/AssetPacker.h"
#include "tools/assets/Fonts.h"
#include "tools/assets/Manifest.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: assets generate --manifest FILE [--masterdata DIR] --out DIR [--clean yes]\n"
                 "       assets check --manifest FILE [--masterdata DIR] --src DIR\n"
                 "       assets pack|lay --src DIR [--data data.db | --data-if-present data.db] --out DIR\n"
                 "       assets fonts --out DIR [--cjk FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    std::map<std::string, std::string> options;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0 || i + 1 >= argc) {
            std::fprintf(stderr, "assets: %s needs a value\n", arg.c_str());
            return 2;
        }
        static const char* known[] = {"--src",      "--data",       "--data-if-present", "--out",
                                      "--manifest", "--masterdata", "--clean",           "--cjk"};
        bool ok = false;
        for (const char* k : known) ok = ok || arg == k;
        if (!ok) {
            std::fprintf(stderr, "assets: unknown argument %s\n", arg.c_str());
            return 2;
        }
        options[arg.substr(2)] = argv[++i];
    }
    auto need = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys)
            if (options[k].empty()) {
                std::fprintf(stderr, "assets %s: --%s is required\n", command.c_str(), k);
                return false;
            }
        return true;
    };
    try {
        if (command == "generate" || command == "check") {
            if (!need({"manifest", command == "generate" ? "out" : "src"})) return 2;
            const auto manifest = assets::Manifest::read(options["manifest"], options["masterdata"]);
            if (manifest.skippedDataLines > 0)
                std::fprintf(stderr, "assets: no master data given: %d csv line(s) of the manifest skipped\n",
                             manifest.skippedDataLines);
            if (command == "generate") {
                if (options["clean"] == "yes") {
                    std::filesystem::remove_all(std::filesystem::path(options["out"]) / "default");
                    std::filesystem::remove_all(std::filesystem::path(options["out"]) / "default_embedded");
                }
                const auto summary = assets::generate(manifest, options["out"]);
                std::printf("%d files, %llu bytes\n", summary.files, static_cast<unsigned long long>(summary.bytes));
                return 0;
            }
            const auto problems = assets::check(manifest, options["src"]);
            for (const auto& p : problems) std::printf("%s: %s\n", p.origin.c_str(), p.what.c_str());
            std::printf("%zu of %zu names missing\n", problems.size(), manifest.entries.size());
            return problems.empty() ? 0 : 1;
        }
        if (command == "fonts") {
            if (!need({"out"})) return 2;
            assets::layFonts(
                options["cjk"].empty() ? assets::defaultCjkCollection() : std::filesystem::path(options["cjk"]),
                options["out"]);
            return 0;
        }
        if (command != "pack" && command != "lay") {
            std::fprintf(stderr, "assets: unknown command %s\n", command.c_str());
            return 2;
        }
        if (!need({"src", "out"})) return 2;
        // --data-if-present: the master database joins when it has been built, and is left out
        // (with a note) otherwise.
        std::string data = options["data"];
        if (data.empty() && !options["data-if-present"].empty()) {
            if (std::filesystem::is_regular_file(options["data-if-present"]))
                data = options["data-if-present"];
            else
                std::fprintf(stderr, "assets: %s not built yet: packing without data.db\n",
                             options["data-if-present"].c_str());
        }
        if (command == "pack") {
            for (const auto& archive : assets::pack(options["src"], data, options["out"]))
                std::printf("%s %llu %s\n", archive.name.c_str(), static_cast<unsigned long long>(archive.size),
                            archive.md5.c_str());
        } else {
            assets::layOut(options["src"], data, options["out"]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
