#include "objects/TPictureSettings.h"

#include "platform/PathNames.h"

namespace velmora {

namespace {

using S = TPictureSettings;
using F = TKeyForm;

// In the stored order of an animation; the info report lists the
// transparency first.
constexpr TKeyRow<S> Rows[] = {
    {.Name = "AnimSpeed", .Member = &S::AnimSpeed, .Form = F::kfInteger, .Default = 10, .Kinds = pkAnimation,
     .ReportPlace = 3},
    {.Name = "Transparent", .Member = &S::Transparent, .Form = F::kfBool, .Default = 1, .ReportPlace = 0},
    {.Name = "TransparentType", .Member = &S::TransparentType, .Form = F::kfByte,
     .DefaultOf = &S::DefaultTransparentType, .ReportPlace = 1},
    {.Name = "TransparentColor", .Member = &S::TransparentColor, .Form = F::kfInteger, .DefaultIsCurrent = true,
     .ReportPlace = 2},
    {.Name = "RefreshFrame", .Member = &S::RefreshFrame, .Form = F::kfBool, .Kinds = pkAnimation, .ReportPlace = 4},
};

constexpr TKeyTable<S> Table{Rows};

}  // namespace

const TKeyTable<TPictureSettings>& TPictureSettings::Keys() { return Table; }

int32_t TPictureSettings::DefaultTransparentType(const TPictureSettings& values, uint8_t kind) {
  return kind == pkStill && UpperAscii(FileExtension(values.FileName)) != ".PNG" ? 1 : 0;
}

}  // namespace velmora
