#pragma once
// The configuration dialog on Windows: the dialog of the resource script,
// its controls wired to the dialog logic shared with the GTK dialog (what
// each control does to the settings and the preview), the live preview drawn
// from the scene runner on a timer into the preview control.
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/TBitmap32.h"
#include "scene/TConfigLogic.h"

namespace velmora {

class TfmCOnfig {
public:
  struct TOptions {
    // The saver file whose appended container holds the project.
    std::string ContainerFile;
    // The settings file read when the dialog shows and written on OK.
    std::string SettingsFile;
    // Names the private folder (default: the running executable's file name).
    std::string ProgramFileName;
    // The folder the private folder goes in (default: the system's).
    std::string TempFolder;
  };

  explicit TfmCOnfig(TOptions Options);
  ~TfmCOnfig();
  TfmCOnfig(const TfmCOnfig&) = delete;
  TfmCOnfig& operator=(const TfmCOnfig&) = delete;

  // Shows the dialog until OK, Cancel or its close button ends it. 0, or 1
  // when the saver file could not be unpacked (told in the error box).
  int Run();

private:
  static INT_PTR CALLBACK DialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
  INT_PTR Handle(UINT Message, WPARAM WParam, LPARAM LParam);

  void FormShow();
  void FormClose();
  void FormPaint();
  void PlaceControls();
  void SetTexts();
  void ReadSettings();
  TConfigLogic::TControls ControlStates() const;
  HBRUSH ControlColour(HDC DC, HWND Control);

  void SetPreview(bool On);
  void ScheduleFrame(uint32_t DelayMs);
  void tmrAnimTimer();
  void ShowStill();
  void imgPreviewDraw(const DRAWITEMSTRUCT& Item);

  void Command(int Id, int Code);
  void SpeedScrolled();
  void CheckBox1Click();
  void tbSpeedChange();
  void SpeedButton6Click();
  void cbStretchClick();
  void MyButton21Click();
  void btnCancelClick();
  void ShowError(const std::string& Message);

  HWND Item(int Id) const;
  bool Ticked(int Id) const;
  void Tick(int Id, bool On);
  int Position() const;

  TOptions FOptions;
  TConfigLogic FLogic;
  TBitmap32 FPreviewBitmap;
  HWND FWindow = nullptr;
  HFONT FBoldFont = nullptr;
  HBRUSH FFaceBrush = nullptr;
  HBRUSH FWhiteBrush = nullptr;
  // The speed bar's position as last handled: a move the bar did not tell
  // (a position set from outside) is found on OK.
  int FShownPosition = TConfigLogic::DefaultSpeedPosition;
  std::string FUnpackError;
  bool FClosed = false;
};

}  // namespace velmora
