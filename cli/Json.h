#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmv::cli {

// A JSON object whose keys keep the order they were added in, so that the
// output reads the same from one release to the next.
class JsonObject {
public:
    JsonObject& Add(const std::string& key, const std::string& text);
    JsonObject& Add(const std::string& key, const char* text) { return Add(key, std::string(text)); }
    JsonObject& Add(const std::string& key, uint64_t number);
    JsonObject& Add(const std::string& key, bool value);
    JsonObject& Add(const std::string& key, const JsonObject& object);
    JsonObject& Add(const std::string& key, const std::vector<std::string>& texts);
    JsonObject& AddNull(const std::string& key);
    template <class T> JsonObject& Add(const std::string& key, const std::optional<T>& value) {
        return value ? Add(key, *value) : AddNull(key);
    }

    // indent: the depth of this object; nested objects go one deeper.
    std::string Text(int indent = 0) const;

private:
    std::vector<std::pair<std::string, std::string>> members_; // key, JSON text (objects as a marker)
    std::vector<JsonObject> objects_;
};

// text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

// Several objects as one JSON array.
std::string JsonArray(const std::vector<JsonObject>& objects);

} // namespace qmv::cli
