#pragma once
// Lines written as one comma-separated text: an item holding a space, a comma
// or a double quote is enclosed in double quotes with inner quotes doubled.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Splits the text into its items. Items are separated by commas and, outside
// quotes, by spaces (control characters count as spaces); spaces around
// separators are skipped; an empty item between two commas, or after a final
// comma, is kept. A NUL byte ends the text.
std::vector<std::string> SplitCommaText(std::string_view text);

// Joins lines into one comma text: an item holding a space, a comma, a double
// quote or a control character is quoted (inner quotes doubled). Splitting the
// result gives the lines back.
std::string JoinCommaText(const std::vector<std::string>& lines);

}  // namespace velmora
