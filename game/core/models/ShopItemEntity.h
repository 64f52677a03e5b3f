#pragma once

#include <regex>
#include <string>

// The shop's view of one store product (a diamond pack), as the store plug-in reported it.
class ShopItemEntity {
public:
    int index = 0;      // position in the plug-in's product list, from 0
    std::string name;   // the product's configured name in the plug-in
    std::string title;  // localised display title, see setTitle
    std::string price;  // localised price text as the store shows it
    std::string description;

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
