// The layout format: any text either parses or answers an error, never crashes.
#include <string>

#include "engine/layout/LayoutData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto layout = engine::LayoutData::parse(text, "fuzz.csb", &error);
    if (layout) layout->findNode("window");
    return 0;
}
