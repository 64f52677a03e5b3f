#include "tools/gameserver/Fault.h"

#include <charconv>

namespace gameserver {
namespace {

bool readNumber(std::string_view text, long long& out) {
    if (text.empty()) return false;
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::optional<BodyFault> bodyFromName(std::string_view text) {
    for (BodyFault body : {BodyFault::None, BodyFault::Html, BodyFault::Empty, BodyFault::Binary, BodyFault::Custom,
                           BodyFault::Truncated, BodyFault::Disconnect}) {
        if (text == bodyFaultName(body)) return body;
    }
    return std::nullopt;
}

}  // namespace

std::string_view bodyFaultName(BodyFault body) {
    switch (body) {
        case BodyFault::None:
            return "none";
        case BodyFault::Html:
            return "html";
        case BodyFault::Empty:
            return "empty";
        case BodyFault::Binary:
            return "binary";
        case BodyFault::Custom:
            return "custom";
        case BodyFault::Truncated:
            return "truncated";
        case BodyFault::Disconnect:
            return "disconnect";
    }
    return "none";
}

std::optional<Fault> parseFault(std::string_view text, std::string* error) {
    auto fail = [error](std::string message) -> std::optional<Fault> {
        if (error != nullptr) *error = std::move(message);
        return std::nullopt;
    };
    Fault fault;
    while (!text.empty()) {
        std::string_view item;
        if (text.starts_with("custom=")) {
            item = text;
            text = {};
        } else {
            const auto comma = text.find(',');
            item = text.substr(0, comma);
            text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        }
        const auto equals = item.find('=');
        const std::string_view key = item.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : item.substr(equals + 1);
        long long number = 0;
        if (key == "delay" && readNumber(value, number) && number >= 0) {
            fault.delay = std::chrono::milliseconds(number);
        } else if (key == "stall" && value.empty()) {
            fault.stall = true;
        } else if (key == "stall" && readNumber(value, number) && number > 0) {
            fault.stall = true;
            fault.stallLimit = std::chrono::milliseconds(number);
        } else if (key == "status" && readNumber(value, number) && number >= 100 && number <= 599) {
            fault.status = static_cast<int>(number);
        } else if (key == "body" && bodyFromName(value) && value != "custom") {
            fault.body = *bodyFromName(value);
        } else if (key == "custom") {
            fault.body = BodyFault::Custom;
            fault.customBody = std::string(value);
        } else if (key == "times" && readNumber(value, number) && number > 0) {
            fault.remaining = static_cast<int>(number);
        } else {
            return fail("bad fault setting \"" + std::string(item) + "\"");
        }
    }
    return fault;
}

}  // namespace gameserver
