/*
 * Fills the placeholders of an item's dialog on a copy, so the stored text can be used again. A
 * text without the placeholder comes back unchanged.
 */
#include "game/core/models/VirtualItemEntity.h"

#include "game/core/Util.h"

namespace {

std::string replaceFirst(std::string text, const std::string& placeholder, const std::string& value) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

}  // namespace

std::string VirtualItemEntity::getDialog(const boost::multiprecision::cpp_int& num) const {
    return replaceFirst(dialog, "(num)", num.str());
}

std::string VirtualItemEntity::getDialog(const boost::multiprecision::cpp_int& num,
                                         const boost::multiprecision::cpp_int& reward) const {
    // The number goes in first, then the reward is searched for in that result.
    return replaceFirst(getDialog(num), "(reward)", Util::cppIntToSymbol(reward));
}
