#pragma once
// Builds resource containers byte by byte for tests: the raised marker, the
// count, then each resource as a little-endian size and its bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The first n bytes of the raised marker ("{ZQRESROURCE}", each byte plus one).
inline std::vector<uint8_t> RaisedMarkerPrefix(size_t n) {
  static const std::string marker = "{ZQRESROURCE}";
  std::vector<uint8_t> out;
  for (size_t i = 0; i < n && i < marker.size(); ++i) out.push_back(static_cast<uint8_t>(marker[i] + 1));
  return out;
}

inline void AppendInt32(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

inline std::vector<uint8_t> MakeContainer(const std::vector<std::vector<uint8_t>>& resources) {
  std::vector<uint8_t> out = RaisedMarkerPrefix(13);
  AppendInt32(out, static_cast<int32_t>(resources.size()));
  for (const auto& r : resources) {
    AppendInt32(out, static_cast<int32_t>(r.size()));
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

inline std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace testsupport
