#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvante::web {

// Builds one JSON text. Strings are the program's byte strings, one Latin-1 character a
// byte, written as UTF-8 with every control character, quote and backslash escaped. A
// number that is not finite is written as null. Commas are placed by the writer; the caller
// opens and closes what it begins.
class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The name of the next member of an object.
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::string_view text);
  // Shortest text that reads back as the same double.
  JsonWriter& Number(double value);
  JsonWriter& Integer(std::int64_t value);
  JsonWriter& Unsigned(std::uint64_t value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Members whose value may be absent: null then.
  JsonWriter& Member(std::string_view key, std::string_view text) { return Key(key).String(text); }
  JsonWriter& Member(std::string_view key, const char* text) { return Key(key).String(text); }
  JsonWriter& Member(std::string_view key, bool value) { return Key(key).Bool(value); }
  template <typename Int>
  JsonWriter& IntegerMember(std::string_view key, const std::optional<Int>& value) {
    Key(key);
    return value ? Integer(static_cast<std::int64_t>(*value)) : Null();
  }

  const std::string& text() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void BeforeValue();

  std::string out_;
  // Whether the array or object being written has a value already; after a key, the next
  // value takes no comma.
  bool need_comma_ = false;
};

// The text as a JSON string with its quotes.
std::string JsonString(std::string_view text);

}  // namespace orvante::web
