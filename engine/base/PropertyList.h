#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The common XML property list (the format texture packers write their atlases in): dictionaries,
// arrays, strings, integers, reals, booleans, dates and data, read into a tree of values.
namespace engine {

class PlistValue {
public:
    enum class Type { String, Integer, Real, Boolean, Date, Data, Array, Dict };
    using Array = std::vector<PlistValue>;
    // Keys in the order of the file; a key given twice keeps its first place and its last value.
    using Dict = std::vector<std::pair<std::string, PlistValue>>;

    PlistValue() : type_(Type::String) {}
    static PlistValue string(std::string s);
    static PlistValue integer(std::int64_t v);
    static PlistValue real(double v);
    static PlistValue boolean(bool v);
    // The ISO 8601 text as written ("2026-12-27T14:30:00Z") and the instant it names.
    static PlistValue date(std::string text, std::int64_t secondsSinceEpoch);
    static PlistValue data(std::string bytes);
    static PlistValue array(Array items = {});
    static PlistValue dict(Dict entries = {});

    Type type() const { return type_; }
    bool isString() const { return type_ == Type::String; }
    bool isInteger() const { return type_ == Type::Integer; }
    bool isReal() const { return type_ == Type::Real; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isDate() const { return type_ == Type::Date; }
    bool isData() const { return type_ == Type::Data; }
    bool isArray() const { return type_ == Type::Array; }
    bool isDict() const { return type_ == Type::Dict; }

    // Strings, the date's text and the data's decoded bytes.
    const std::string& asString() const { return text_; }
    std::int64_t asInteger() const { return type_ == Type::Real ? static_cast<std::int64_t>(real_) : integer_; }
    double asReal() const { return type_ == Type::Integer ? static_cast<double>(integer_) : real_; }
    bool asBoolean() const { return boolean_; }
    std::int64_t asDateSeconds() const { return integer_; }
    const Array& asArray() const { return array_; }
    const Dict& asDict() const { return dict_; }

    // Dictionary access: nullptr when this is no dictionary or the key is absent.
    const PlistValue* find(std::string_view key) const;
    // The keys of a dictionary in ascending byte order.
    std::vector<std::string> sortedKeys() const;
    // Sets a key of a dictionary (keeps its place when it exists).
    void set(std::string key, PlistValue value);

private:
    Type type_;
    std::string text_;
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    bool boolean_ = false;
    Array array_;
    Dict dict_;
};

class PropertyList {
public:
    // Parses an XML property list. `source` names the document in error messages. On failure the
    // answer is empty and `error` (when given) says where and what is wrong.
    static std::optional<PlistValue> parse(std::string_view xml, const std::string& source = "property list",
                                           std::string* error = nullptr);
    // Reads a file found through the search paths (FileUtils).
    static std::optional<PlistValue> parseFile(const std::string& filename, std::string* error = nullptr);
};

}  // namespace engine
