/*
 * Builds JSON text by hand. JsonString escapes one string. JsonObject keeps each member as a key
 * plus that member's finished JSON text, in the order added. Nested objects wait in objects_,
 * marked in members_ by an empty text, and Text fills each marker with the next one. Text lays the
 * members out one per line, two spaces a level, and JsonArray joins several objects' texts into
 * one array.
 */
#include "cli/Json.h"

#include <cstdio>

namespace qmv::cli {

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Bytes of 0x80 and above are copied unchanged, so UTF-8 text passes through as it is.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Add(const std::string& key, const std::string& text) {
    members_.emplace_back(key, JsonString(text));
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, uint64_t number) {
    members_.emplace_back(key, std::to_string(number));
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, bool value) {
    members_.emplace_back(key, value ? "true" : "false");
    return *this;
}

JsonObject& JsonObject::AddNull(const std::string& key) {
    members_.emplace_back(key, "null");
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, const JsonObject& object) {
    // An empty text marks a nested object, kept aside in order.
    members_.emplace_back(key, std::string());
    objects_.push_back(object);
    return *this;
}

JsonObject& JsonObject::Add(const std::string& key, const std::vector<std::string>& texts) {
    std::string list = "[";
    for (size_t i = 0; i < texts.size(); ++i)
        list += (i ? ", " : "") + JsonString(texts[i]);
    members_.emplace_back(key, list + "]");
    return *this;
}

std::string JsonObject::Text(int indent) const {
    if (members_.empty())
        return "{}";
    // Members sit one level deeper than the braces: at indent 0 they get two spaces and the
    // closing brace none; at indent 1, four and two.
    const std::string pad(static_cast<size_t>(indent + 1) * 2, ' ');
    std::string out = "{\n";
    size_t nested = 0;
    for (size_t i = 0; i < members_.size(); ++i) {
        const auto& [key, value] = members_[i];
        out += pad + JsonString(key) + ": ";
        // The counter walks objects_ in the same order the markers were added, so each marker gets
        // its own nested object.
        out += value.empty() ? objects_[nested++].Text(indent + 1) : value;
        out += i + 1 < members_.size() ? ",\n" : "\n";
    }
    return out + std::string(static_cast<size_t>(indent) * 2, ' ') + "}";
}

std::string JsonArray(const std::vector<JsonObject>& objects) {
    std::string out = "[";
    for (size_t i = 0; i < objects.size(); ++i)
        out += (i ? ",\n  " : "\n  ") + objects[i].Text(1);
    return out + (objects.empty() ? "]" : "\n]");
}

} // namespace qmv::cli
