#pragma once

#include <map>
#include <optional>
#include <string>

// A small key-value store of the player's preferences, kept in the file "UserDefault.json" in the
// writable folder. Every change is written at once through a temp file and a rename, so a crash
// leaves either the old or the new file, never half of one. Values are stored as text; the typed
// getters convert and fall back to the default for a missing key or a value of another type.
namespace engine {

class UserDefault {
public:
    static constexpr const char* kFileName = "UserDefault.json";

    // The store of the writable folder in force at the first call.
    static UserDefault* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one, from the
    // writable folder in force then.
    static void destroyInstance();

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f) const;
    double getDoubleForKey(const std::string& key, double defaultValue = 0.0) const;

    void setStringForKey(const std::string& key, const std::string& value);
    void setIntegerForKey(const std::string& key, int value);
    void setBoolForKey(const std::string& key, bool value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);

    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }
    void deleteValueForKey(const std::string& key);

    // Writes the file (every setter already does); false when it could not be written.
    [[nodiscard]] bool flush();
    const std::string& getFilePath() const { return path_; }

private:
    explicit UserDefault(std::string path);
    static UserDefault* instance_;
    void load();
    std::optional<std::string> find(const std::string& key) const;

    std::string path_;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
