/*
 * Turns a sequence of begin, key, value and end calls into one compact JSON text held in out_,
 * which text() shows and Take() moves out. Each value-writing method first calls BeforeValue,
 * which adds a comma before every item but the first of an array or object. Key, BeginObject and
 * BeginArray then clear need_comma_, so the value or first item right after them takes no comma.
 * Strings go through AppendEscaped, which JsonString also uses.
 */
#include "web/json_writer.h"

#include <charconv>
#include <cmath>

namespace orvante::web {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0xf]);
        } else if (byte >= 0x80) {
          // Latin-1 to UTF-8: two bytes.
          out.push_back(static_cast<char>(0xc0 | (byte >> 6)));
          // Example: byte 0xe9 becomes 0xc3 then 0xa9, that is 0xc0|3 and 0x80|0x29.
          out.push_back(static_cast<char>(0x80 | (byte & 0x3f)));
        } else if (c == '<') {
          // Keeps "</script>" inert should the text ever be placed in a page.
          out += "\\u003c";
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

}  // namespace

void JsonWriter::BeforeValue() {
  // Trace: BeginObject, Key("a"), Integer(1), Key("b") gives {"a":1,"b": because Key clears the
  // flag for its value and that value sets it again for the next key.
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  out_.push_back('{');
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  out_.push_back('}');
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  out_.push_back('[');
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_.push_back(']');
  need_comma_ = true;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  AppendEscaped(out_, key);
  out_.push_back(':');
  need_comma_ = false;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
  BeforeValue();
  AppendEscaped(out_, text);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  // A non-finite value goes through Null, which runs BeforeValue itself, so commas stay right.
  if (!std::isfinite(value)) return Null();
  BeforeValue();
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  // 24 characters hold the longest int64, -9223372036854775808, which is 20.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Unsigned(std::uint64_t value) {
  BeforeValue();
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, result.ptr);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

}  // namespace orvante::web
