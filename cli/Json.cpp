/*
 * Turns server text into JSON string literals and builds one object by appending to a growing
 * text. The methods that add a keyed value go through Key, which places the comma and the quoted
 * key, while Members splices in the inside of a finished object. Each adder returns the object
 * itself, so calls chain, and Str() closes the brace on a copy, leaving the builder open for more.
 */
#include "cli/Json.h"

#include <cstdio>

#include "query/TextCodec.h"

namespace vistral::cli {

std::string JsonText(std::string_view bytes) {
    // Exact, control characters escaped: scripts read what the server sent.
    const std::string utf8 = Utf8Text(bytes);
    std::string out = "\"";
    for (const char c : utf8) {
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
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Key(std::string_view key) {
    // body_ starts as "{", so a size above 1 means a member is already there. The key is added
    // unescaped and must need no escaping.
    if (body_.size() > 1) {
        body_ += ',';
    }
    body_ += '"';
    body_ += key;
    body_ += "\":";
    return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view bytes) {
    Key(key);
    body_ += JsonText(bytes);
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, long long value) {
    Key(key);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    Key(key);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::Null(std::string_view key) {
    Key(key);
    body_ += "null";
    return *this;
}

JsonObject& JsonObject::Members(std::string_view objectJson) {
    // "{}" has size 2 and adds nothing, not even a comma; {"a":1} is added as "a":1.
    if (objectJson.size() > 2) {
        if (body_.size() > 1) {
            body_ += ',';
        }
        body_ += objectJson.substr(1, objectJson.size() - 2);
    }
    return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    Key(key);
    body_ += json;
    return *this;
}

}  // namespace vistral::cli
