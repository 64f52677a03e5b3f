/*
 * Parses XML property lists into a tree of PlistValue. tinyxml2 builds the document, then
 * parseValue and parseDict call each other down the elements and copy what they find into values.
 * Any mistake on the way is thrown as a ParseError and turned into a message and an empty result
 * at the top. Dictionaries keep their entries in the order of the file and are searched from the
 * front.
 */
#include "engine/base/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "engine/base/DataFile.h"

namespace engine {

// As in the other factories, type_ records which field carries the content; the rest keep their
// defaults.
PlistValue PlistValue::string(std::string s) {
    PlistValue v;
    v.type_ = Type::String;
    v.text_ = std::move(s);
    return v;
}

PlistValue PlistValue::integer(std::int64_t i) {
    PlistValue v;
    v.type_ = Type::Integer;
    v.integer_ = i;
    return v;
}

PlistValue PlistValue::real(double d) {
    PlistValue v;
    v.type_ = Type::Real;
    v.real_ = d;
    return v;
}

PlistValue PlistValue::boolean(bool b) {
    PlistValue v;
    v.type_ = Type::Boolean;
    v.boolean_ = b;
    return v;
}

// A date fills two fields: the text as written and the seconds in integer_, which integers use as
// well.
PlistValue PlistValue::date(std::string text, std::int64_t secondsSinceEpoch) {
    PlistValue v;
    v.type_ = Type::Date;
    v.text_ = std::move(text);
    v.integer_ = secondsSinceEpoch;
    return v;
}

// The decoded bytes share text_ with strings and may contain zero bytes, so their length counts,
// not a terminator.
PlistValue PlistValue::data(std::string bytes) {
    PlistValue v;
    v.type_ = Type::Data;
    v.text_ = std::move(bytes);
    return v;
}

PlistValue PlistValue::array(Array items) {
    PlistValue v;
    v.type_ = Type::Array;
    v.array_ = std::move(items);
    return v;
}

// Entries are taken as given. Should a key occur twice, find returns the first.
PlistValue PlistValue::dict(Dict entries) {
    PlistValue v;
    v.type_ = Type::Dict;
    v.dict_ = std::move(entries);
    return v;
}

// Gives null both for a missing key and for a value that is no dictionary. The pointer leads into
// this value, so it must not outlive it or be kept across a set.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict) return nullptr;
    for (const auto& [k, value] : dict_)
        if (k == key) return &value;
    return nullptr;
}

// Returns copies and leaves the entries in their own order. The order is by bytes: "Z" comes
// before "a", and "a10" before "a2".
std::vector<std::string> PlistValue::sortedKeys() const {
    std::vector<std::string> keys;
    keys.reserve(dict_.size());
    for (const auto& entry : dict_) keys.push_back(entry.first);
    // std::string compares through char_traits<char>, which orders bytes as unsigned values.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A known key keeps its position and gets the new value; a new one goes to the end. The type is
// not changed here, so call it on dictionaries only: find ignores entries of other types.
void PlistValue::set(std::string key, PlistValue value) {
    for (auto& entry : dict_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    dict_.emplace_back(std::move(key), std::move(value));
}

namespace {

using tinyxml2::XMLElement;

// Thrown at any depth below parse and caught there, so it does not leave this file.
struct ParseError {
    std::string message;
};

std::string trimmed(const char* text) {
    // An element without text gives a null pointer, which becomes "" just as blank text does; the
    // callers then refuse it.
    std::string_view s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string where(const XMLElement* e) {
    return "<" + std::string(e->Name()) + "> at line " + std::to_string(e->GetLineNum());
}

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    int padding = 0;
    for (char c : text) {
        // Long data is usually broken over indented lines, so blanks may stand anywhere.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) return std::nullopt;  // data after the padding
        const int d = base64Digit(c);
        if (d < 0) return std::nullopt;
        // Each character adds 6 bits and a byte is taken once 8 are there. For "TQ==", T (19) and
        // Q (16) make 1232 with 12 bits; shifted right by 4 that is 77, "M", and the 4 bits left
        // over are dropped. Old bits run off the top of the buffer harmlessly, as only the lowest
        // ones are read.
        buffer = (buffer << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    if (padding > 2) return std::nullopt;
    return out;
}

// "YYYY-MM-DDTHH:MM:SSZ", the only form XML property lists write.
std::optional<std::int64_t> parseDate(const std::string& text) {
    std::tm tm{};
    char zone = 0;
    int consumed = 0;
    // %n stores the length read but does not count as a conversion, so a full match returns 7.
    // Comparing that length with the text refuses anything after the Z.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &zone, &consumed) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(consumed) != text.size())
        return std::nullopt;
    // The fields still hold the numbers as written, with months from 1 to 12. Second 60 is let
    // through for leap seconds.
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm takes the fields as UTC, which the Z stands for; mktime would shift them by the local
    // time zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

// Declared ahead because dictionaries hold values and values may be dictionaries.
PlistValue parseValue(const XMLElement* e);

PlistValue parseDict(const XMLElement* e) {
    PlistValue dict = PlistValue::dict();
    for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::string_view(child->Name()) != "key")
            throw ParseError{where(child) + ": a dictionary entry must start with <key>"};
        const XMLElement* value = child->NextSiblingElement();
        const std::string key = child->GetText() ? child->GetText() : "";
        if (!value) throw ParseError{where(child) + ": key \"" + key + "\" has no value"};
        // Without this check a forgotten value would make the next key the value, and every later
        // pair would be off by one.
        if (std::string_view(value->Name()) == "key")
            throw ParseError{where(child) + ": key \"" + key + "\" is followed by another key"};
        // set rather than append: for a key given twice the last value wins, at the place of the
        // first.
        dict.set(key, parseValue(value));
        // Steps onto the value, so that the loop's own step lands on the next key.
        child = value;
    }
    return dict;
}

PlistValue parseValue(const XMLElement* e) {
    const std::string_view name = e->Name();
    if (name == "dict") return parseDict(e);
    if (name == "array") {
        PlistValue::Array items;
        for (const XMLElement* child = e->FirstChildElement(); child; child = child->NextSiblingElement())
            items.push_back(parseValue(child));
        return PlistValue::array(std::move(items));
    }
    // Strings keep the text as tinyxml2 gives it; only numbers and dates are trimmed here.
    if (name == "string") return PlistValue::string(e->GetText() ? e->GetText() : "");
    if (name == "true") return PlistValue::boolean(true);
    if (name == "false") return PlistValue::boolean(false);
    if (name == "integer") {
        const std::string text = trimmed(e->GetText());
        // strtoll reports overflow only through errno and never clears it, so an old ERANGE would
        // refuse a good number. The test on end catches trailing text such as "12px", and the one
        // for empty text is needed because strtoll then stops at the terminator too.
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno == ERANGE)
            throw ParseError{where(e) + ": \"" + text + "\" is not an integer"};
        return PlistValue::integer(v);
    }
    if (name == "real") {
        const std::string text = trimmed(e->GetText());
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != '\0') throw ParseError{where(e) + ": \"" + text + "\" is not a number"};
        return PlistValue::real(v);
    }
    if (name == "date") {
        const std::string text = trimmed(e->GetText());
        const auto seconds = parseDate(text);
        if (!seconds) throw ParseError{where(e) + ": \"" + text + "\" is not a date (YYYY-MM-DDTHH:MM:SSZ)"};
        return PlistValue::date(text, *seconds);
    }
    if (name == "data") {
        auto bytes = decodeBase64(e->GetText() ? e->GetText() : "");
        if (!bytes) throw ParseError{where(e) + ": the content is not base64"};
        return PlistValue::data(std::move(*bytes));
    }
    throw ParseError{where(e) + ": unknown element"};
}

}  // namespace

std::optional<PlistValue> PropertyList::parse(std::string_view xml, const std::string& source, std::string* error) {
    // The elements belong to this document and go with it; the values hold copies, so the result
    // may outlive it.
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) {
        if (error)
            *error = source + ": not well-formed XML (line " + std::to_string(doc.ErrorLineNum()) + ": " +
                     doc.ErrorName() + ")";
        return std::nullopt;
    }
    const XMLElement* root = doc.RootElement();
    if (!root) {
        if (error) *error = source + ": empty document";
        return std::nullopt;
    }
    // A <plist> holds exactly one value; a bare value as the root is accepted as well.
    const XMLElement* value = root;
    if (std::string_view(root->Name()) == "plist") {
        value = root->FirstChildElement();
        // Only elements count here, so comments beside the value do no harm.
        if (!value || value->NextSiblingElement()) {
            if (error) *error = source + ": <plist> must hold exactly one value";
            return std::nullopt;
        }
    }
    try {
        return parseValue(value);
    } catch (const ParseError& e) {
        if (error) *error = source + ": " + e.message;
        return std::nullopt;
    }
}

std::optional<PlistValue> PropertyList::parseFile(const std::string& filename, std::string* error) {
    const auto bytes = readDataFile(filename, error);
    if (!bytes) return std::nullopt;
    // The name asked for also serves as the source, so parse errors begin with it.
    return parse(*bytes, filename, error);
}

}  // namespace engine
