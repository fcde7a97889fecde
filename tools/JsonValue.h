#pragma once
// A small JSON value for the tool's reports: null, bool, integer, string,
// array and object (keys kept in insertion order), printed as JSON or as an
// indented readable summary.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

class TJson {
public:
  using TArray = std::vector<TJson>;
  using TObject = std::vector<std::pair<std::string, TJson>>;

  TJson() = default;  // null
  TJson(std::nullptr_t) {}
  TJson(bool v) : FValue(v) {}
  TJson(int v) : FValue(int64_t(v)) {}
  TJson(int64_t v) : FValue(v) {}
  TJson(uint8_t v) : FValue(int64_t(v)) {}
  TJson(const char* v) : FValue(std::string(v)) {}
  TJson(std::string v) : FValue(std::move(v)) {}
  TJson(TArray v) : FValue(std::move(v)) {}

  static TJson Object() {
    TJson j;
    j.FValue = TObject();
    return j;
  }
  // Appends a key to an object.
  TJson& Add(std::string key, TJson value) {
    std::get<TObject>(FValue).emplace_back(std::move(key), std::move(value));
    return *this;
  }

  // Compact JSON on one line.
  std::string Dump() const;
  // "Key: value" lines, nested objects indented, arrays of plain values inline.
  std::string Readable() const;

private:
  void DumpTo(std::string& out) const;
  void ReadableTo(std::string& out, int indent) const;
  bool IsPlain() const;

  std::variant<std::nullptr_t, bool, int64_t, std::string, TArray, TObject> FValue = nullptr;
};

// The text as a JSON string literal; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonQuote(const std::string& text);

}  // namespace velmora
