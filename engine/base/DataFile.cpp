#include "engine/base/DataFile.h"

#include <rapidjson/error/en.h>

#include "engine/base/FileUtils.h"

namespace engine {

std::optional<std::string> readDataFile(const std::string& filename, std::string* error) {
    auto* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(filename);
    auto bytes = path.empty() ? std::nullopt : files->readFile(path);
    if (!bytes && error) *error = filename + ": file not found";
    return bytes;
}

bool parseJsonDocument(rapidjson::Document& doc, const std::string& json, const std::string& source,
                       std::string* error) {
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag>(json.data(), json.size());
    if (!doc.HasParseError()) return true;
    if (error)
        *error = source + ": not valid JSON at offset " + std::to_string(doc.GetErrorOffset()) + " (" +
                 rapidjson::GetParseError_En(doc.GetParseError()) + ")";
    return false;
}

}  // namespace engine
