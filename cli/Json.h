#pragma once
// Minimal JSON output: one object per line.

#include <string>
#include <string_view>

namespace vistral::cli {

// A JSON string literal of a server text, shown as the window shows it.
std::string JsonText(std::string_view bytes);

// Builds one object: {"key":value,...}.
class JsonObject {
  public:
    JsonObject& Text(std::string_view key, std::string_view bytes);
    JsonObject& Number(std::string_view key, long long value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    JsonObject& Raw(std::string_view key, std::string_view json);
    // Appends the members of another object, given as its JSON text.
    JsonObject& Members(std::string_view objectJson);
    std::string Str() const { return body_ + "}"; }

  private:
    JsonObject& Key(std::string_view key);
    std::string body_ = "{";
};

}  // namespace vistral::cli
