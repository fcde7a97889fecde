#pragma once
// The configuration dialog: speed, stretching, sound, music and the clock of a
// built saver, with a live preview of the saver's own project, written to the
// settings file on OK.
//
// The preview runs from the GTK main loop: each frame is rendered, shrunk into
// the 243 x 180 picture and the next one scheduled at most every 32 ms; the
// GUI thread never sleeps. The project is unpacked into the program's private
// folder when the dialog shows and removed again when it closes.
//
// The controls are public, as on a form, so that tests can drive the running
// dialog through them.
#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/TBitmap32.h"
#include "scene/TConfigLogic.h"

namespace velmora {

class TfmCOnfig : public Gtk::Window {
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

  static constexpr int PreviewWidth = TConfigLogic::PreviewWidth;
  static constexpr int PreviewHeight = TConfigLogic::PreviewHeight;
  // The track bar position of speed 100.
  static constexpr int DefaultSpeedPosition = TConfigLogic::DefaultSpeedPosition;

  explicit TfmCOnfig(TOptions Options);
  ~TfmCOnfig() override;

  // Starts or stops the live preview.
  void SetPreview(bool On);
  bool PreviewRunning() const { return FPreviewTimer.connected(); }
  // Frames drawn into the preview since the dialog showed.
  uint64_t PreviewFrames() const { return FPreviewFrames; }
  const TBitmap32& PreviewBitmap() const { return FPreviewBitmap; }
  // The project's speed, as the next preview start will use it.
  int32_t ProjectSpeed() const { return FLogic.ProjectSpeed(); }
  // The error box on show, or nullptr.
  Gtk::MessageDialog* ErrorBox() { return FErrorBox.get(); }
  // Closes as the Cancel button does (also used for SIGTERM, SIGINT, SIGHUP).
  void CloseAsCancel() { btnCancelClick(); }
  // Whether the saver file could not be unpacked (told in the box and on stderr).
  bool UnpackFailed() const { return FUnpackFailed; }

  // The track bar position that shows a stored speed: the table entry nearest
  // to it, the lower one on a tie.
  static int SpeedPosition(int32_t Speed) { return TConfigLogic::SpeedPosition(Speed); }

  // Opens the dialog, runs the GTK main loop until it closes and returns the
  // exit status (1 with a message on stderr when there is no display or the
  // saver file could not be unpacked).
  static int Run(TOptions Options);

  Gtk::Box Panel1;
  Gtk::Frame PreviewFrame;
  Gtk::DrawingArea imgPreview;
  Gtk::Frame TitleFrame;
  Gtk::Label lblTitle;
  Gtk::Frame DescFrame;
  Gtk::Label lblDesc;
  Gtk::Frame Panel3;
  Gtk::Box RightColumn;
  Gtk::Label Label5;
  Gtk::Scale tbSpeed;
  Gtk::Button SpeedButton1;
  Gtk::CheckButton cbStretch;
  Gtk::CheckButton cbProportional;
  Gtk::CheckButton cbSound;
  Gtk::CheckButton cbMusic;
  Gtk::CheckButton cbShowClock;
  Gtk::ComboBoxText cbClockPos;
  Gtk::Separator Bevel1;
  Gtk::CheckButton CheckBox1;
  Gtk::ButtonBox ButtonBox;
  Gtk::Button OK;
  Gtk::Button Button1;

private:
  void BuildLayout();
  void ConnectHandlers();

  void FormShow();
  void FormClose();
  bool FormDelete(GdkEventAny* Event);
  bool imgPreviewDraw(const Cairo::RefPtr<Cairo::Context>& Context);

  void ReadSettings();
  TConfigLogic::TControls ControlStates() const;
  void ShowStill();
  void ShowPreviewBitmap();
  void ShowError(const std::string& Message);

  bool tmrAnimTimer();
  void ScheduleFrame(uint32_t DelayMs);

  void CheckBox1Click();
  void tbSpeedChange();
  void SpeedButton6Click();
  void cbStretchClick();
  void MyButton21Click();
  void btnCancelClick();

  int Position() const;

  TOptions FOptions;
  // What the controls do, the settings and the preview's scene.
  TConfigLogic FLogic;
  bool FShown = false;
  TBitmap32 FPreviewBitmap;
  Cairo::RefPtr<Cairo::ImageSurface> FSurface;
  std::unique_ptr<Gtk::MessageDialog> FErrorBox;
  sigc::connection FPreviewTimer;
  sigc::connection FSpeedChanged;
  uint64_t FPreviewFrames = 0;
  bool FClosed = false;
  bool FUnpackFailed = false;
};

}  // namespace velmora
