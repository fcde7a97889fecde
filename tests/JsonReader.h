/*
 * Turns a JSON text into a tree of JsonNode values by recursive descent. Parse runs one private
 * reader over the whole text; Value looks at the next character, picks the kind and calls itself
 * for nested items, while all steps move the shared position FPos. Tests then walk the tree with
 * the index operators, which throw on a wrong kind, key or index, so a chain such as
 * doc["items"][1] needs no checks between.
 */
#pragma once
// A strict little JSON reader for checking the tool's output in tests: it
// throws on anything that is not valid JSON, and reads values by path.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

// Type tells which of the other fields holds the value; the rest keep their defaults.
struct JsonNode {
  enum Kind { Null, Bool, Number, String, Array, Object } Type = Null;
  bool B = false;
  int64_t N = 0;
  std::string S;
  std::vector<JsonNode> Items;
  // A vector rather than a map keeps the members in text order, so tests can check the order
  // through Keys. Duplicate keys are all kept, and lookup by key finds the first.
  std::vector<std::pair<std::string, JsonNode>> Members;

  bool IsNull() const { return Type == Null; }
  const JsonNode& operator[](const std::string& key) const {
    if (Type != Object) throw std::runtime_error("not an object at key " + key);
    for (const auto& [k, v] : Members)
      if (k == key) return v;
    throw std::runtime_error("no key " + key);
  }
  const JsonNode& operator[](size_t i) const {
    if (Type != Array || i >= Items.size()) throw std::runtime_error("no item " + std::to_string(i));
    return Items[i];
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& m : Members) keys.push_back(m.first);
    return keys;
  }
  // Items that are not numbers come out as 0, and a node that is not an array gives an empty list.
  std::vector<int64_t> Ints() const {
    std::vector<int64_t> out;
    for (const auto& i : Items) out.push_back(i.N);
    return out;
  }
};

class JsonReader {
public:
  // Blanks may follow the value, but anything else is an error: "{} x" fails at position 3.
  static JsonNode Parse(const std::string& text) {
    JsonReader r(text);
    JsonNode n = r.Value();
    r.Space();
    if (r.FPos != text.size()) r.Fail("trailing text");
    return n;
  }

private:
  explicit JsonReader(const std::string& text) : FText(text) {}
  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error("bad JSON at " + std::to_string(FPos) + ": " + why);
  }
  void Space() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\n' || FText[FPos] == '\r' || FText[FPos] == '\t')) ++FPos;
  }
  // Skips blanks but leaves the character itself unread. It never returns at the end of the text,
  // so callers can read FText[FPos] right after it.
  char Peek() {
    Space();
    if (FPos >= FText.size()) Fail("unexpected end");
    return FText[FPos];
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected ") + c);
    ++FPos;
  }
  // Moves on only after a full match, so several words can be tried in turn at the same position.
  bool Literal(const char* word) {
    std::string w(word);
    if (FText.compare(FPos, w.size(), w) != 0) return false;
    FPos += w.size();
    return true;
  }
  JsonNode Value() {
    JsonNode n;
    char c = Peek();
    if (c == '{') {
      n.Type = JsonNode::Object;
      ++FPos;
      if (Peek() == '}') return ++FPos, n;
      for (;;) {
        std::string key = StringValue();
        Expect(':');
        n.Members.emplace_back(key, Value());
        // After a comma another member must follow: in {"a":1,} the next turn asks for a quote,
        // finds the brace and throws.
        if (Peek() == ',') { ++FPos; continue; }
        Expect('}');
        return n;
      }
    }
    if (c == '[') {
      n.Type = JsonNode::Array;
      ++FPos;
      if (Peek() == ']') return ++FPos, n;
      for (;;) {
        n.Items.push_back(Value());
        if (Peek() == ',') { ++FPos; continue; }
        Expect(']');
        return n;
      }
    }
    if (c == '"') {
      n.Type = JsonNode::String;
      n.S = StringValue();
      return n;
    }
    if (Literal("true")) { n.Type = JsonNode::Bool; n.B = true; return n; }
    if (Literal("false")) { n.Type = JsonNode::Bool; return n; }
    if (Literal("null")) return n;
    // Takes an optional minus and digits, so N holds whole numbers only. In 1.5 the reader stops
    // before the point, and the caller then throws on what is left. std::stoll throws when the
    // value does not fit.
    size_t start = FPos;
    if (FText[FPos] == '-') ++FPos;
    if (FPos >= FText.size() || !isdigit(static_cast<unsigned char>(FText[FPos]))) Fail("bad value");
    while (FPos < FText.size() && isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    n.Type = JsonNode::Number;
    n.N = std::stoll(FText.substr(start, FPos - start));
    return n;
  }
  std::string StringValue() {
    Expect('"');
    std::string out;
    while (FPos < FText.size() && FText[FPos] != '"') {
      unsigned char c = static_cast<unsigned char>(FText[FPos++]);
      if (c < 0x20) Fail("control character in string");
      // Bytes from 0x80 up are copied unchanged, so UTF-8 text passes through as it is.
      if (c != '\\') { out += static_cast<char>(c); continue; }
      if (FPos >= FText.size()) Fail("bad escape");
      char e = FText[FPos++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'u': {
          if (FPos + 4 > FText.size()) Fail("bad \\u");
          unsigned cp = static_cast<unsigned>(std::stoul(FText.substr(FPos, 4), nullptr, 16));
          FPos += 4;
          if (cp < 0x80) out += static_cast<char>(cp);
          else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
          else { out += static_cast<char>(0xE0 | (cp >> 12)); out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
          break;
        }
        default: Fail("bad escape");
      }
    }
    if (FPos >= FText.size()) Fail("unterminated string");
    ++FPos;
    return out;
  }

  const std::string& FText;
  size_t FPos = 0;
};

}  // namespace testsupport
