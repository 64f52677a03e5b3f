// Zip archives as the unpacking path reads them: open, every entry's name checked, every entry read.
#include <string>

#include "engine/zip/ZipArchive.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = fuzz::scratch() / "input.zip";
    fuzz::writeFile(path, data, size);
    std::string error;
    const auto archive = engine::ZipArchive::open(path.string(), &error);
    if (!archive) return 0;
    for (std::uint64_t i = 0; i < archive->entries().size(); ++i) {
        const engine::ZipEntry& entry = archive->entries()[i];
        if (!entry.hasSafeName()) continue;  // the unpacker skips these
        archive->find(entry.name);
        archive->read(i, &error);
    }
    return 0;
}
