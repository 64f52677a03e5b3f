#include "game/online/ApiAnswer.h"

ApiAnswer::ApiAnswer(std::string_view body) {
    document_.Parse(body.data(), body.size());
    json_ = !document_.HasParseError();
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

std::string ApiAnswer::textOr(const rapidjson::Value* object, const char* name, const std::string& fallback) {
    return text(object, name).value_or(fallback);
}
