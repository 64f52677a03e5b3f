#pragma once

#include <string>

#include "engine/base/FileUtils.h"
#include "tests/support/TempDir.h"

namespace kvlma::test {

enum class Lumaform { Without, With };

// The project's asset tree on the search paths as the launch adds them: default_embedded, then
// default, then (when asked) default/lumaform; the last added is searched first.
inline void addAssetSearchPaths(Lumaform lumaform = Lumaform::With) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string assets = sourcePath("assets").string();
    files->addSearchPath(assets + "/default_embedded/");
    files->addSearchPath(assets + "/default/");
    if (lumaform == Lumaform::With) files->addSearchPath(assets + "/default/lumaform/");
}

}  // namespace kvlma::test
