#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/assets/Manifest.h"

// Checks an asset source tree against the manifest: every file must be found through the game's
// search folders (for Japanese, the language with the fewest: "default/lumaform/", "default/",
// then the packaged "default_embedded/"), every frame inside its sheet, every animation inside its
// .ssbp file, every node inside its layout. The files are read with the engine's own readers, so a
// file that the game could not read counts as missing too, with the reader's message.
namespace assets {

struct Problem {
    std::string origin;  // the manifest line
    std::string what;    // "missing frame parts/gold.png in lumaform/parts/parts.plist"
};

// The folders of the source tree searched for a name, first match wins.
const std::vector<std::string>& searchFolders();

std::vector<Problem> check(const Manifest& manifest, const std::filesystem::path& assetRoot);

}  // namespace assets
