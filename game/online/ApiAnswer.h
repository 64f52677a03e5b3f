#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

// One game-server answer read as the envelope {"status": <text>, "data": <payload>}. The body is
// parsed with its length (a NUL inside it ends nothing) and must be one JSON document as a whole.
// Members are read with their types checked: a member of another JSON type than the one asked
// for, or null, counts as absent.
class ApiAnswer {
public:
    explicit ApiAnswer(std::string_view body);

    bool isJson() const { return json_; }          // the whole body is one JSON document
    bool hasStatus() const { return hasStatus_; }  // a top-level object with a text "status"
    bool isOk() const { return hasStatus_ && status_ == "ok"; }
    const std::string& status() const { return status_; }
    const rapidjson::Value* data() const;  // "data", or null when absent
    const rapidjson::Document& document() const { return document_; }

    // A member of an object that is present and not null; null for anything else.
    static const rapidjson::Value* member(const rapidjson::Value* object, const char* name);
    // The member when it is an object / an array.
    static const rapidjson::Value* object(const rapidjson::Value* object, const char* name);
    static const rapidjson::Value* array(const rapidjson::Value* object, const char* name);
    // The member's text when it is a JSON string.
    static std::optional<std::string> text(const rapidjson::Value* object, const char* name);
    static std::string textOr(const rapidjson::Value* object, const char* name, const std::string& fallback = {});

    // The two endpoints that do not parse accept a body holding "ok" in double quotes anywhere.
    static bool containsQuotedOk(std::string_view body) { return body.find("\"ok\"") != std::string_view::npos; }

private:
    rapidjson::Document document_;
    bool json_ = false;
    bool hasStatus_ = false;
    std::string status_;
};
