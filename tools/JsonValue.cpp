/*
 * Turns a TJson tree into text, either as compact JSON or as an indented summary. Both forms walk
 * the tree recursively and append to a single string, which Dump or Readable creates and returns.
 * The summary asks IsPlain whether a value fits behind its key, and hands such values to the JSON
 * form unless they are non-empty strings, which it prints raw. Strings and keys in the JSON form
 * pass through JsonQuote, which replaces broken UTF-8 so that the output stays valid.
 */
#include "JsonValue.h"

#include <cstdio>

namespace velmora {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not one.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  size_t length;
  uint32_t min;
  if (b < 0x80) return 1;
  // min is the smallest code point that needs this length. It lets the last check refuse overlong
  // forms: C0 AF would decode to 0x2F, below 0x80.
  if ((b & 0xE0) == 0xC0) length = 2, min = 0x80;
  else if ((b & 0xF0) == 0xE0) length = 3, min = 0x800;
  else if ((b & 0xF8) == 0xF0) length = 4, min = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  // Keeps the payload bits of the lead byte: 0x1F for length 2, 0x0F for 3, 0x07 for 4. C3 A9 thus
  // gives 3, then 3 << 6 | 0x29 = 0xE9.
  uint32_t cp = b & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\\ufffd";
        // Skips one byte only, so valid text right after a broken lead byte is kept.
        ++i;
        continue;
      }
      out.append(text, i, length);
      i += length;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string TJson::Dump() const {
  std::string out;
  DumpTo(out);
  return out;
}

void TJson::DumpTo(std::string& out) const {
  if (std::holds_alternative<std::nullptr_t>(FValue)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&FValue)) {
    out += *b ? "true" : "false";
  } else if (const int64_t* n = std::get_if<int64_t>(&FValue)) {
    out += std::to_string(*n);
  } else if (const std::string* s = std::get_if<std::string>(&FValue)) {
    out += JsonQuote(*s);
  } else if (const TArray* a = std::get_if<TArray>(&FValue)) {
    out += '[';
    for (size_t i = 0; i < a->size(); ++i) {
      if (i) out += ", ";
      (*a)[i].DumpTo(out);
    }
    out += ']';
  } else {
    const TObject& o = std::get<TObject>(FValue);
    out += '{';
    for (size_t i = 0; i < o.size(); ++i) {
      if (i) out += ", ";
      out += JsonQuote(o[i].first);
      out += ": ";
      o[i].second.DumpTo(out);
    }
    out += '}';
  }
}

bool TJson::IsPlain() const {
  if (const TArray* a = std::get_if<TArray>(&FValue)) {
    // An array inside an array is not plain even when its own items are, so nested arrays get
    // indented lines. An empty array is plain; an object never is, even an empty one.
    for (const TJson& item : *a)
      if (!item.IsPlain() || std::holds_alternative<TArray>(item.FValue)) return false;
    return true;
  }
  return !std::holds_alternative<TObject>(FValue);
}

std::string TJson::Readable() const {
  std::string out;
  ReadableTo(out, 0);
  return out;
}

void TJson::ReadableTo(std::string& out, int indent) const {
  const std::string pad(static_cast<size_t>(indent) * 2, ' ');
  if (const TObject* o = std::get_if<TObject>(&FValue)) {
    for (const auto& [key, value] : *o) {
      out += pad + key + ":";
      if (value.IsPlain()) {
        // Strings read better without quotes, unless they are empty.
        const std::string* s = std::get_if<std::string>(&value.FValue);
        out += " " + (s && !s->empty() ? *s : value.Dump()) + "\n";
      } else {
        out += "\n";
        value.ReadableTo(out, indent + 1);
      }
    }
  } else if (const TArray* a = std::get_if<TArray>(&FValue)) {
    for (size_t i = 0; i < a->size(); ++i) {
      out += pad + "[" + std::to_string(i) + "]:";
      if ((*a)[i].IsPlain()) {
        out += " " + (*a)[i].Dump() + "\n";
      } else {
        out += "\n";
        (*a)[i].ReadableTo(out, indent + 1);
      }
    }
  } else {
    // Only a lone value at the top gets here, since plain values inside objects and arrays are
    // written on their key's line.
    out += pad + Dump() + "\n";
  }
}

}  // namespace velmora
