/*
 * Describes how each common object setting is read, written and reported, as constant rows that
 * TKeyTable walks. A row's place in the array fixes the stored order, while ReportPlace alone
 * fixes its place in the report, so the two can differ. A row without a Default falls back to 0,
 * and the struct's own initialiser counts only where DefaultIsCurrent is set or the row is a
 * rectangle. A missing "Speed" thus gives 10, not the struct's 100, while a missing "Width" keeps
 * the value held before reading.
 */
#include "objects/TObjectSettings.h"

namespace velmora {

namespace {

using S = TObjectSettings;
using F = TKeyForm;

// In the stored order. The info report lists the sizes before the move area
// and names some keys differently.
constexpr TKeyRow<S> Rows[] = {
    {.Name = "Width", .Member = &S::Width, .Form = F::kfInteger, .DefaultIsCurrent = true, .ReportPlace = 0},
    {.Name = "Height", .Member = &S::Height, .Form = F::kfInteger, .DefaultIsCurrent = true, .ReportPlace = 1},
    // Every object is drawn scaled, whatever the definition says.
    {.Name = "Scaled", .Member = &S::Scaled, .Form = F::kfBool, .Default = 1, .Read = TKeyRead::krFixed,
     .ReportPlace = 2},
    {.Name = "MoveAreaRect", .Member = &S::MoveArea, .Form = F::kfRect, .ReportName = "MoveArea", .ReportPlace = 5},
    {.Name = "WidthSize", .Member = &S::WidthSize, .Form = F::kfInteger, .Default = 100, .ReportPlace = 3},
    {.Name = "HeightSize", .Member = &S::HeightSize, .Form = F::kfInteger, .Default = 100, .ReportPlace = 4},
    {.Name = "Speed", .Member = &S::StepSpeed, .Form = F::kfInteger, .Default = 10, .ReportName = "StepSpeed",
     .ReportPlace = 6},
    {.Name = "InitialPos", .Member = &S::InitialPos, .Form = F::kfByte, .Read = TKeyRead::krNever},
    {.Name = "InitialDir", .Member = &S::InitialDir, .Form = F::kfByte, .DefaultIsCurrent = true, .ReportPlace = 7},
    {.Name = "PosLeftType", .Member = &S::PosLeftType, .Form = F::kfByte, .ReportPlace = 8},
    {.Name = "PosTopType", .Member = &S::PosTopType, .Form = F::kfByte, .ReportPlace = 9},
    {.Name = "PosLeft", .Member = &S::PosLeft, .Form = F::kfInteger, .Default = 100, .ReportPlace = 10},
    {.Name = "PosTop", .Member = &S::PosTop, .Form = F::kfInteger, .Default = 100, .ReportPlace = 11},
    {.Name = "ObjFacing", .Member = &S::ObjFacing, .Form = F::kfByte, .Default = 1, .ReportPlace = 12},
    {.Name = "Opacity", .Member = &S::Opacity, .Form = F::kfInteger, .Default = 10, .ReportPlace = 13},
    {.Name = "DisplaySec", .Member = &S::DisplaySec, .Form = F::kfInteger, .ReportPlace = 14},
    {.Name = "DisplayDurationType", .Member = &S::DisplayDurationType, .Form = F::kfByte, .ReportPlace = 15},
    {.Name = "DisplayDurationSec", .Member = &S::DisplayDurationSec, .Form = F::kfInteger, .Default = 60,
     .ReportPlace = 16},
    // The stored name has a capital I.
    {.Name = "DIsplayDurationCycle", .Member = &S::DisplayDurationCycle, .Form = F::kfInteger, .Default = 10,
     .ReportName = "DisplayDurationCycle", .ReportPlace = 17},
    {.Name = "Motion", .Member = &S::Motion, .Form = F::kfByte, .ReportPlace = 18},
    {.Name = "MotionSpeed", .Member = &S::MotionSpeed, .Form = F::kfInteger, .Default = 10, .ReportPlace = 19},
    {.Name = "MotionAreaType", .Member = &S::MotionAreaType, .Form = F::kfByte, .ReportPlace = 20},
    {.Name = "DirFlip", .Member = &S::DirFlip, .Form = F::kfBool, .ReportPlace = 21},
    {.Name = "Redisplay", .Member = &S::Redisplay, .Form = F::kfBool, .Default = 1, .ReportPlace = 22},
    {.Name = "RedisplayDelay", .Member = &S::RedisplayDelay, .Form = F::kfInteger, .Default = 30, .ReportPlace = 23},
    {.Name = "RedisplayTimes", .Member = &S::RedisplayTimes, .Form = F::kfInteger, .ReportPlace = 24},
    {.Name = "ResetPos", .Member = &S::ResetPos, .Form = F::kfBool, .Default = 1, .ReportPlace = 25},
    {.Name = "RestrictArea", .Member = &S::RestrictArea, .Form = F::kfBool, .Default = 1, .ReportPlace = 26},
    {.Name = "OffScreenOpt", .Member = &S::OffScreenEdges, .Form = F::kfEdges, .DefaultText = "TBLR",
     .ReportName = "OffScreenEdges", .ReportPlace = 27},
    {.Name = "AppearEffect", .Member = &S::AppearEffect, .Form = F::kfByte, .ReportPlace = 28},
    {.Name = "AppearEffectDur", .Member = &S::AppearEffectDur, .Form = F::kfInteger, .Default = 2, .ReportPlace = 29},
    {.Name = "DisappearEffect", .Member = &S::DisappearEffect, .Form = F::kfByte, .ReportPlace = 30},
    {.Name = "DisappearEffectDur", .Member = &S::DisappearEffectDur, .Form = F::kfInteger, .Default = 2,
     .ReportPlace = 31},
};

// The table keeps a span over Rows, not a copy, so Rows must live as long as the table does;
// namespace scope gives it that. Each row's Form must match the type of its member: the table
// picks the variant alternative by Form, and std::get throws std::bad_variant_access if, say,
// kfInteger is paired with a uint8_t member.
constexpr TKeyTable<S> Table{Rows};

}  // namespace

// Hands out a reference to the one constant table, which callers may keep. No row sets Kinds, so
// every nonzero kind has all these keys, while kind 0 reads and writes none of them and reports
// nulls.
const TKeyTable<TObjectSettings>& TObjectSettings::Keys() { return Table; }

}  // namespace velmora
