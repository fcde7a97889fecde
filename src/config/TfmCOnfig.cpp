/*
 * Shows the saver's configuration dialog and turns a main loop until its window hides. FLogic
 * holds the project and the settings and renders the preview, while the code here carries values
 * between it and the controls. FormShow fills the controls once, OK hands their states back for
 * writing, and FormClose ends the preview and FLogic on the way out. Preview frames go from FLogic
 * into FPreviewBitmap, then into a cairo surface, which the draw handler paints; each frame's
 * timer starts the next one.
 */
#include "config/TfmCOnfig.h"

#include <glib-unix.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "config/ConfigText.h"
#include "project/CommonConst.h"
#include "scene/ConfigTexts.h"

namespace velmora {

namespace {

// A text of the shared table, translated.
const char* Text(TConfigText Which) { return _(ConfigText(Which)); }

}  // namespace

// FLogic is built from FOptions, so FOptions must be declared before it in the class: members are
// initialised in the order of their declaration, not of this list.
TfmCOnfig::TfmCOnfig(TOptions Options)
    : Panel1(Gtk::ORIENTATION_VERTICAL, 8),
      RightColumn(Gtk::ORIENTATION_VERTICAL, 2),
      Label5(Text(TConfigText::ctSpeed)),
      tbSpeed(Gtk::ORIENTATION_HORIZONTAL),
      SpeedButton1(Text(TConfigText::ctReset)),
      cbStretch(Text(TConfigText::ctStretch)),
      cbProportional(Text(TConfigText::ctProportional)),
      cbSound(Text(TConfigText::ctSound)),
      cbMusic(Text(TConfigText::ctMusic)),
      cbShowClock(Text(TConfigText::ctShowClock)),
      CheckBox1(Text(TConfigText::ctAutoPreview)),
      ButtonBox(Gtk::ORIENTATION_HORIZONTAL),
      OK(Text(TConfigText::ctOK)),
      Button1(Text(TConfigText::ctCancel)),
      FOptions(std::move(Options)),
      FLogic({FOptions.ContainerFile, FOptions.SettingsFile, FOptions.ProgramFileName, FOptions.TempFolder}),
      FPreviewBitmap(PreviewWidth, PreviewHeight) {
  // The layout comes before the handlers, so that the values set while building reach no handler.
  BuildLayout();
  ConnectHandlers();
}

// Covers a dialog that goes away without a button; after an earlier close this call does nothing.
TfmCOnfig::~TfmCOnfig() { FormClose(); }

// ---- Layout ------------------------------------------------------------------

void TfmCOnfig::BuildLayout() {
  set_title(Text(TConfigText::ctCaption));
  set_resizable(false);
  set_position(Gtk::WIN_POS_CENTER);
  set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
  set_border_width(10);

  // Left: the preview picture, the title and the description.
  imgPreview.set_size_request(PreviewWidth, PreviewHeight);
  PreviewFrame.set_shadow_type(Gtk::SHADOW_IN);
  PreviewFrame.add(imgPreview);
  PreviewFrame.set_halign(Gtk::ALIGN_CENTER);
  lblTitle.set_text(Text(TConfigText::ctTitle));
  lblTitle.set_markup("<b>" + Glib::Markup::escape_text(Text(TConfigText::ctTitle)) + "</b>");
  lblTitle.set_xalign(0);
  lblTitle.set_ellipsize(Pango::ELLIPSIZE_END);
  lblTitle.set_margin_start(4);
  lblTitle.set_margin_end(4);
  TitleFrame.set_shadow_type(Gtk::SHADOW_IN);
  TitleFrame.add(lblTitle);
  lblDesc.set_text(Text(TConfigText::ctDescription));
  lblDesc.set_xalign(0);
  lblDesc.set_yalign(0);
  lblDesc.set_line_wrap(true);
  lblDesc.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // The line limit works only together with wrapping and ellipsizing, so these settings belong
  // together.
  lblDesc.set_lines(4);
  lblDesc.set_ellipsize(Pango::ELLIPSIZE_END);
  lblDesc.set_max_width_chars(1);  // wrap at the picture's width instead of widening
  lblDesc.set_size_request(-1, 54);
  lblDesc.set_margin_start(4);
  lblDesc.set_margin_end(4);
  DescFrame.set_shadow_type(Gtk::SHADOW_IN);
  DescFrame.add(lblDesc);
  DescFrame.set_vexpand(true);
  // A box takes no focus by default; cbStretchClick moves the focus here.
  Panel1.set_can_focus(true);
  Panel1.pack_start(PreviewFrame, Gtk::PACK_SHRINK);
  Panel1.pack_start(TitleFrame, Gtk::PACK_SHRINK);
  Panel1.pack_start(DescFrame, Gtk::PACK_EXPAND_WIDGET);

  // Right: speed, the check boxes, the clock corner and Auto Preview.
  tbSpeed.set_range(0, static_cast<double>(SpeedTable.size() - 1));
  tbSpeed.set_increments(1, 5);
  // Whole steps only, because a position stands for an entry of SpeedTable. With 11 entries the
  // range is 0 to 10, and the loop below puts marks at 0, 5 and 10.
  tbSpeed.set_digits(0);
  tbSpeed.set_round_digits(0);
  tbSpeed.set_draw_value(false);
  tbSpeed.set_value(0);
  for (int mark = 0; mark < static_cast<int>(SpeedTable.size()); mark += 5)
    tbSpeed.add_mark(mark, Gtk::POS_BOTTOM, "");
  tbSpeed.set_size_request(148, -1);
  SpeedButton1.set_can_focus(false);
  SpeedButton1.set_halign(Gtk::ALIGN_CENTER);
  SpeedButton1.set_size_request(82, -1);
  // The row number is what ReadSettings and ControlStates exchange as ClockIndex, so the order of
  // the rows must stay that of ClockCornerTexts.
  for (TConfigText corner : ClockCornerTexts) cbClockPos.append(Text(corner));
  cbClockPos.set_margin_start(22);
  RightColumn.set_border_width(6);
  RightColumn.pack_start(Label5, Gtk::PACK_SHRINK);
  RightColumn.pack_start(tbSpeed, Gtk::PACK_SHRINK);
  RightColumn.pack_start(SpeedButton1, Gtk::PACK_SHRINK, 2);
  for (Gtk::CheckButton* box : {&cbStretch, &cbProportional, &cbSound, &cbMusic, &cbShowClock})
    RightColumn.pack_start(*box, Gtk::PACK_SHRINK);
  RightColumn.pack_start(cbClockPos, Gtk::PACK_SHRINK);
  RightColumn.pack_start(Bevel1, Gtk::PACK_SHRINK, 4);
  RightColumn.pack_start(CheckBox1, Gtk::PACK_SHRINK);
  Panel3.set_shadow_type(Gtk::SHADOW_IN);
  Panel3.add(RightColumn);
  Panel3.set_valign(Gtk::ALIGN_START);

  ButtonBox.set_layout(Gtk::BUTTONBOX_END);
  ButtonBox.set_spacing(6);
  ButtonBox.pack_start(OK);
  ButtonBox.pack_start(Button1);
  ButtonBox.set_valign(Gtk::ALIGN_END);

  // A managed widget is deleted by its container, here the window, so the bare pointer needs no
  // delete.
  auto* grid = Gtk::make_managed<Gtk::Grid>();
  grid->set_column_spacing(10);
  grid->set_row_spacing(10);
  grid->attach(Panel1, 0, 0, 1, 2);
  grid->attach(Panel3, 1, 0, 1, 1);
  grid->attach(ButtonBox, 1, 1, 1, 1);
  ButtonBox.set_vexpand(true);
  add(*grid);
  show_all_children();
}

void TfmCOnfig::ConnectHandlers() {
  signal_show().connect(sigc::mem_fun(*this, &TfmCOnfig::FormShow));
  signal_delete_event().connect(sigc::mem_fun(*this, &TfmCOnfig::FormDelete));
  imgPreview.signal_draw().connect(sigc::mem_fun(*this, &TfmCOnfig::imgPreviewDraw));
  // The connection is kept so that ReadSettings can block it.
  FSpeedChanged = tbSpeed.signal_value_changed().connect(sigc::mem_fun(*this, &TfmCOnfig::tbSpeedChange));
  SpeedButton1.signal_clicked().connect(sigc::mem_fun(*this, &TfmCOnfig::SpeedButton6Click));
  cbStretch.signal_toggled().connect(sigc::mem_fun(*this, &TfmCOnfig::cbStretchClick));
  cbProportional.signal_toggled().connect(sigc::mem_fun(*this, &TfmCOnfig::cbStretchClick));
  CheckBox1.signal_toggled().connect(sigc::mem_fun(*this, &TfmCOnfig::CheckBox1Click));
  OK.signal_clicked().connect(sigc::mem_fun(*this, &TfmCOnfig::MyButton21Click));
  Button1.signal_clicked().connect(sigc::mem_fun(*this, &TfmCOnfig::btnCancelClick));
}

// ---- Showing and closing -----------------------------------------------------

void TfmCOnfig::FormShow() {
  // The show signal comes again when a hidden window is shown once more; the project is opened and
  // the controls are filled only the first time.
  if (FShown) return;
  FShown = true;
  const std::string unpackError = FLogic.Open();
  // A failed unpacking does not end the dialog. The controls are still filled and can be saved,
  // the error box comes last, over the finished window, and Run returns 1 in the end.
  FUnpackFailed = !unpackError.empty();
  if (FUnpackFailed) std::fprintf(stderr, "%s\n", unpackError.c_str());
  ReadSettings();
  // The toggled signal comes only when a box really changes, so cbStretchClick may not have run
  // while the settings were read.
  cbProportional.set_sensitive(cbStretch.get_active());
  // The project's title may hold characters such as "&" or "<", which set_markup would take as
  // markup if they were not escaped.
  lblTitle.set_markup("<b>" + Glib::Markup::escape_text(FLogic.Title()) + "</b>");
  lblDesc.set_text(FLogic.Description());
  ShowStill();
  if (FUnpackFailed) ShowError(unpackError);
}

// Closing by the window's frame counts as Cancel: no settings are written.
bool TfmCOnfig::FormDelete(GdkEventAny*) {
  FormClose();
  return false;  // let the window hide
}

// Can be reached twice, for example from a button and then from the destructor; FClosed is set
// first, so the second call returns at once. Exceptions stop here because one that left the
// destructor would end the process.
void TfmCOnfig::FormClose() {
  if (FClosed) return;
  FClosed = true;
  try {
    // Clearing a ticked box already stops the preview through CheckBox1Click; the call after it
    // makes sure of that in either case, before FLogic closes.
    CheckBox1.set_active(false);
    SetPreview(false);
    if (FErrorBox) FErrorBox->hide();
    FLogic.Close();
  } catch (...) {
  }
}

// ---- Settings ----------------------------------------------------------------

// The controls show the settings read, the bar without a change event.
void TfmCOnfig::ReadSettings() {
  const TConfigLogic::TControls& controls = FLogic.Controls();
  cbStretch.set_active(controls.Stretch);
  cbProportional.set_active(controls.Proportional);
  cbSound.set_active(controls.Sound);
  cbMusic.set_active(controls.Music);
  cbShowClock.set_active(controls.ShowClock);
  cbClockPos.set_active(controls.ClockIndex);
  // Unblocked, set_value would run tbSpeedChange, and FLogic would take the position just loaded
  // for a change made by the user.
  FSpeedChanged.block();
  tbSpeed.set_value(controls.SpeedPosition);
  FSpeedChanged.unblock();
}

TConfigLogic::TControls TfmCOnfig::ControlStates() const {
  TConfigLogic::TControls controls;
  controls.SpeedPosition = Position();
  controls.Stretch = cbStretch.get_active();
  controls.Proportional = cbProportional.get_active();
  controls.Sound = cbSound.get_active();
  controls.Music = cbMusic.get_active();
  controls.ShowClock = cbShowClock.get_active();
  // Gives -1 when no row is chosen.
  controls.ClockIndex = cbClockPos.get_active_row_number();
  return controls;
}

// Adding 0.5 before the cut to int rounds to the nearest step: 6.9999 gives 7, not 6. This holds
// because the range starts at 0.
int TfmCOnfig::Position() const { return static_cast<int>(tbSpeed.get_value() + 0.5); }

// ---- The preview -------------------------------------------------------------

void TfmCOnfig::SetPreview(bool On) {
  // The pending timer goes first, so that switching on twice leaves one chain of frames and not
  // two.
  FPreviewTimer.disconnect();
  FLogic.SetPreview(On);
  // Goes by FLogic's answer and not by On, so that no frame is asked for when the preview did not
  // start.
  if (FLogic.PreviewOn()) ScheduleFrame(1);
}

void TfmCOnfig::ScheduleFrame(uint32_t DelayMs) {
  FPreviewTimer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &TfmCOnfig::tmrAnimTimer), DelayMs);
}

// The main loop stays free between frames.
bool TfmCOnfig::tmrAnimTimer() {
  const uint32_t next = FLogic.PreviewFrame(FPreviewBitmap);
  ShowPreviewBitmap();
  ++FPreviewFrames;
  // Each delay can differ, so every frame gets a new timer. Returning false removes the one that
  // has just fired, while FPreviewTimer already holds the next, ready for SetPreview to
  // disconnect.
  ScheduleFrame(next);
  return false;
}

void TfmCOnfig::ShowStill() {
  FLogic.DrawStill(FPreviewBitmap);
  ShowPreviewBitmap();
}

void TfmCOnfig::ShowPreviewBitmap() {
  // Made at the first picture and then reused. FORMAT_RGB24 keeps 32 bits per pixel and ignores
  // the top byte, so the bitmap's alpha has no effect.
  if (!FSurface) FSurface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, PreviewWidth, PreviewHeight);
  // Cairo needs flush before its pixels are written directly and mark_dirty afterwards, or it may
  // go on using old contents. The rows are copied one by one because the stride is cairo's choice.
  FSurface->flush();
  unsigned char* data = FSurface->get_data();
  const int stride = FSurface->get_stride();
  for (int y = 0; y < PreviewHeight; ++y)
    std::copy_n(FPreviewBitmap.ScanLine(y), PreviewWidth, reinterpret_cast<TColor32*>(data + y * stride));
  FSurface->mark_dirty();
  imgPreview.queue_draw();
}

bool TfmCOnfig::imgPreviewDraw(const Cairo::RefPtr<Cairo::Context>& Context) {
  // White is what shows until the first picture has made the surface.
  Context->set_source_rgb(1, 1, 1);
  Context->paint();
  if (FSurface) {
    Context->set_source(FSurface, 0, 0);
    Context->paint();
  }
  return true;
}

// ---- Control handlers --------------------------------------------------------

void TfmCOnfig::CheckBox1Click() { SetPreview(CheckBox1.get_active()); }

// Moving the bar ends a running preview before FLogic gets the new position; the user has to tick
// the box again to see it.
void TfmCOnfig::tbSpeedChange() {
  CheckBox1.set_active(false);
  SetPreview(false);
  FLogic.SpeedChanged(Position());
}

void TfmCOnfig::SpeedButton6Click() {
  // Setting the bar emits its change signal, so tbSpeedChange does the rest. With the bar already
  // at the default nothing happens, and a running preview goes on.
  if (Position() != DefaultSpeedPosition) tbSpeed.set_value(DefaultSpeedPosition);
}

// Serves both boxes. While Stretch is off, Proportional is greyed out but keeps its tick, which
// ControlStates still reads.
void TfmCOnfig::cbStretchClick() {
  Panel1.grab_focus();
  cbProportional.set_sensitive(cbStretch.get_active());
}

void TfmCOnfig::MyButton21Click() {
  CheckBox1.set_active(false);
  try {
    // If writing fails, the dialog stays open with the error box over it, so the choices are kept
    // for another try or for Cancel.
    FLogic.WriteSettings(ControlStates());
  } catch (const std::exception&) {
    ShowError(WithValue(Text(TConfigText::ctUnableToWrite), FOptions.SettingsFile));
    return;
  }
  FormClose();
  // Hiding the window is what makes the loop in Run quit.
  hide();
}

void TfmCOnfig::btnCancelClick() {
  SetPreview(false);
  CheckBox1.set_active(false);
  FormClose();
  hide();
}

// The box is a member because it must outlive this call; a later error replaces it. Its answer
// only hides it, as destroying it inside its own signal would pull it away from under the handler.
void TfmCOnfig::ShowError(const std::string& Message) {
  // Shown without a nested main loop, so that the caller returns at once.
  FErrorBox = std::make_unique<Gtk::MessageDialog>(*this, Message, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
  FErrorBox->set_title(Text(TConfigText::ctError));
  FErrorBox->signal_response().connect([this](int) { FErrorBox->hide(); });
  FErrorBox->show();
}

// ---- Running it ----------------------------------------------------------------

int TfmCOnfig::Run(TOptions Options) {
  // Comes before the first translated text, which may be the message about the display just below.
  BindTranslations();
  // Unlike gtk_init, this returns false without a display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s\n", _("Cannot open the display for the configuration dialog."));
    return 1;
  }
  // No Gtk::Main or Gtk::Application object is made here, so gtkmm's own setup must be called by
  // hand before the first widget.
  Gtk::Main::init_gtkmm_internals();
  auto loop = Glib::MainLoop::create();
  TfmCOnfig dialog(std::move(Options));
  dialog.signal_hide().connect([&loop] { loop->quit(); });
  // A terminating signal closes the dialog as Cancel does, on the main loop.
  std::vector<guint> sources;
  // GLib runs these callbacks from the main loop and not inside the signal handler, so they may
  // call GTK. They return G_SOURCE_CONTINUE, which keeps the sources valid for the removal after
  // the loop.
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sources.push_back(g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          static_cast<TfmCOnfig*>(data)->CloseAsCancel();
          return G_SOURCE_CONTINUE;
        },
        &dialog));
  dialog.show();
  loop->run();
  // The sources hold the dialog's address, so they must go before the dialog does.
  for (guint source : sources) g_source_remove(source);
  return dialog.UnpackFailed() ? 1 : 0;
}

}  // namespace velmora
