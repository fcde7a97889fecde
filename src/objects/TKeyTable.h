#pragma once
// A table of an object's definition keys: for each key its name, the member
// of a settings struct that holds the value, how the value is read and
// written, its default, and its name and place in the info report. One table
// drives reading the definition, writing it back in the stored key order and
// reporting the values.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/TBitmap32.h"
#include "platform/TIniDocument.h"

namespace velmora {

// How a key's text is turned into its member and back.
enum class TKeyForm : uint8_t {
  kfInteger,  // int32_t
  kfByte,     // uint8_t: the low 8 bits of the integer read
  kfBool,     // bool: read as an integer (0 false), written "1"/"0"
  kfEdges,    // uint8_t edge set, stored as the letters T, B, L, R ("OffScreenOpt")
  kfString,   // std::string
  kfRect,     // TRect: four keys, the name followed by "left", "top", "right", "bottom"
};

// When a key is read.
enum class TKeyRead : uint8_t {
  krRead,   // read from the definition, the default where it is missing or not a value
  krFixed,  // not read: the member always takes the default
  krNever,  // not read: written from the member as it is
};

// A value as the info report shows it: null, a flag, a number, a text or the
// four numbers of a rectangle.
using TKeyValue = std::variant<std::monostate, bool, int64_t, std::string, std::vector<int64_t>>;

struct TReportedKey {
  std::string Name;
  TKeyValue Value;
};

// The edges through which leaving counts as leaving the screen.
enum TOffScreenEdge : uint8_t { oeTop = 1, oeBottom = 2, oeLeft = 4, oeRight = 8 };
constexpr uint8_t oeAll = oeTop | oeBottom | oeLeft | oeRight;

// The edge letters of "OffScreenOpt": each capital T, B, L, R anywhere
// enables its edge; written in the order T, B, L, R.
uint8_t ParseEdgeLetters(std::string_view text);
std::string EdgeLetters(uint8_t edges);

template <class T>
struct TKeyRow {
  using TMember = std::variant<int32_t T::*, uint8_t T::*, bool T::*, std::string T::*, TRect T::*>;
  // The default of a key whose default depends on other values and the kind.
  using TDefaultOf = int32_t (*)(const T& values, uint8_t kind);

  const char* Name;
  TMember Member;
  TKeyForm Form;
  int32_t Default = 0;               // integers, bytes and flags
  const char* DefaultText = "";      // texts and edge sets
  bool DefaultIsCurrent = false;     // the member's value before reading is the default
  TDefaultOf DefaultOf = nullptr;    // overrides Default when set
  TKeyRead Read = TKeyRead::krRead;
  uint8_t Kinds = 0;                 // the object kinds that have the key (bits); 0: every kind
  const char* ReportName = nullptr;  // in the info report; nullptr: Name
  int8_t ReportPlace = -1;           // position in the report; -1: not reported
};

// The rows in the stored key order.
template <class T>
class TKeyTable {
public:
  constexpr explicit TKeyTable(std::span<const TKeyRow<T>> rows) : FRows(rows) {}

  // The kind that has every key; kind 0 has none (its keys are reported null).
  static constexpr uint8_t AnyKind = 0xFF;

  // Reads the keys of the kind from the section into values, row by row.
  void Read(const TIniDocument& d, const std::string& s, T& values, uint8_t kind = AnyKind) const {
    for (const TKeyRow<T>& row : FRows)
      if (HasKind(row, kind) && row.Read != TKeyRead::krNever) ReadRow(d, s, values, row, kind);
  }

  // Writes the keys of the kind in table order.
  void Write(TIniDocument& d, const std::string& s, const T& values, uint8_t kind = AnyKind) const {
    for (const TKeyRow<T>& row : FRows)
      if (HasKind(row, kind)) WriteRow(d, s, values, row);
  }

  // Appends the reported keys in report order; keys of other kinds are null.
  void Report(const T& values, std::vector<TReportedKey>& out, uint8_t kind = AnyKind) const {
    std::vector<const TKeyRow<T>*> reported;
    for (const TKeyRow<T>& row : FRows)
      if (row.ReportPlace >= 0) reported.push_back(&row);
    std::sort(reported.begin(), reported.end(),
              [](const TKeyRow<T>* a, const TKeyRow<T>* b) { return a->ReportPlace < b->ReportPlace; });
    for (const TKeyRow<T>* row : reported)
      out.push_back({row->ReportName ? row->ReportName : row->Name,
                     HasKind(*row, kind) ? ValueOf(values, *row) : TKeyValue()});
  }

  std::span<const TKeyRow<T>> Rows() const { return FRows; }

private:
  static bool HasKind(const TKeyRow<T>& row, uint8_t kind) {
    return row.Kinds == 0 ? kind != 0 : (row.Kinds & kind) != 0;
  }

  static int32_t DefaultNumber(const T& values, const TKeyRow<T>& row, uint8_t kind, int32_t current) {
    if (row.DefaultOf) return row.DefaultOf(values, kind);
    return row.DefaultIsCurrent ? current : row.Default;
  }

  static void ReadRow(const TIniDocument& d, const std::string& s, T& values, const TKeyRow<T>& row, uint8_t kind) {
    const bool fixed = row.Read == TKeyRead::krFixed;
    switch (row.Form) {
      case TKeyForm::kfInteger: {
        int32_t& v = values.*std::get<int32_t T::*>(row.Member);
        const int32_t def = DefaultNumber(values, row, kind, v);
        v = fixed ? def : d.ReadInteger(s, row.Name, def);
        break;
      }
      case TKeyForm::kfByte: {
        uint8_t& v = values.*std::get<uint8_t T::*>(row.Member);
        const auto def = static_cast<uint8_t>(DefaultNumber(values, row, kind, v));
        v = fixed ? def : d.ReadByte(s, row.Name, def);
        break;
      }
      case TKeyForm::kfBool: {
        bool& v = values.*std::get<bool T::*>(row.Member);
        const bool def = DefaultNumber(values, row, kind, v) != 0;
        v = fixed ? def : d.ReadBool(s, row.Name, def);
        break;
      }
      case TKeyForm::kfEdges: {
        uint8_t& v = values.*std::get<uint8_t T::*>(row.Member);
        const std::string def = row.DefaultIsCurrent ? EdgeLetters(v) : row.DefaultText;
        v = ParseEdgeLetters(fixed ? def : d.ReadString(s, row.Name, def));
        break;
      }
      case TKeyForm::kfString: {
        std::string& v = values.*std::get<std::string T::*>(row.Member);
        const std::string def = row.DefaultIsCurrent ? v : row.DefaultText;
        v = fixed ? def : d.ReadString(s, row.Name, def);
        break;
      }
      case TKeyForm::kfRect: {
        // Every side keeps its current value where the key is missing.
        TRect& r = values.*std::get<TRect T::*>(row.Member);
        const std::string n = row.Name;
        r.Left = d.ReadInteger(s, n + "left", r.Left);
        r.Top = d.ReadInteger(s, n + "top", r.Top);
        r.Right = d.ReadInteger(s, n + "right", r.Right);
        r.Bottom = d.ReadInteger(s, n + "bottom", r.Bottom);
        break;
      }
    }
  }

  static void WriteRow(TIniDocument& d, const std::string& s, const T& values, const TKeyRow<T>& row) {
    switch (row.Form) {
      case TKeyForm::kfInteger: d.WriteInteger(s, row.Name, values.*std::get<int32_t T::*>(row.Member)); break;
      case TKeyForm::kfByte: d.WriteInteger(s, row.Name, values.*std::get<uint8_t T::*>(row.Member)); break;
      case TKeyForm::kfBool: d.WriteBool(s, row.Name, values.*std::get<bool T::*>(row.Member)); break;
      case TKeyForm::kfEdges:
        d.WriteString(s, row.Name, EdgeLetters(values.*std::get<uint8_t T::*>(row.Member)));
        break;
      case TKeyForm::kfString: d.WriteString(s, row.Name, values.*std::get<std::string T::*>(row.Member)); break;
      case TKeyForm::kfRect: {
        const TRect& r = values.*std::get<TRect T::*>(row.Member);
        const std::string n = row.Name;
        d.WriteInteger(s, n + "left", r.Left);
        d.WriteInteger(s, n + "top", r.Top);
        d.WriteInteger(s, n + "right", r.Right);
        d.WriteInteger(s, n + "bottom", r.Bottom);
        break;
      }
    }
  }

  static TKeyValue ValueOf(const T& values, const TKeyRow<T>& row) {
    switch (row.Form) {
      case TKeyForm::kfInteger: return int64_t(values.*std::get<int32_t T::*>(row.Member));
      case TKeyForm::kfByte: return int64_t(values.*std::get<uint8_t T::*>(row.Member));
      case TKeyForm::kfBool: return values.*std::get<bool T::*>(row.Member);
      case TKeyForm::kfEdges: return EdgeLetters(values.*std::get<uint8_t T::*>(row.Member));
      case TKeyForm::kfString: return values.*std::get<std::string T::*>(row.Member);
      case TKeyForm::kfRect: {
        const TRect& r = values.*std::get<TRect T::*>(row.Member);
        return std::vector<int64_t>{r.Left, r.Top, r.Right, r.Bottom};
      }
    }
    return {};
  }

  std::span<const TKeyRow<T>> FRows;
};

}  // namespace velmora
