// The sprite-sheet property list: the XML reader, then the sheet built from what it read.
#include <string>
#include <string_view>

#include "engine/base/PropertyList.h"
#include "engine/scene/SpriteSheetData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto root = engine::PropertyList::parse(text, "fuzz.plist", &error);
    if (root) engine::SpriteSheetData::parse(*root, "lumaform/ui/ui.plist", &error);
    return 0;
}
