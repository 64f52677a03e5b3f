#pragma once

#include <string>

// Opens web pages in the device's browser.
class OpenUrl {
public:
    static void exec(const std::string& url);
    // The application's page in the store (a build setting).
    static void openStore();
};
