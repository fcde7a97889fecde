/*
 * Converts edge sets between bits and letters through one table, so both directions agree.
 */
#include "objects/TKeyTable.h"

namespace velmora {

namespace {

constexpr std::pair<char, uint8_t> EdgeLetterTable[] = {{'T', oeTop}, {'B', oeBottom}, {'L', oeLeft}, {'R', oeRight}};

}  // namespace

uint8_t ParseEdgeLetters(std::string_view text) {
  uint8_t edges = 0;
  // Other characters, lower case included, add nothing, and repeats are harmless: "RLR" gives 8 |
  // 4 = 12.
  for (char c : text)
    for (const auto& [letter, edge] : EdgeLetterTable)
      if (c == letter) edges |= edge;
  return edges;
}

std::string EdgeLetters(uint8_t edges) {
  std::string text;
  for (const auto& [letter, edge] : EdgeLetterTable)
    if (edges & edge) text += letter;
  return text;
}

}  // namespace velmora
