/*
 * Parses a server answer once, in the constructor, and then serves typed lookups into the
 * resulting tree. The lookups build on member(), which takes a null object, so they can be nested
 * without a check between them. The pointers they return point into the parsed document and must
 * not outlive it.
 */
#include "game/online/ApiAnswer.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>

ApiAnswer::ApiAnswer(std::string_view body) {
    // The parser takes a NUL byte for the end of its input, so it stops after the root value and
    // the rest of the body must be blanks: "7" followed by a NUL and binary bytes is no JSON.
    rapidjson::MemoryStream memory(body.data(), body.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    // The flag ends the parse after the root value without an error for what follows. That leaves
    // the check of the rest to the next statement.
    document_.ParseStream<rapidjson::kParseStopWhenDoneFlag>(input);
    // Tell() is the offset just behind the root value. For {"a":1} and a line feed it is 7 and
    // only a blank follows, so the body counts; for {} x the search finds the x and json_ stays
    // false.
    json_ = !document_.HasParseError() &&
            body.find_first_not_of(" \t\n\r", static_cast<std::size_t>(input.Tell())) == std::string_view::npos;
    // A body such as [1] is valid JSON without an envelope: isJson() is true, hasStatus() and
    // isOk() are false.
    if (!json_ || !document_.IsObject()) return;
    if (const rapidjson::Value* status = member(&document_, "status"); status != nullptr && status->IsString()) {
        hasStatus_ = true;
        status_.assign(status->GetString(), status->GetStringLength());
    }
}

const rapidjson::Value* ApiAnswer::data() const { return json_ ? member(&document_, "data") : nullptr; }

const rapidjson::Value* ApiAnswer::member(const rapidjson::Value* object, const char* name) {
    if (object == nullptr || !object->IsObject()) return nullptr;
    const auto found = object->FindMember(name);
    // FindMember() gives the first match when a name occurs twice.
    if (found == object->MemberEnd() || found->value.IsNull()) return nullptr;
    return &found->value;
}

const rapidjson::Value* ApiAnswer::object(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsObject() ? value : nullptr;
}

const rapidjson::Value* ApiAnswer::array(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

std::optional<std::string> ApiAnswer::text(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = member(object, name);
    if (value == nullptr || !value->IsString()) return std::nullopt;
    return std::string(value->GetString(), value->GetStringLength());
}

// The fallback also replaces a member of the wrong type: {"n":5} read as text "n" yields the
// fallback, not "5".
std::string ApiAnswer::textOr(const rapidjson::Value* object, const char* name, const std::string& fallback) {
    return text(object, name).value_or(fallback);
}
