#pragma once

#include <regex>
#include <string>

// The shop's view of one store product (a diamond pack), as the store plug-in reported it.
class ShopItemEntity {
public:
    // The number of diamond packs; the last one is the beginner pack.
    static constexpr int PACK_COUNT = 8;

    int index = -1;     // pack number - 1 (0 … 7) taken from the product id; -1 for an id of no pack
    std::string name;   // the product's configured name in the plug-in
    std::string title;  // localised display title, see setTitle
    std::string price;  // localised price text as the store shows it
    std::string description;

    // The diamond pack a store product id names: N for the build's package id followed by
    // ".diamond" + N (1 … 8), 0 for any other id. The pack follows the id, never the product's
    // place in the store's list, which the store is free to order and to shorten.
    static int packNumberOf(const std::string& productId);

    // Stores the display title: a trailing parenthesised part (the store's app name, as a rule) is
    // cut off, except the beginner pack's own "(One time special for beginners)".
    void setTitle(const std::string& storeTitle) {
        static const std::regex trailingParenthesis(R"(^(.*)(\([^\(]*\))$)", std::regex::ECMAScript);
        std::smatch match;
        if (!std::regex_match(storeTitle, match, trailingParenthesis) ||
            match[2].str() == "(One time special for beginners)") {
            title = storeTitle;
        } else {
            title = match[1].str();
        }
    }
};
