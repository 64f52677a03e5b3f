#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>

// Reading the engine's data files (property lists, layouts, animation files) and parsing the JSON
// ones, with the error texts every reader reports.
namespace engine {

// The full path of a file found through the search paths. Empty, with "<filename>: file not found"
// in `error`, when no search path holds it.
std::optional<std::string> resolveDataFile(const std::string& filename, std::string* error);

// Reads a file found through the search paths. Empty, with "<filename>: file not found" in
// `error`, when no search path holds it or it cannot be read.
std::optional<std::string> readDataFile(const std::string& filename, std::string* error);

// Parses a JSON document into `doc`; `source` names it in the message. False, with
// "<source>: not valid JSON at offset <n> (<reason>)" in `error`, when the text is not valid JSON.
// Comments are allowed (the files are written by hand), and the parse is iterative so that a
// hostile nesting depth cannot exhaust the stack.
[[nodiscard]] bool parseJsonDocument(rapidjson::Document& doc, const std::string& json, const std::string& source,
                                     std::string* error);

}  // namespace engine
