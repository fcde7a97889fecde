#pragma once
// The configuration dialog's texts in English, one table for both dialogs:
// the GTK dialog translates them through its message catalogue, the Win32
// dialog (whose toolchain has no catalogue) shows them as they are.
#include <cstddef>

namespace velmora {

enum class TConfigText {
  ctCaption,
  ctTitle,
  ctDescription,
  ctSpeed,
  ctReset,
  ctStretch,
  ctProportional,
  ctSound,
  ctMusic,
  ctShowClock,
  ctTopLeft,
  ctTopRight,
  ctBottomLeft,
  ctBottomRight,
  ctAutoPreview,
  ctOK,
  ctCancel,
  ctUnableToWrite,  // "%s": the settings file's path
  ctError,
  ctCount
};

// The English text; an out-of-range value gives "".
const char* ConfigText(TConfigText Text);

// The clock list's entries in the order of the stored corner index.
inline constexpr TConfigText ClockCornerTexts[] = {TConfigText::ctTopLeft, TConfigText::ctTopRight,
                                                   TConfigText::ctBottomLeft, TConfigText::ctBottomRight};

}  // namespace velmora
