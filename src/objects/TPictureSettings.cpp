/*
 * Describes the picture keys as constant rows for TKeyTable and works out the one default that
 * depends on the file name and the kind. FileName must therefore be set before these keys are
 * read, as TImgObject::ReadDefinition does.
 */
#include "objects/TPictureSettings.h"

#include "platform/PathNames.h"

namespace velmora {

namespace {

using PS = TPictureSettings;
using F = TKeyForm;

// In the stored order of an animation; the info report lists the
// transparency first.
constexpr TKeyRow<PS> PictureRows[] = {
    {.Name = "AnimSpeed", .Member = &PS::AnimSpeed, .Form = F::kfInteger, .Default = 10, .Kinds = pkAnimation,
     .ReportPlace = 3},
    {.Name = "Transparent", .Member = &PS::Transparent, .Form = F::kfBool, .Default = 1, .ReportPlace = 0},
    {.Name = "TransparentType", .Member = &PS::TransparentType, .Form = F::kfByte,
     .DefaultOf = &PS::DefaultTransparentType, .ReportPlace = 1},
    {.Name = "TransparentColor", .Member = &PS::TransparentColor, .Form = F::kfInteger, .DefaultIsCurrent = true,
     .ReportPlace = 2},
    {.Name = "RefreshFrame", .Member = &PS::RefreshFrame, .Form = F::kfBool, .Kinds = pkAnimation, .ReportPlace = 4},
};

constexpr TKeyTable<PS> PictureTable{PictureRows};

}  // namespace

const TKeyTable<TPictureSettings>& TPictureSettings::Keys() { return PictureTable; }

int32_t TPictureSettings::DefaultTransparentType(const TPictureSettings& values, uint8_t kind) {
  // Used when "TransparentType" is missing: a still "a.jpg" gives 1, a still "a.png" gives 0
  // because the extension is compared in upper case, and an animation gives 0 whatever its file.
  return kind == pkStill && UpperAscii(FileExtension(values.FileName)) != ".PNG" ? 1 : 0;
}

}  // namespace velmora
