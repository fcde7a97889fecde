/*
 * Shows the modal settings dialog and passes what the user does in it to FLogic, which reads the
 * project, keeps the settings and draws the preview. Run makes the brushes and enters the modal
 * loop, DialogProc finds the object behind the window, and Handle sends the messages on to the
 * handlers. WM_INITDIALOG stores the object pointer and fills the controls, so the rest depends on
 * it. The preview is a chain of timer ticks that draw into FPreviewBitmap, which the preview
 * control is then painted from. OK writes the control states; OK, Cancel and the destructor all go
 * through FormClose, which does its work once.
 */
#include "winconfig/TfmCOnfig.h"

#include <commctrl.h>

#include <array>
#include <stdexcept>

#include "os/win32/WideText.h"
#include "project/CommonConst.h"
#include "scene/ConfigTexts.h"
#include "winconfig/ConfigResource.h"
#include "winconfig/DibDraw.h"

namespace velmora {

namespace {

constexpr int ClientWidth = 456;
constexpr int ClientHeight = 323;
constexpr COLORREF FaceColour = RGB(0xF0, 0xF0, 0xF0);
constexpr COLORREF WhiteColour = RGB(0xFF, 0xFF, 0xFF);
constexpr UINT_PTR PreviewTimer = 1;
// Sent to itself once the dialog shows, to tell an unpacking error.
constexpr UINT WM_SHOWUNPACKERROR = WM_APP + 1;
// Serves as both the spacing of the tick marks and the page size, so a click beside the thumb
// moves it by one mark.
constexpr int SpeedTickStep = 5;
constexpr int SpeedThumbLength = 15;

// Where each control sits, in pixels of the client area.
struct TPlace {
  int Id;
  int X, Y, Width, Height;
};
// The clock box's height would cover the rows below it (191 + 120 = 311); a drop-down combo box
// takes it as the room for its opened list.
constexpr TPlace Places[] = {
    {IDC_PREVIEW, 25, 26, TConfigLogic::PreviewWidth, TConfigLogic::PreviewHeight},
    {IDC_TITLE, 20, 223, 257, 15},
    {IDC_DESC, 21, 244, 251, 54},
    {IDC_SPEEDLABEL, 354, 25, 60, 14},
    {IDC_SPEED, 294, 44, 148, 22},
    {IDC_RESET, 328, 70, 82, 19},
    {IDC_STRETCH, 296, 99, 140, 17},
    {IDC_PROPORTIONAL, 296, 117, 140, 17},
    {IDC_SOUND, 296, 136, 140, 17},
    {IDC_MUSIC, 296, 154, 140, 17},
    {IDC_SHOWCLOCK, 296, 172, 140, 17},
    {IDC_CLOCKPOS, 312, 191, 129, 120},
    {IDC_BEVEL, 294, 219, 150, 2},
    {IDC_AUTOPREVIEW, 296, 225, 140, 17},
    {IDC_OK, 292, 282, 75, 25},
    {IDC_CANCEL, 372, 282, 75, 25},
};

// The light frame around the preview and the white panel of the right column.
constexpr RECT PreviewFrame = {17, 18, 17 + 259, 18 + 195};
// Also decides the colour behind the controls: ControlColour gives white to those lying wholly
// inside, so moving a control over the edge changes its background.
constexpr RECT Panel3 = {289, 19, 289 + 160, 19 + 230};

struct TLabel {
  int Id;
  TConfigText Text;
};
// The title and the description get these texts as a start; FormShow replaces them with the
// project's own once it has been opened.
constexpr TLabel Labels[] = {
    {IDC_TITLE, TConfigText::ctTitle},
    {IDC_DESC, TConfigText::ctDescription},
    {IDC_SPEEDLABEL, TConfigText::ctSpeed},
    {IDC_RESET, TConfigText::ctReset},
    {IDC_STRETCH, TConfigText::ctStretch},
    {IDC_PROPORTIONAL, TConfigText::ctProportional},
    {IDC_SOUND, TConfigText::ctSound},
    {IDC_MUSIC, TConfigText::ctMusic},
    {IDC_SHOWCLOCK, TConfigText::ctShowClock},
    {IDC_AUTOPREVIEW, TConfigText::ctAutoPreview},
    {IDC_OK, TConfigText::ctOK},
    {IDC_CANCEL, TConfigText::ctCancel},
};

std::wstring Wide(TConfigText Text) { return WideFromUtf8(ConfigText(Text)); }

bool Inside(const RECT& Outer, const RECT& Inner) {
  return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
         Inner.bottom <= Outer.bottom;
}

}  // namespace

// FLogic is built from FOptions and not from Options, which has been moved from by then. This
// relies on FOptions being declared before FLogic in the class.
TfmCOnfig::TfmCOnfig(TOptions Options)
    : FOptions(std::move(Options)),
      FLogic({FOptions.ContainerFile, FOptions.SettingsFile, FOptions.ProgramFileName, FOptions.TempFolder}),
      FPreviewBitmap(TConfigLogic::PreviewWidth, TConfigLogic::PreviewHeight) {
  FPreviewBitmap.Fill(0xFFFFFFFFu);
}

// The font and brushes go last: DialogBoxParamW has returned by now, so no control still draws
// with them.
TfmCOnfig::~TfmCOnfig() {
  FormClose();
  if (FBoldFont) ::DeleteObject(FBoldFont);
  if (FFaceBrush) ::DeleteObject(FFaceBrush);
  if (FWhiteBrush) ::DeleteObject(FWhiteBrush);
}

int TfmCOnfig::Run() {
  // The speed bar's window class has to be registered before the dialog is created from its
  // resource, or the dialog cannot be made.
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
  // Made before the dialog because its colour messages are answered with these brushes while it is
  // being shown; the system does not take ownership of them.
  FFaceBrush = ::CreateSolidBrush(FaceColour);
  FWhiteBrush = ::CreateSolidBrush(WhiteColour);
  const INT_PTR result = ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONFIG), nullptr,
                                           &TfmCOnfig::DialogProc, reinterpret_cast<LPARAM>(this));
  FormClose();
  if (result == -1)
    throw std::runtime_error("The configuration dialog cannot be shown: " + SystemErrorText(::GetLastError()));
  // The status tells of the unpacking alone: OK and Cancel both give 0, and a failed write of the
  // settings shows a box but does not change it.
  return FUnpackError.empty() ? 0 : 1;
}

INT_PTR CALLBACK TfmCOnfig::DialogProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
  if (Message == WM_INITDIALOG) {
    ::SetWindowLongPtrW(Window, DWLP_USER, LParam);
    // Set before Handle runs, since FormShow reaches the controls through FWindow.
    reinterpret_cast<TfmCOnfig*>(LParam)->FWindow = Window;
  }
  auto* self = reinterpret_cast<TfmCOnfig*>(::GetWindowLongPtrW(Window, DWLP_USER));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no object is stored yet; FALSE
  // leaves them to the default handling.
  if (!self) return FALSE;
  try {
    return self->Handle(Message, WParam, LParam);
  } catch (const std::exception& e) {
    // Nothing may leave a window procedure: the error is told, the dialog goes on.
    self->ShowError(e.what());
    return TRUE;
  }
}

INT_PTR TfmCOnfig::Handle(UINT Message, WPARAM WParam, LPARAM LParam) {
  switch (Message) {
    case WM_INITDIALOG:
      FormShow();
      return FALSE;  // the focus is set
    case WM_SHOWUNPACKERROR:
      // The box comes over the dialog, which a modal loop shows only once idle.
      ::ShowWindow(FWindow, SW_SHOW);
      ShowError(FUnpackError);
      return TRUE;
    case WM_PAINT:
      FormPaint();
      return TRUE;
    // For the colour messages a dialog procedure returns the brush itself as its result, not TRUE
    // or FALSE.
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(FFaceBrush);
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return reinterpret_cast<INT_PTR>(ControlColour(reinterpret_cast<HDC>(WParam), reinterpret_cast<HWND>(LParam)));
    case WM_DRAWITEM:
      if (WParam == IDC_PREVIEW) imgPreviewDraw(*reinterpret_cast<const DRAWITEMSTRUCT*>(LParam));
      return TRUE;
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(LParam) == Item(IDC_SPEED)) SpeedScrolled();
      return TRUE;
    case WM_TIMER:
      if (WParam == PreviewTimer) tmrAnimTimer();
      return TRUE;
    case WM_COMMAND:
      Command(LOWORD(WParam), HIWORD(WParam));
      return TRUE;
    case WM_CLOSE:
      btnCancelClick();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- Showing and closing -----------------------------------------------------

void TfmCOnfig::FormShow() {
  // The order matters: the bar needs its range and the clock list its entries before ReadSettings
  // can set a position and select a corner in them.
  PlaceControls();
  SetTexts();
  FUnpackError = FLogic.Open();
  ReadSettings();
  ::EnableWindow(Item(IDC_PROPORTIONAL), Ticked(IDC_STRETCH));
  ::SetWindowTextW(Item(IDC_TITLE), WideFromUtf8(FLogic.Title()).c_str());
  ::SetWindowTextW(Item(IDC_DESC), WideFromUtf8(FLogic.Description()).c_str());
  ShowStill();
  // The focus starts on the left panel, which shows none: the preview picture.
  ::SetFocus(Item(IDC_PREVIEW));
  // Posted, not sent, so that WM_INITDIALOG is finished before the error box starts a message loop
  // of its own.
  if (!FUnpackError.empty()) ::PostMessageW(FWindow, WM_SHOWUNPACKERROR, 0, 0);
}

void TfmCOnfig::FormClose() {
  if (FClosed) return;
  // Set before the work, so that the calls from Run and the destructor after OK or Cancel do
  // nothing more.
  FClosed = true;
  try {
    if (FWindow) Tick(IDC_AUTOPREVIEW, false);
    // The timer stops before the project is closed, so no tick asks FLogic for a frame of it
    // afterwards.
    SetPreview(false);
    FLogic.Close();
  } catch (...) {
    // Closing never fails: what cannot be removed stays behind.
  }
}

// The client area 456 x 323 pixels, centred on the screen, each control at its place.
void TfmCOnfig::PlaceControls() {
  // Grows the client size by borders and caption. With 3-pixel borders and a 23-pixel caption the
  // rectangle becomes (-3, -26, 459, 326), a window of 462 x 352.
  RECT frame = {0, 0, ClientWidth, ClientHeight};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(FWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(::GetWindowLongPtrW(FWindow, GWL_EXSTYLE)));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // The work area is the primary screen without the taskbar, so the dialog is centred in what
  // remains visible.
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ::SetWindowPos(FWindow, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  for (const TPlace& place : Places)
    ::SetWindowPos(Item(place.Id), nullptr, place.X, place.Y, place.Width, place.Height,
                   SWP_NOZORDER | SWP_NOACTIVATE);

  // The title takes the dialog's own font in bold. Without a font to copy it stays as it is, and
  // FBoldFont stays null.
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(FWindow, WM_GETFONT, 0, 0));
  LOGFONTW bold{};
  if (font && ::GetObjectW(font, sizeof(bold), &bold)) {
    bold.lfWeight = FW_BOLD;
    FBoldFont = ::CreateFontIndirectW(&bold);
    ::SendMessageW(Item(IDC_TITLE), WM_SETFONT, reinterpret_cast<WPARAM>(FBoldFont), FALSE);
  }

  // The range ends at one less than the table's size, so that a position can serve as an index
  // into SpeedTable.
  HWND speed = Item(IDC_SPEED);
  ::SendMessageW(speed, TBM_SETRANGE, FALSE, MAKELPARAM(0, SpeedTable.size() - 1));
  ::SendMessageW(speed, TBM_SETTICFREQ, SpeedTickStep, 0);
  ::SendMessageW(speed, TBM_SETPAGESIZE, 0, SpeedTickStep);
  ::SendMessageW(speed, TBM_SETTHUMBLENGTH, SpeedThumbLength, 0);
  ::SendMessageW(speed, TBM_SETPOS, TRUE, 0);
}

void TfmCOnfig::SetTexts() {
  ::SetWindowTextW(FWindow, Wide(TConfigText::ctCaption).c_str());
  for (const TLabel& label : Labels) ::SetWindowTextW(Item(label.Id), Wide(label.Text).c_str());
  // ClockIndex is an entry's number in this list, so the order of ClockCornerTexts has to agree
  // with what FLogic means by it.
  HWND corners = Item(IDC_CLOCKPOS);
  for (TConfigText corner : ClockCornerTexts)
    ::SendMessageW(corners, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(corner).c_str()));
}

// The face colour everywhere, white inside the right column's panel.
HBRUSH TfmCOnfig::ControlColour(HDC DC, HWND Control) {
  RECT place{};
  ::GetWindowRect(Control, &place);
  ::MapWindowPoints(nullptr, FWindow, reinterpret_cast<POINT*>(&place), 2);
  // Touching edges count as inside. The panel covers 289..449 by 19..249: the Auto Preview box
  // (296..436 by 225..242) gets white, the OK button starting at y = 282 the face colour.
  const bool white = Inside(Panel3, place);
  ::SetBkColor(DC, white ? WhiteColour : FaceColour);
  return white ? FWhiteBrush : FFaceBrush;
}

void TfmCOnfig::FormPaint() {
  // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(FWindow, &paint);
  RECT panel = Panel3;
  ::FillRect(dc, &panel, FWhiteBrush);
  ::DrawEdge(dc, &panel, BDR_SUNKENOUTER, BF_RECT);
  RECT frame = PreviewFrame;
  ::DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT);
  ::EndPaint(FWindow, &paint);
}

// ---- Settings ----------------------------------------------------------------

// The controls show the settings read, the bar without a change.
void TfmCOnfig::ReadSettings() {
  const TConfigLogic::TControls& controls = FLogic.Controls();
  Tick(IDC_STRETCH, controls.Stretch);
  Tick(IDC_PROPORTIONAL, controls.Proportional);
  Tick(IDC_SOUND, controls.Sound);
  Tick(IDC_MUSIC, controls.Music);
  Tick(IDC_SHOWCLOCK, controls.ShowClock);
  ::SendMessageW(Item(IDC_CLOCKPOS), CB_SETCURSEL, static_cast<WPARAM>(controls.ClockIndex), 0);
  ::SendMessageW(Item(IDC_SPEED), TBM_SETPOS, TRUE, controls.SpeedPosition);
  // Noted as already handled, so that neither a scroll message nor OK takes the position just
  // loaded for a change by the user.
  FShownPosition = controls.SpeedPosition;
}

TConfigLogic::TControls TfmCOnfig::ControlStates() const {
  TConfigLogic::TControls controls;
  controls.SpeedPosition = Position();
  controls.Stretch = Ticked(IDC_STRETCH);
  // Read even while the box is greyed out, so its tick is kept for when Stretch is turned on
  // again.
  controls.Proportional = Ticked(IDC_PROPORTIONAL);
  controls.Sound = Ticked(IDC_SOUND);
  controls.Music = Ticked(IDC_MUSIC);
  controls.ShowClock = Ticked(IDC_SHOWCLOCK);
  // CB_GETCURSEL gives -1 when no entry is selected, and that is passed on unchanged.
  controls.ClockIndex = static_cast<int>(::SendMessageW(Item(IDC_CLOCKPOS), CB_GETCURSEL, 0, 0));
  return controls;
}

// ---- The preview -------------------------------------------------------------

void TfmCOnfig::SetPreview(bool On) {
  if (FWindow) ::KillTimer(FWindow, PreviewTimer);
  FLogic.SetPreview(On);
  // Asks FLogic instead of trusting On, so no timer starts if the preview did not come on. The
  // short delay brings the first frame through the message loop.
  if (FLogic.PreviewOn()) ScheduleFrame(1);
}

// Setting a timer with the same number replaces the one before, so two chains of frames cannot run
// side by side.
void TfmCOnfig::ScheduleFrame(uint32_t DelayMs) { ::SetTimer(FWindow, PreviewTimer, DelayMs, nullptr); }

// One frame per tick; the message loop stays free between frames.
void TfmCOnfig::tmrAnimTimer() {
  ::KillTimer(FWindow, PreviewTimer);
  // KillTimer does not take back a WM_TIMER already in the queue; such a late tick ends here.
  if (!FLogic.PreviewOn()) return;
  const uint32_t next = FLogic.PreviewFrame(FPreviewBitmap);
  ::InvalidateRect(Item(IDC_PREVIEW), nullptr, FALSE);
  ::UpdateWindow(Item(IDC_PREVIEW));
  // Skipped when PreviewFrame throws: the timer is already stopped, so the error is told once and
  // the animation halts instead of raising a box on every tick.
  ScheduleFrame(next);
}

void TfmCOnfig::ShowStill() {
  FLogic.DrawStill(FPreviewBitmap);
  ::InvalidateRect(Item(IDC_PREVIEW), nullptr, FALSE);
}

// Copies the last picture drawn, so uncovering the window repaints it without advancing the
// animation.
void TfmCOnfig::imgPreviewDraw(const DRAWITEMSTRUCT& Item) { DrawBitmapAt(Item.hDC, FPreviewBitmap, 0, 0); }

// ---- Control handlers --------------------------------------------------------

void TfmCOnfig::Command(int Id, int Code) {
  // Other notifications, such as a new choice in the clock list, need no action here:
  // ControlStates reads the list on OK.
  if (Code != BN_CLICKED) return;
  switch (Id) {
    case IDC_AUTOPREVIEW: CheckBox1Click(); break;
    case IDC_RESET: SpeedButton6Click(); break;
    case IDC_STRETCH:
    case IDC_PROPORTIONAL: cbStretchClick(); break;
    case IDC_OK: MyButton21Click(); break;
    case IDC_CANCEL: btnCancelClick(); break;
    default: break;  // Sound, Music, Show Clock: saved by OK; Enter and Esc: no default button
  }
}

// The bar tells every move (dragged, clicked, keys): a new position is a change.
void TfmCOnfig::SpeedScrolled() {
  // The bar also sends WM_HSCROLL when a drag or key press ends, with the position unchanged;
  // without this test that would stop a preview.
  if (Position() == FShownPosition) return;
  tbSpeedChange();
}

void TfmCOnfig::CheckBox1Click() { SetPreview(Ticked(IDC_AUTOPREVIEW)); }

// Takes a new speed: the preview stops and its box is cleared before FLogic is told. SetPreview is
// called here because clearing the box by message raises no click.
void TfmCOnfig::tbSpeedChange() {
  FShownPosition = Position();
  Tick(IDC_AUTOPREVIEW, false);
  SetPreview(false);
  FLogic.SpeedChanged(FShownPosition);
}

// TBM_SETPOS sends no WM_HSCROLL, so the change is handled by a direct call. At the default
// already, nothing happens and a running preview goes on.
void TfmCOnfig::SpeedButton6Click() {
  if (Position() == TConfigLogic::DefaultSpeedPosition) return;
  ::SendMessageW(Item(IDC_SPEED), TBM_SETPOS, TRUE, TConfigLogic::DefaultSpeedPosition);
  tbSpeedChange();
}

// The focus goes back to the left panel (the preview picture), so that it
// never stays on a box that is greyed out.
void TfmCOnfig::cbStretchClick() {
  ::SetFocus(Item(IDC_PREVIEW));
  ::EnableWindow(Item(IDC_PROPORTIONAL), Ticked(IDC_STRETCH));
}

void TfmCOnfig::MyButton21Click() {
  if (Position() != FShownPosition) tbSpeedChange();
  Tick(IDC_AUTOPREVIEW, false);
  SetPreview(false);
  try {
    FLogic.WriteSettings(ControlStates());
  } catch (const std::exception&) {
    std::string text = ConfigText(TConfigText::ctUnableToWrite);
    // The file name is put in by hand: "Cannot write %s." with a.ini gives "Cannot write a.ini.".
    // A text without %s gets the name added after a space.
    const size_t at = text.find("%s");
    ShowError(at == std::string::npos ? text + " " + FOptions.SettingsFile : text.replace(at, 2, FOptions.SettingsFile));
    // Leaves before FormClose, so the dialog stays open with the project loaded and the user can
    // try again or cancel.
    return;
  }
  FormClose();
  ::EndDialog(FWindow, 0);
}

// Also reached from the title bar's close button; ends the dialog without writing the settings.
void TfmCOnfig::btnCancelClick() {
  SetPreview(false);
  Tick(IDC_AUTOPREVIEW, false);
  FormClose();
  ::EndDialog(FWindow, 0);
}

void TfmCOnfig::ShowError(const std::string& Message) {
  ::MessageBoxW(FWindow, WideFromUtf8(Message).c_str(), Wide(TConfigText::ctError).c_str(), MB_OK | MB_ICONERROR);
}

// ---- Controls ----------------------------------------------------------------

HWND TfmCOnfig::Item(int Id) const { return ::GetDlgItem(FWindow, Id); }

bool TfmCOnfig::Ticked(int Id) const { return ::SendMessageW(Item(Id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// BM_SETCHECK raises no BN_CLICKED, so callers must carry out themselves whatever a click on the
// box would have done.
void TfmCOnfig::Tick(int Id, bool On) { ::SendMessageW(Item(Id), BM_SETCHECK, On ? BST_CHECKED : BST_UNCHECKED, 0); }

int TfmCOnfig::Position() const { return static_cast<int>(::SendMessageW(Item(IDC_SPEED), TBM_GETPOS, 0, 0)); }

}  // namespace velmora
