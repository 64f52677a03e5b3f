// The animation format: any text either parses or answers an error, never crashes.
#include <string>

#include "engine/anim/AnimationData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto file = ss::AnimationFileData::parse(text, "fuzz.ssbp", &error);
    if (file) file->findAnimation("ani_kvl_fund_1/0");
    return 0;
}
