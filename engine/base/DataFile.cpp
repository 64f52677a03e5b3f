/*
 * Turns a file name into a path, a path into bytes and JSON text into a document. Each step
 * reports failure through its return value and writes a message only when the caller passed a
 * non-null `error`.
 */
#include "engine/base/DataFile.h"

#include <rapidjson/error/en.h>

#include "engine/base/FileUtils.h"

namespace engine {

namespace {
void notFound(const std::string& filename, std::string* error) {
    if (error) *error = filename + ": file not found";
}
}  // namespace

std::optional<std::string> resolveDataFile(const std::string& filename, std::string* error) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(filename);
    if (path.empty()) {
        notFound(filename, error);
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> readDataFile(const std::string& filename, std::string* error) {
    const auto path = resolveDataFile(filename, error);
    if (!path) return std::nullopt;
    auto bytes = FileUtils::getInstance()->readFile(*path);
    // The file was found a moment ago but can still fail to open; the caller then gets the same
    // message as for a missing one.
    if (!bytes) notFound(filename, error);
    return bytes;
}

bool parseJsonDocument(rapidjson::Document& doc, const std::string& json, const std::string& source,
                       std::string* error) {
    doc.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseCommentsFlag>(json.data(), json.size());
    // On success `error` is left untouched, so an older message stays in it.
    if (!doc.HasParseError()) return true;
    if (error)
        *error = source + ": not valid JSON at offset " + std::to_string(doc.GetErrorOffset()) + " (" +
                 rapidjson::GetParseError_En(doc.GetParseError()) + ")";
    return false;
}

}  // namespace engine
