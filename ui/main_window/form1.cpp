// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QUrl>
#include <cerrno>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/system_reason.h"
#include "core/whole_number.h"
#include "device_choice/device_choice.h"
#include "files/pattern_file.h"
#include "midi/drum_setup.h"
#include "midi/gs_messages.h"
#include "output/synth/sound_fonts.h"
#include "output/synth/synth_output_service.h"
#include "render/pattern_export.h"
#include "sequencer/spaced_sender.h"
#include "sequencer/step_bytes.h"
#include "sequencer/step_interval.h"
#include "sequencer/step_sequencer.h"
#include "sequencer/transport.h"
#include "ui/main_window/export_bars.h"
#include "ui/main_window/export_progress.h"
#include "ui/main_window/questions.h"
#include "ui/main_window/sound_font_loading.h"
#include "ui/nrpn_dialog/form2.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/instrument_names.h"
#include "ui/widgets/look.h"
#include "ui/widgets/palettes.h"
#include "ui/widgets/pictures.h"
#include "ui/widgets/session_end.h"

namespace pulsimo {

namespace {

// Design pixels from the top of Client. The rows are 49, 51 and then 50 apart, so they are a table
// and not a product of the track number.
constexpr std::array<int, TrackCount> RowTops = {40, 89, 140, 190, 240, 290, 340, 390};
constexpr int ClientWidth = 800;
// The status bar's height is part of this: the arrangement itself is 800 by 581.
constexpr int ClientHeight = 600;
constexpr int StatusBarHeight = 19;
// How far the window shrinks its arrangement before it scrolls.
constexpr double MinimumScale = 0.75;

// The controls whose changes in a row are one step of undo.
constexpr int VelocityControl = 1;  // + the track
// The numbers must not overlap, or changes of two controls would merge into one step of undo. With
// eight tracks velocity takes 1 to 8 and the instruments 200 to 207, clear of the tempo's 100 and
// the kit's 300.
constexpr int TempoControl = 100;
constexpr int InstrumentControl = 200;  // + the track
constexpr int KitControl = 300;

// Steps stand in groups of four, 24 pixels apart within a group and 101 from one group to the
// next. Step 5 is the second of the second group: 288 + 101 + 24 = 413.
int StepX(int step) { return 288 + 101 * (step / 4) + 24 * (step % 4); }

// Position in design pixels. No Qt layout manages the label, so adjustSize has to give it the size
// of its text.
QLabel* Caption(const QString& text, int x, int y, const QColor& colour, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setPalette(CaptionPalette(colour));
  label->move(x, y);
  label->adjustSize();
  return label;
}

TClickLabel* ClickCaption(const QString& text, int x, int y, QWidget* parent, const char* name) {
  auto* label = new TClickLabel(text, parent);
  label->setObjectName(name);
  label->setPalette(CaptionPalette(Qt::white));
  label->move(x, y);
  label->adjustSize();
  return label;
}

TDropDownList* DropDownList(QWidget* parent, const QString& name) {
  auto* list = new TDropDownList(parent);
  list->setObjectName(name);
  list->setEditable(false);
  list->setContextMenuPolicy(Qt::NoContextMenu);
  // A combo box normally takes the focus from the mouse wheel too; StrongFocus leaves it to Tab
  // and clicks.
  list->setFocusPolicy(Qt::StrongFocus);
  return list;
}

QLineEdit* NumberEdit(const QString& text, QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setPalette(ControlPalette());
  return edit;
}

// Turns a name from Qt into the bytes the file system uses. The way back for display is
// QFile::decodeName, and the two must be used as a pair for names outside ASCII to survive.
std::filesystem::path ToPath(const QString& file) {
  return std::filesystem::path(QFile::encodeName(file).toStdString());
}

}  // namespace

// Runs a handler through RunHandler with this window's message boxes, so that a failure is
// reported here and does not unwind through the Qt code that emitted the signal. A new slot that
// can throw belongs inside it.
template <class F>
void TForm1::Handle(F&& handler) {
  RunHandler(Boxes, std::forward<F>(handler));
}

// Builds the widgets but binds none of them to the pattern: Bind does that from FormCreate, once
// the links are set. The order counts: SetTabOrder chains controls that BuildControls made, and
// ShowHistory sets the Undo and Redo items of BuildMenu.
TForm1::TForm1(TEditHistory& history, IMessageBoxes& boxes)
    : History(history), Pattern(history.Pattern()), Boxes(boxes) {
  setObjectName("Form1");
  BuildMenu();
  BuildControls();
  BuildDialogs();
  SetTabOrder();
  // The arrangement is drawn at the desktop font's size, and no smaller than
  // three quarters of that before it scrolls; the first size fits the screen.
  const double unit = DesktopFontScale();
  const QSize design(ClientWidth, ClientHeight - StatusBarHeight);
  Client->setMinimumSize(design * unit * MinimumScale);
  // The menu bar's height is known once the window's layout has run.
  resize(design * unit);
  layout()->activate();
  // The window's size less the scroll area's is what the menu and status bars take, and adding it
  // gives the arrangement its full design size. At scale 1 with 41 pixels of bars, the first
  // resize leaves the scroll area 540 high, so the height becomes 581 + 41 = 622.
  QSize size = design * unit + (this->size() - Scroll->size());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
  setAcceptDrops(true);
  ShowHistory();
  History.Changed = [this] { ShowHistory(); };
  // The filter sits on the application because a key goes to the focused control first, not to the
  // window. eventFilter uses Grid_, so SetTabOrder must have run by now.
  qApp->installEventFilter(this);
}

TForm1::~TForm1() {
  qApp->removeEventFilter(this);
  // Zero means that Bind never got as far as subscribing. Otherwise the subscription must go,
  // since its callback holds this window's pointer.
  if (Subscription_) Pattern.Unsubscribe(Subscription_);
}

// Each link may be null. The handlers test a link before they use it, so the window also works
// with some of them missing, and a new handler has to do the same.
void TForm1::SetLinks(TDeviceChoice* deviceChoice, TTransport* transport, const TStepSequencer* sequencer) {
  DeviceChoice_ = deviceChoice;
  Transport_ = transport;
  Sequencer_ = sequencer;
}

// Makes the items with their names, shortcuts and first check marks, but connects none; Bind
// connects them later. The members for the items must be set here, since Bind and ShowHistory use
// them without a test.
void TForm1::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  N1 = MainMenu1->addMenu(tr("&File"));
  N1->setObjectName("N1");
  New = N1->addAction(tr("&New"));
  New->setObjectName("New");
  New->setShortcut(QKeySequence::New);
  Open = N1->addAction(tr("&Open..."));
  Open->setObjectName("Open");
  RecentMenu = N1->addMenu(tr("Open &Recent"));
  RecentMenu->setObjectName("RecentMenu");
  save = N1->addAction(tr("&Save"));
  save->setObjectName("save");
  SaveAs = N1->addAction(tr("Save &As..."));
  SaveAs->setObjectName("SaveAs");
  SaveAs->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)});
  clear = N1->addAction(tr("&Clear all"));
  clear->setObjectName("clear");
  N1->addSeparator();
  ExportMidi = N1->addAction(tr("Export &MIDI file..."));
  ExportMidi->setObjectName("ExportMidi");
  ExportWav = N1->addAction(tr("Export &WAV..."));
  ExportWav->setObjectName("ExportWav");
  ExportDrumSetup = N1->addAction(tr("Export &drum setup..."));
  ExportDrumSetup->setObjectName("ExportDrumSetup");
  N1->addSeparator();
  Quit = N1->addAction(tr("&Quit"));
  Quit->setObjectName("Quit");
  Open->setShortcut(QKeySequence::Open);
  save->setShortcut(QKeySequence::Save);
  // Desktops without a binding of their own for Quit get Ctrl+Q.
  const QList<QKeySequence> quit = QKeySequence::keyBindings(QKeySequence::Quit);
  Quit->setShortcuts(quit.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)} : quit);

  EditMenu = MainMenu1->addMenu(tr("&Edit"));
  EditMenu->setObjectName("EditMenu");
  Undo = EditMenu->addAction(tr("&Undo"));
  Undo->setObjectName("Undo");
  Undo->setShortcut(QKeySequence::Undo);
  Redo = EditMenu->addAction(tr("&Redo"));
  Redo->setObjectName("Redo");
  // Ctrl+Shift+Z and Ctrl+Y whatever the desktop's own binding, each once.
  QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
    if (!redo.contains(key)) redo << key;
  // The desktop's own keys stay first in the list, and the menu shows the first. A desktop that
  // binds only Ctrl+Shift+Z gets Ctrl+Y added behind it.
  Redo->setShortcuts(redo);

  ToolsMenu = MainMenu1->addMenu(tr("T&ools"));
  ToolsMenu->setObjectName("ToolsMenu");
  SendDrumSetup = ToolsMenu->addAction(tr("&Send drum setup"));
  SendDrumSetup->setObjectName("SendDrumSetup");
  SendDrumSetup->setStatusTip(tr("Sends the tracks' sounds to the device as GS drum setup messages, while stopped"));

  N2 = MainMenu1->addMenu(tr("Se&ttings"));
  N2->setObjectName("N2");
  SoundFont = N2->addAction(tr("Sound&Font..."));
  SoundFont->setObjectName("SoundFont");
  // A line to read, not to choose, hence disabled. ShowPlayingSoundFont fills in its text, or
  // hides it when there are no SoundFonts.
  PlayingSoundFont = N2->addAction(QString());
  PlayingSoundFont->setObjectName("PlayingSoundFont");
  PlayingSoundFont->setEnabled(false);
  N2->addSeparator();
  AuditionOnChoice = N2->addAction(tr("&Audition on choice"));
  AuditionOnChoice->setObjectName("AuditionOnChoice");
  AuditionOnChoice->setCheckable(true);
  AuditionOnChoice->setChecked(true);
  StartWithBasicKit = N2->addAction(tr("Start with a &basic kit"));
  StartWithBasicKit->setObjectName("StartWithBasicKit");
  StartWithBasicKit->setCheckable(true);
  ChangedOnly = N2->addAction(tr("Send only &changed values (for 5-pin MIDI)"));
  ChangedOnly->setObjectName("ChangedOnly");
  ChangedOnly->setCheckable(true);
  N2->addSeparator();
  MidiInput = N2->addAction(tr("MIDI &input: play and choose by key"));
  MidiInput->setObjectName("MidiInput");
  MidiInput->setCheckable(true);
  MidiInput->setChecked(true);
  // Left empty here: ShowInputSources fills it each time it is about to open.
  InputMenu = N2->addMenu(tr("&Connect MIDI input"));
  InputMenu->setObjectName("InputMenu");
}

// Places the controls by hand in design pixels, as if the window had its design size and font.
// Controls inside a row's frame are placed relative to that frame, the others relative to Client.
void TForm1::BuildControls() {
  Scroll = new QScrollArea(this);
  Scroll->setObjectName("Scroll");
  Scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area stretches Client to the room there is, but not below the minimum size the
  // constructor gives it; from there on scroll bars appear.
  Scroll->setWidgetResizable(true);
  Scroll->setFocusPolicy(Qt::NoFocus);
  Scroll->setPalette(BlackWindowPalette());
  Scroll->setBackgroundRole(QPalette::Window);
  setCentralWidget(Scroll);
  // Made without a parent, since setWidget below hands it to the scroll area, which then owns it.
  Client = new QWidget;
  Client->setObjectName("Client");
  Client->setPalette(BlackWindowPalette());
  Client->setAutoFillBackground(true);
  Scroll->setWidget(Client);
  Client->resize(ClientWidth, ClientHeight - StatusBarHeight);
  Layout = new TScaledLayout(*Client, QSize(ClientWidth, ClientHeight - StatusBarHeight), DesignFontPixels);

  Label1 = Caption(tr("Mute"), 19, 21, Qt::white, Client, "Label1");
  Label2 = Caption(tr("Drum Instrument"), 65, 21, Qt::white, Client, "Label2");
  Label3 = Caption(tr("Velocity"), 219, 21, Qt::white, Client, "Label3");
  Label9 = Caption(tr("N R P N"), 721, 21, Qt::white, Client, "Label9");

  // The object names do not count alike: track 0 has GroupBox1, mute0, SpeedButton0_1 and BitBtn3.
  // BitBtn1 and BitBtn2 are Stop and Play, so the NRPN buttons begin at 3.
  for (int t = 0; t < TrackCount; ++t) {
    TFrameBox* frame = GroupBox[t] = new TFrameBox(QString(), Client);
    frame->setObjectName(QString("GroupBox%1").arg(t + 1));
    frame->setGeometry(8, RowTops[t], 777, 49);
    frame->setToolTip(tr("Click here or press %1 to hear track %1").arg(t + 1));

    Mute[t] = new TToggleButton(MuteToggleColours(), frame);
    Mute[t]->setObjectName(QString("mute%1").arg(t));
    Mute[t]->setGeometry(12, 16, 23, 22);
    Mute[t]->SetCrossWhenDown(true);

    // Row 1 sits one pixel to the right, row 4's velocity one pixel higher.
    const bool first = t == 0;
    const int editY = t == 3 ? 15 : 16;
    ComboBox[t] = DropDownList(frame, QString("ComboBox%1").arg(t + 1));
    ComboBox[t]->setPalette(ControlPalette(MoneyGreen));
    // The rows are in the list's own order, which is not the instrument number. InstrumentAtRow
    // leads from row to instrument, and ShowTrack goes back with InstrumentRow.
    for (int row = 0; row < InstrumentCount; ++row) ComboBox[t]->addItem(InstrumentName(InstrumentAtRow(row)));
    // Adding entries to an empty combo box selects the first one. This clears it, so that a track
    // without an instrument does not seem to have one.
    ComboBox[t]->setCurrentIndex(-1);
    ComboBox[t]->setGeometry(first ? 41 : 40, 16, first ? 160 : 161, 21);

    Edit[t] = NumberEdit("100", frame, QString("Edit%1").arg(t + 1));
    Edit[t]->setGeometry(first ? 208 : 207, editY, 41, 21);
    UpDown[t] = new TUpDown(0, 127, 100, frame);
    UpDown[t]->setObjectName(QString("UpDown%1").arg(t + 1));
    UpDown[t]->setGeometry(first ? 249 : 248, editY, 15, 21);
    UpDown[t]->SetAssociate(Edit[t]);

    for (int s = 0; s < StepCount; ++s) {
      TToggleButton* step = SpeedButton[t][s] = new TToggleButton(StepToggleColours(), frame);
      step->setObjectName(QString("SpeedButton%1_%2").arg(t).arg(s + 1));
      step->setGeometry(StepX(s), 16, 23, 22);
    }

    NrpnButton[t] = new TPictureButton(NrpnBarPicture(), frame);
    NrpnButton[t]->setObjectName(QString("BitBtn%1").arg(t + 3));
    NrpnButton[t]->setGeometry(696, 16, 70, 22);
  }

  Label6 = ClickCaption(tr("Tempo"), 27, 459, Client, "Label6");
  Edit9 = NumberEdit("120", Client, "Edit9");
  Edit9->setGeometry(65, 459, 41, 21);
  UpDown9 = new TUpDown(1, 999, 120, Client);
  UpDown9->setObjectName("UpDown9");
  UpDown9->setGeometry(106, 459, 15, 21);
  UpDown9->SetAssociate(Edit9);
  // Black on the black window: the step interval is there but does not show.
  Label8 = Caption(QString(), 143, 459, Qt::black, Client, "Label8");

  Label7 = Caption(tr("Drum Set"), 14, 491, Qt::white, Client, "Label7");
  DrumSet = DropDownList(Client, "DrumSet");
  DrumSet->setPalette(ControlPalette());
  // The entries are string views, which need not end in a zero byte, so the length is passed
  // along.
  for (std::string_view entry : KitEntries)
    DrumSet->addItem(QString::fromUtf8(entry.data(), static_cast<int>(entry.size())));
  DrumSet->setCurrentIndex(0);
  DrumSet->setGeometry(64, 488, 169, 21);

  GroupBox9 = new TFrameBox(tr(" Play "), Client);
  GroupBox9->setObjectName("GroupBox9");
  GroupBox9->setPalette(CaptionPalette(Qt::white));
  GroupBox9->setGeometry(251, 445, 182, 60);
  BitBtn1 = new TPictureButton(StopPicture(), GroupBox9);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setGeometry(48, 19, 38, 25);
  BitBtn2 = new TPictureButton(PlayPicture(), GroupBox9);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn2->setGeometry(100, 19, 38, 25);

  Label6->setToolTip(tr("Click to set the tempo back to 120"));
  Label5 = ClickCaption(tr("Volume"), 487, 459, Client, "Label5");
  Label5->setToolTip(tr("Click to set the volume back to 100"));
  Volume = new TTrackBar(0, 127, 100, Client);
  Volume->setObjectName("Volume");
  Volume->setGeometry(527, 460, 179, 45);
  VolumeValue = Caption(QStringLiteral("100"), 710, 462, Qt::white, Client, "VolumeValue");

  Label4 = Caption(tr("MIDI Device"), 398, 8, Qt::white, Client, "Label4");
  MIDIDev = DropDownList(Client, "MIDIDev");
  MIDIDev->setPalette(ControlPalette());
  MIDIDev->setGeometry(472, 8, 209, 21);

  Playhead = new TPlayhead(Client);
  PlayheadTimer = new QTimer(this);
  PlayheadTimer->setObjectName("PlayheadTimer");
  PlayheadTimer->setInterval(PlayheadRefreshMs);
  connect(PlayheadTimer, &QTimer::timeout, this, [this] { ShowPlayhead(); });
  // Must come after the last child of Client is made and placed. The status bar below belongs to
  // the window itself and keeps its fixed height.
  Layout->Capture();

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(StatusBarHeight);
  StatusPanel = new QLabel(StatusBar1);
  StatusPanel->setObjectName("StatusPanel");
  // The one panel reaches across the whole bar.
  StatusBar1->addWidget(StatusPanel, 1);
  setStatusBar(StatusBar1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
}

void TForm1::BuildDialogs() {
  // Qt's own dialogs on every desktop: a desktop's native open dialog would
  // refuse a name that does not exist.
  const QString filter = tr("Data files (*.dat)");
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // AnyFile lets a name through that does not exist, so it reaches OpenPattern, which is given the
  // message boxes.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setNameFilter(filter);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  // Replacing a file that exists is asked first.
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(filter);
  // A name typed without an ending gets this one: "beat" is saved as "beat.dat".
  SaveDialog1->setDefaultSuffix("dat");

  // One dialog for both exports; its filter and suffix follow the format.
  ExportDialog = new QFileDialog(this);
  ExportDialog->setObjectName("ExportDialog");
  ExportDialog->setOption(QFileDialog::DontUseNativeDialog);
  ExportDialog->setAcceptMode(QFileDialog::AcceptSave);
  ExportDialog->setFileMode(QFileDialog::AnyFile);
}

void TForm1::SetTabOrder() {
  // setTabOrder puts one control right behind another, so previous has to be carried through all
  // the loops below. The chain starts at Volume and takes velocity, instrument and NRPN button of
  // one track before it goes on to the next.
  QWidget* previous = Volume;
  for (int t = 0; t < TrackCount; ++t) {
    for (QWidget* next :
         {static_cast<QWidget*>(Edit[t]), static_cast<QWidget*>(ComboBox[t]), static_cast<QWidget*>(NrpnButton[t])}) {
      setTabOrder(previous, next);
      previous = next;
    }
  }
  for (QWidget* next : {static_cast<QWidget*>(Edit9), static_cast<QWidget*>(BitBtn1), static_cast<QWidget*>(BitBtn2),
                        static_cast<QWidget*>(MIDIDev), static_cast<QWidget*>(DrumSet)}) {
    setTabOrder(previous, next);
    previous = next;
  }
  // The grid last, as one stop: the cell last focused takes Tab, the others
  // only a click; the arrow keys move within it.
  std::array<TGridFocus::TRow, TrackCount> cells{};
  for (int t = 0; t < TrackCount; ++t) {
    // Mute takes column 0 of the grid, so step s is in column s + 1.
    cells[t][0] = Mute[t];
    for (int s = 0; s < StepCount; ++s) cells[t][s + 1] = SpeedButton[t][s];
  }
  Grid_ = std::make_unique<TGridFocus>(cells);
  Grid_->Init();  // before the order: a control that takes no focus has no place in it
  for (const TGridFocus::TRow& row : cells)
    for (QWidget* cell : row) {
      setTabOrder(previous, cell);
      previous = cell;
    }
  Volume->setFocus();
}

// The two steps have a Handle each: under a shared one a failure to open the output would skip
// Bind, and no control would answer.
void TForm1::FormCreate() {
  Handle([this] {
    if (DeviceChoice_) DeviceChoice_->OpenOutput();
  });
  Handle([this] { Bind(); });
  // DefaultDrumParams is a constant table, ready before anything reads it.
}

// Connects both directions. A user's change goes through History.Edit into the pattern, and the
// subscription at the end brings it back to the controls by ShowChange. Handlers therefore change
// the pattern and leave the showing to ShowChange.
void TForm1::Bind() {
  for (int t = 0; t < TrackCount; ++t) {
    for (int s = 0; s < StepCount; ++s)
      connect(SpeedButton[t][s], &QAbstractButton::clicked, this,
              [this, t, s] { Handle([&] { History.Edit([&](TDrumPattern& p) { p.ToggleStep(t, s); }); }); });
    connect(Mute[t], &QAbstractButton::clicked, this,
            [this, t] { Handle([&] { History.Edit([&](TDrumPattern& p) { p.ToggleMute(t); }); }); });
    // activated: the user's choice only, never the program's.
    connect(ComboBox[t], &QComboBox::activated, this, [this, t] {
      // The choice has to be in the pattern before the track is heard, because the audition is
      // given the track number and not the instrument.
      Handle([&] {
        ComboBoxChange(t);
        HearChoice(t);
      });
    });
    // The pattern keeps velocity and tempo as text, hence to_string. The control number makes a
    // run of clicks on one track's arrows, say from 100 to 105, a single step of undo.
    connect(UpDown[t], &TUpDown::Stepped, this, [this, t](int value) {
      Handle([&] {
        History.Edit([&](TDrumPattern& p) { p.SetVelocity(t, std::to_string(value)); }, VelocityControl + t);
      });
    });
    connect(NrpnButton[t], &QAbstractButton::clicked, this, [this, t] { Handle([&] { BitBtnNrpnClick(t); }); });
  }
  connect(UpDown9, &TUpDown::Stepped, this, [this](int value) {
    Handle([&] { History.Edit([&](TDrumPattern& p) { p.SetTempo(std::to_string(value)); }, TempoControl); });
  });
  connect(Label6, &TClickLabel::clicked, this, [this] { Handle([&] { Label6Click(); }); });
  connect(Label5, &TClickLabel::clicked, this, [this] { Handle([&] { Label5Click(); }); });
  connect(DrumSet, &QComboBox::activated, this, [this](int index) {
    Handle([&] {
      History.Edit([&](TDrumPattern& p) { p.SetDrumKit(index); }, KitControl);
      HearChoice(0);  // the first track's hit in the new kit
    });
  });
  // valueChanged also comes when the value was set by code, so a value the pattern already holds
  // makes no edit.
  connect(Volume, &QSlider::valueChanged, this, [this](int value) {
    Handle([&] {
      // The volume is no part of the content: no step of undo.
      if (value != Pattern.Volume()) History.Edit([&](TDrumPattern& p) { p.SetVolume(value); });
    });
  });
  connect(BitBtn2, &QAbstractButton::clicked, this, [this] { Handle([&] { BitBtn2Click(); }); });
  connect(BitBtn1, &QAbstractButton::clicked, this, [this] { Handle([&] { BitBtn1Click(); }); });
  connect(MIDIDev, &QComboBox::activated, this, [this] { Handle([&] { MIDIDevChange(); }); });
  // Devices that came or went since start-up show each time the list opens.
  MIDIDev->BeforePopup = [this] {
    Handle([&] {
      if (DeviceChoice_) DeviceChoice_->RefreshDevices();
    });
  };
  // What the output meets while the program runs (a server gone, lost
  // messages) is shown in the status bar.
  OutputWatch = new QTimer(this);
  OutputWatch->setObjectName("OutputWatch");
  connect(OutputWatch, &QTimer::timeout, this, [this] { WatchOutput(); });
  // The output is polled from the window's thread, so what it has to tell reaches the status bar
  // without another thread touching a widget.
  OutputWatch->start(OutputWatchMs);
  connect(New, &QAction::triggered, this, [this] { Handle([&] { NewClick(); }); });
  connect(Open, &QAction::triggered, this, [this] { Handle([&] { OpenClick(); }); });
  connect(save, &QAction::triggered, this, [this] { Handle([&] { saveClick(); }); });
  connect(SaveAs, &QAction::triggered, this, [this] { Handle([&] { SaveAsClick(); }); });
  ShowRecentFiles();
  ShowPlayingSoundFont();
  connect(clear, &QAction::triggered, this, [this] { Handle([&] { clearClick(); }); });
  connect(SoundFont, &QAction::triggered, this, [this] { Handle([&] { SoundFontClick(); }); });
  // The items take the stored values before their handlers matter: setChecked does not emit
  // triggered, so nothing is written back to the settings here.
  if (Settings_) {
    AuditionOnChoice->setChecked(Settings_->AuditionOnChoice());
    StartWithBasicKit->setChecked(Settings_->StartWithBasicKit());
    ChangedOnly->setChecked(Settings_->ChangedOnly());
  }
  // Reads the item, not the settings, so the port gets the right value with or without settings.
  // It has to come after the item took its stored value.
  if (DeviceChoice_) DeviceChoice_->Port().SetChangedOnly(ChangedOnly->isChecked());
  connect(ChangedOnly, &QAction::triggered, this, [this] { Handle([&] { ChangedOnlyClick(); }); });
  connect(AuditionOnChoice, &QAction::triggered, this, [this] { Handle([&] { AuditionOnChoiceClick(); }); });
  connect(StartWithBasicKit, &QAction::triggered, this, [this] { Handle([&] { StartWithBasicKitClick(); }); });
  if (Settings_) MidiInput->setChecked(Settings_->MidiInput());
  // The key ports follow the item, which by now shows the stored setting.
  for (const TKeyPort& port : KeyPorts_) port.Keys->SetEnabled(MidiInput->isChecked());
  connect(MidiInput, &QAction::triggered, this, [this] { Handle([&] { MidiInputClick(); }); });
  // The sources there are now, each time the menu opens.
  connect(InputMenu, &QMenu::aboutToShow, this, [this] { Handle([&] { ShowInputSources(); }); });
  connect(Quit, &QAction::triggered, this, [this] { Handle([&] { QuitClick(); }); });
  connect(Undo, &QAction::triggered, this, [this] { Handle([&] { UndoClick(); }); });
  connect(Redo, &QAction::triggered, this, [this] { Handle([&] { RedoClick(); }); });
  connect(ExportMidi, &QAction::triggered, this, [this] { Handle([&] { ExportMidiClick(); }); });
  connect(ExportWav, &QAction::triggered, this, [this] { Handle([&] { ExportWavClick(); }); });
  connect(ExportDrumSetup, &QAction::triggered, this, [this] { Handle([&] { ExportDrumSetupClick(); }); });
  connect(SendDrumSetup, &QAction::triggered, this, [this] { Handle([&] { SendDrumSetupClick(); }); });

  // Until here the window did not follow the pattern, so ShowAll brings the controls up to what it
  // already holds. Subscribing comes first, and from then on single changes arrive by themselves.
  Subscription_ = Pattern.Subscribe([this](const TPatternChange& change) { ShowChange(change); });
  ShowAll();
}

// Carries the pattern's state to the controls, called by the subscription and by ShowAll. For All
// it calls ShowAll, which comes back here with single fields only, so the recursion ends after one
// round.
void TForm1::ShowChange(const TPatternChange& change) {
  switch (change.What) {
    case TPatternField::Step: {
      const TDrumTrack& track = Pattern.Track(change.Track);
      // A step changes just its own button; redrawing the whole track is left to the fields that
      // affect the row.
      SpeedButton[change.Track][change.Step]->SetDown(track.Steps[change.Step]);
      // A step set where nothing can sound says why.
      if (track.Steps[change.Step] && track.Instrument < 0)
        StatusPanel->setText(tr("Track %1 has no instrument: its steps make no sound").arg(change.Track + 1));
      break;
    }
    case TPatternField::Muted:
    case TPatternField::Instrument:
    case TPatternField::Velocity: ShowTrack(change.Track); break;
    case TPatternField::Params: break;  // shown only by the NRPN dialog, while it is open
    case TPatternField::Tempo: Edit9->setText(QString::fromStdString(Pattern.Tempo())); break;
    case TPatternField::DrumKit: {
      const int kit = Pattern.DrumKit();
      // A kit number outside the list shows an empty box, not some other kit's name. The pattern
      // keeps its number.
      DrumSet->setCurrentIndex(kit >= 0 && kit < KitCount ? kit : -1);
      break;
    }
    case TPatternField::Volume: {
      // The slider holds 0 to 127 and would cut a value outside that range. Without the block the
      // cut value would come back through valueChanged as an edit and change the pattern just by
      // showing it.
      const QSignalBlocker block(Volume);
      Volume->setValue(Pattern.Volume());
      // The number follows the pattern, whoever changed it.
      VolumeValue->setText(QString::number(Pattern.Volume()));
      VolumeValue->adjustSize();
      break;
    }
    case TPatternField::All: ShowAll(); break;
  }
}

// Shows one row from the pattern. Steps of a track without an instrument are dimmed but can still
// be set; ShowChange then says why they are silent.
void TForm1::ShowTrack(int t) {
  const TDrumTrack& track = Pattern.Track(t);
  for (int s = 0; s < StepCount; ++s) {
    SpeedButton[t][s]->SetDown(track.Steps[s]);
    SpeedButton[t][s]->SetDimmed(track.Instrument < 0);
  }
  Mute[t]->SetDown(track.Muted);
  ComboBox[t]->setCurrentIndex(track.Instrument < 0 ? -1 : InstrumentRow(track.Instrument));  // -1: no entry
  Edit[t]->setText(QString::fromStdString(track.Velocity));
}

void TForm1::ShowAll() {
  for (int t = 0; t < TrackCount; ++t) ShowTrack(t);
  ShowChange({TPatternField::Tempo});
  ShowChange({TPatternField::DrumKit});
  ShowChange({TPatternField::Volume});
}

// The list's row is translated into an instrument number, as the two orders differ. With no entry
// selected nothing is edited, so an empty box does not take away the track's instrument.
void TForm1::ComboBoxChange(int track) {
  const int row = ComboBox[track]->currentIndex();
  const int index = row < 0 ? -1 : InstrumentAtRow(row);
  // Arrow steps through the list in a row are one step of undo.
  if (index >= 0) History.Edit([&](TDrumPattern& p) { ChooseInstrument(p, track, index); }, InstrumentControl + track);
}

// The track must be set before FillEdits, which is not told it otherwise. exec then holds this
// handler until the dialog is closed.
void TForm1::BitBtnNrpnClick(int track) {
  if (!Form2_) return;
  Form2_->EditTrack = track;
  Form2_->FillEdits();
  Form2_->exec();
}

void TForm1::BitBtn2Click() {
  // A device that went away is opened again first, so Play is heard once it is back.
  if (DeviceChoice_ && DeviceChoice_->DeviceLost()) DeviceChoice_->SwitchDevice();
  // The clock's thread sends from here on, alone.
  if (DrumSetupSender_) DrumSetupSender_->Finish();
  if (Transport_) Transport_->Play();
  // Comes after Play because it asks the transport whether it is playing; if playing did not
  // begin, the timer stays off.
  StartPlayhead();
}

void TForm1::BitBtn1Click() {
  if (Transport_) Transport_->Stop();
  // The device may be switched off before the next Play: it gets everything again.
  if (DeviceChoice_) DeviceChoice_->Port().ForgetSent();
  StopPlayhead();
}

// Space goes through here. While stopped it respects the Play button's enabled state, which the
// transport sets by SetPlayEnabled, so the key cannot start what the button would refuse.
void TForm1::PlayOrStop() {
  if (Transport_ && Transport_->Playing())
    BitBtn1Click();
  else if (BitBtn2->isEnabled())
    BitBtn2Click();
}

// Without a transport nothing can play, so that counts as stopped.
bool TForm1::Stopped() const { return !Transport_ || !Transport_->Playing(); }

void TForm1::Audition(int track) {
  if (Transport_) Transport_->Audition(track);
}

// The hit after a choice in a list, which the user can turn off and which is left out while the
// pattern plays. The digit keys, Enter and a click on a row call Audition directly, past both
// tests.
void TForm1::HearChoice(int track) {
  if (AuditionOnChoice->isChecked() && Stopped()) Audition(track);
}

// A checkable item has already changed its mark when triggered arrives, so isChecked gives the new
// state. The other setting handlers rely on this too.
void TForm1::AuditionOnChoiceClick() {
  if (Settings_) Settings_->SetAuditionOnChoice(AuditionOnChoice->isChecked());
}

void TForm1::MidiInputClick() {
  for (const TKeyPort& port : KeyPorts_) port.Keys->SetEnabled(MidiInput->isChecked());
  if (Settings_) Settings_->SetMidiInput(MidiInput->isChecked());
}

// Rebuilds the menu from nothing: clear deletes the old items and their connections with them. A
// port without a Sources function adds no entry, and an empty menu gets a disabled line that says
// so.
void TForm1::ShowInputSources() {
  InputMenu->clear();
  const std::string chosen = Settings_ ? Settings_->InputSource() : std::string();
  for (const TKeyPort& port : KeyPorts_)
    for (const std::string& source : port.Sources ? port.Sources() : std::vector<std::string>{}) {
      // System and source together make the name, since two systems may have a source of the same
      // name. This is also the form the setting keeps and ConnectInput takes apart again.
      const std::string name = port.System + ":" + source;
      QAction* item = InputMenu->addAction(QString::fromStdString(name));
      item->setCheckable(true);
      item->setChecked(name == chosen);
      // The name is captured by value: the list it came from is gone by the time the item is
      // chosen.
      connect(item, &QAction::triggered, this, [this, name] {
        Handle([&] {
          if (!ConnectInput(name)) StatusPanel->setText(tr("Cannot connect %1").arg(QString::fromStdString(name)));
        });
      });
    }
  if (InputMenu->isEmpty()) InputMenu->addAction(tr("No MIDI sources"))->setEnabled(false);
}

// Takes a name as ShowInputSources builds it, and returns false when no port has that system or
// the port cannot connect. The setting is written only after a connection was made, so a failed
// try leaves the earlier source remembered.
bool TForm1::ConnectInput(const std::string& source) {
  for (const TKeyPort& port : KeyPorts_) {
    const std::string prefix = port.System + ":";
    // rfind from position 0 tests whether the name starts with the prefix. The colon belongs to
    // the prefix, so system "in" does not match "in2:keys"; for "in:a:b" the source is "a:b", with
    // its own colon kept.
    if (source.rfind(prefix, 0) != 0 || !port.Connect) continue;
    if (!port.Connect(source.substr(prefix.size()))) return false;
    if (Settings_) Settings_->SetInputSource(source);
    return true;
  }
  return false;
}

// The track whose instrument list, mute or step button has the focus. The velocity edit and the
// NRPN button do not count, and neither does a control in another window.
std::optional<int> TForm1::TrackInFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  if (!focus || focus->window() != this) return std::nullopt;
  for (int t = 0; t < TrackCount; ++t) {
    if (focus == ComboBox[t] || focus == Mute[t]) return t;
    for (const TToggleButton* step : SpeedButton[t])
      if (focus == step) return t;
  }
  return std::nullopt;
}

// A key from a MIDI input. A release is passed on first and changes nothing else. A press may
// choose the instrument for the focused track, is then heard, and is named in the status bar.
// After the close sequence has begun, keys are ignored.
void TForm1::KeyReceived(const TKeyEvent& key) {
  if (Closed_ || !Transport_) return;
  if (!key.On) {
    Transport_->Audition(KeyReleaseAudition(key.Note));
    return;
  }
  const std::optional<int> index = InstrumentOfNote(key.Note);
  // Chosen first, so the key sounds as the track now plays it.
  const std::optional<int> focused = QApplication::activeModalWidget() ? std::nullopt : TrackInFocus();
  if (focused && index) History.Edit([&](TDrumPattern& p) { ChooseInstrument(p, *focused, *index); });
  // The snapshot is taken after the edit above; one taken earlier would play the track's former
  // instrument.
  const TKeyAudition played = KeyPressAudition(Pattern.Snapshot(), key.Note, key.Velocity);
  Transport_->Audition(played.Audition);
  // The note was heard all the same; this says why the focused track did not take it.
  if (focused && !index) {
    StatusPanel->setText(tr("Note %1 is not in the instrument list").arg(key.Note));
    return;
  }
  QString text = index ? tr("Note %1").arg(InstrumentName(*index)) : tr("Note %1").arg(key.Note);
  // The track counts from 0 inside the program and from 1 on screen: 2 is shown as track 3.
  if (played.Track) text = tr("%1, track %2").arg(text).arg(*played.Track + 1);
  StatusPanel->setText(text);
}

void TForm1::ChangedOnlyClick() {
  if (DeviceChoice_) DeviceChoice_->Port().SetChangedOnly(ChangedOnly->isChecked());
  if (Settings_) Settings_->SetChangedOnly(ChangedOnly->isChecked());
  SlowStepsTold_ = false;  // the step's bytes are others now
  WarnOfSlowSteps();
}

void TForm1::StartWithBasicKitClick() {
  if (Settings_) Settings_->SetStartWithBasicKit(StartWithBasicKit->isChecked());
}

void TForm1::StartPlayhead() {
  if (!Transport_ || !Transport_->Playing() || !Sequencer_) return;
  PlayheadTimer->start();
}

void TForm1::StopPlayhead() {
  PlayheadTimer->stop();
  // Step -1 with an empty rectangle stands for no step, so no column stays marked after the stop.
  Playhead->Mark(-1, {});
}

// Asks for the step on each timer tick. If playing ended by some way other than the Stop button,
// the next tick ends the playhead itself. With no step sounding the mark stays where it was.
void TForm1::ShowPlayhead() {
  if (!Sequencer_ || !Transport_ || !Transport_->Playing()) return StopPlayhead();
  if (const std::optional<int> step = Sequencer_->SoundingStep()) Playhead->Mark(*step, StepColumn(*step));
}

// The column from the first track's button down to the last one's. The buttons are children of
// their frames, so their positions are mapped to Client first. At design size step 0 gives x 8 +
// 288 = 296, y 40 + 16 = 56, width 23 and height 372. It is worked out afresh for each mark, so it
// follows a change of scale.
QRect TForm1::StepColumn(int step) const {
  const auto at = [this](QWidget* button) { return QRect(button->mapTo(Client, QPoint(0, 0)), button->size()); };
  return at(SpeedButton[0][step]).united(at(SpeedButton[TrackCount - 1][step]));
}

void TForm1::MIDIDevChange() {
  if (DrumSetupSender_) DrumSetupSender_->Finish();  // what was meant for the old device
  if (DeviceChoice_) DeviceChoice_->SwitchDevice();
}

// Runs on each tick of OutputWatch. The messages share one panel, so a later one replaces an
// earlier one from the same tick: output news first, then slow steps, then the kit notice. Once
// the window is closed the output is no longer asked.
void TForm1::WatchOutput() {
  if (!DeviceChoice_ || Closed_) return;
  if (const std::optional<std::string> news = DeviceChoice_->OutputNews())
    StatusPanel->setText(QString::fromStdString(*news));
  WarnOfSlowSteps();
  if (!Synth_) return;
  if (const std::optional<std::string> kit = Synth_->TakeKitNotice())
    StatusPanel->setText(QString::fromStdString(*kit));
  ShowKitLabels();
}

// Warns when the busiest step needs longer on a 5-pin cable than the step lasts. Called on every
// poll, it works with a flag so that one warning is shown per slow spell.
void TForm1::WarnOfSlowSteps() {
  // The built-in synth has no cable.
  const bool synth = Synth_ && MIDIDev->currentText() == QString(SynthDeviceName);
  const std::optional<std::uint32_t> interval = StepIntervalForTempoText(Pattern.Tempo()).Interval;
  std::int64_t bytes = 0;
  // For the built-in synth, a tempo that gives no interval, or an interval of 0, the pattern is
  // not measured and bytes stays 0.
  if (!synth && interval && *interval > 0) bytes = BusiestStepBytes(Pattern.Snapshot(), ChangedOnly->isChecked());
  if (!interval || FitsFivePinStep(bytes, *interval)) {
    // Once a step fits again the flag is cleared, so the next change that makes it too long is
    // told anew.
    SlowStepsTold_ = false;
    return;
  }
  // Without this the warning would be written four times a second and push every other message off
  // the panel.
  if (SlowStepsTold_) return;
  SlowStepsTold_ = true;
  // The count is in microseconds: 38400 is shown as 38.4.
  const QString ms = QString::number(static_cast<double>(FivePinTime(bytes).count()) / 1000.0, 'f', 1);
  StatusPanel->setText(
      ChangedOnly->isChecked()
          ? tr("The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 ms), so a "
               "device on one lags")
                .arg(bytes)
                .arg(ms)
                .arg(*interval)
          : tr("The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 ms), so a "
               "device on one lags; Settings > Send only changed values shortens it")
                .arg(bytes)
                .arg(ms)
                .arg(*interval));
}

void TForm1::ShowKitLabels() {
  // While the synth plays, the kits its SoundFonts lack say so in the list.
  const bool synth = Synth_ && MIDIDev->currentText() == QString(SynthDeviceName);
  for (int k = 0; k < KitCount && k < DrumSet->count(); ++k) {
    const std::string_view entry = KitEntries[static_cast<std::size_t>(k)];
    // The label is built from the kit table each time, not from the text in the list, so the
    // addition cannot pile up and goes away when another device is chosen.
    QString label = QString::fromUtf8(entry.data(), static_cast<int>(entry.size()));
    if (synth && Synth_->KitMissing(KitProgram(k))) label = tr("%1 (not in the SoundFont)").arg(label);
    // Set only when it differs, since this runs on every poll and each setting would make the list
    // update.
    if (DrumSet->itemText(k) != label) DrumSet->setItemText(k, label);
  }
}

// Changes just the pattern; the slider and the number beside it follow through ShowChange.
void TForm1::Label5Click() {
  History.Edit([](TDrumPattern& p) { p.SetVolume(100); });
}

void TForm1::ShowHistory() {
  Undo->setEnabled(History.CanUndo());
  Redo->setEnabled(History.CanRedo());
  // The file's name and Qt's mark of unsaved changes; "Pulsimo" alone for a new pattern.
  const QString name = File_ ? QString::fromStdString(File_->filename().string()) : QString();
  // With a file named beat.dat the title is "beat.dat[*] - Pulsimo", where Qt shows its mark in
  // place of [*] while there are changes. File_ is read here, so OpenFile, NewClick and SaveTo set
  // it before they call MarkSaved.
  setWindowTitle(name.isEmpty() ? QStringLiteral("Pulsimo[*]") : name + QStringLiteral("[*] - Pulsimo"));
  setWindowModified(History.Modified());
}

void TForm1::UndoClick() { History.Undo(); }

void TForm1::RedoClick() { History.Redo(); }

// Asked before the pattern is replaced or the window closed; false means that the caller must
// leave everything as it is. An unchanged pattern is given up without a question.
bool TForm1::MaySetPatternAside() {
  if (!History.Modified()) return true;
  const QString name = File_ ? QString::fromStdString(File_->filename().string()) : tr("Untitled");
  switch (AskAboutUnsavedChanges(this, name)) {
    // Save asks for a file name even if the pattern has one. Cancelling that dialog gives false,
    // so it counts as cancelling the whole action.
    case TUnsavedAnswer::Save: return SaveToChosenFile();
    case TUnsavedAnswer::Discard: return true;
    case TUnsavedAnswer::Cancel: return false;
  }
  return false;
}

void TForm1::Label6Click() {
  History.Edit([](TDrumPattern& p) { p.SetTempo("120"); });
}

// The question about unsaved changes comes before the file dialog, so a user who cancels has not
// picked a file for nothing.
void TForm1::OpenClick() {
  if (!MaySetPatternAside()) return;
  StartIn(*OpenDialog1);
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty()) return;
  // Remembered before the file is read, so the folder is kept even when the file turns out not to
  // open.
  RememberFolder(*OpenDialog1);
  OpenFile(ToPath(OpenDialog1->selectedFiles().first()));
}

void TForm1::OpenFile(const std::filesystem::path& file) {
  // A file read in part stays applied, as far as it went; only a whole one is the pattern's file.
  bool opened = false;
  // The whole read runs inside one edit, so it is one entry in the history and not one for each
  // field.
  History.Edit([&](TDrumPattern& p) { opened = OpenPattern(p, file, Boxes); });
  if (!opened) return;
  File_ = file;
  // Has to follow the edit, which would otherwise leave the freshly opened pattern marked as
  // changed.
  History.MarkSaved();
  Remember(file);
}

void TForm1::OpenRecent(const std::filesystem::path& file) {
  std::error_code ec;
  // Looked for before the question about unsaved changes, so a file that is gone costs the user no
  // decision. It is reported, dropped from the list, and the pattern stays.
  if (!std::filesystem::exists(file, ec)) {
    Boxes.ShowMessage(CannotOpenFileText(file, SystemReasonText(ENOENT)));
    if (Settings_) {
      std::vector<std::string> files = Settings_->RecentFiles();
      std::erase(files, file.string());
      Settings_->SetRecentFiles(files);
    }
    ShowRecentFiles();
    return;
  }
  if (MaySetPatternAside()) OpenFile(file);
}

void TForm1::NewClick() {
  if (!MaySetPatternAside()) return;
  const bool basicKit = StartWithBasicKit->isChecked();
  // The kit choice is read from the menu item, so it also works without settings.
  History.Edit([&](TDrumPattern& p) { p.SetContent(NewPatternContent(basicKit)); });
  // With no file, the next Save asks for a name and cannot overwrite the pattern that was open
  // before.
  File_.reset();
  History.MarkSaved();
}

void TForm1::saveClick() {
  if (File_)
    SaveTo(*File_);
  else
    SaveToChosenFile();
}

void TForm1::SaveAsClick() { SaveToChosenFile(); }

// Returns false when the dialog is cancelled, which MaySetPatternAside passes on as a cancel.
bool TForm1::SaveToChosenFile() {
  StartIn(*SaveDialog1);
  // Offers the current file's name; the empty string clears the name left from the dialog's last
  // use.
  SaveDialog1->selectFile(File_ ? QFile::decodeName(File_->filename().c_str()) : QString());
  if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return false;
  RememberFolder(*SaveDialog1);
  SaveTo(ToPath(SaveDialog1->selectedFiles().first()));
  return true;
}

// The file is written first. If that throws, the pattern keeps its former file and its mark of
// unsaved changes.
void TForm1::SaveTo(const std::filesystem::path& file) {
  SavePattern(Pattern, file);
  File_ = file;
  History.MarkSaved();
  Remember(file);
}

void TForm1::Remember(const std::filesystem::path& file) {
  if (!Settings_) return;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  // Made absolute and normal, so that one file reached in two ways is listed once:
  // "songs/../beat.dat" in /music becomes "/music/beat.dat". If no absolute path can be had, the
  // name is kept as given.
  const std::string name = (ec ? file : absolute).lexically_normal().string();
  std::vector<std::string> files = Settings_->RecentFiles();
  // Taken out and put back in front, so a file used again moves to the top and is not listed
  // twice.
  std::erase(files, name);
  files.insert(files.begin(), name);
  Settings_->SetRecentFiles(files);
  Settings_->SetLastFolder((ec ? file : absolute).parent_path().string());
  ShowRecentFiles();
}

void TForm1::ShowRecentFiles() {
  RecentMenu->clear();
  const std::vector<std::string> files = Settings_ ? Settings_->RecentFiles() : std::vector<std::string>{};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path file = files[i];
    // The & makes the number the item's key in the open menu: pressing 1 opens the most recent
    // file.
    QAction* item = RecentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QFile::decodeName(file.c_str())));
    item->setObjectName(QString("Recent%1").arg(i + 1));
    connect(item, &QAction::triggered, this, [this, file] { Handle([&] { OpenRecent(file); }); });
  }
  RecentMenu->setEnabled(!files.empty());
}

// The open pattern's folder comes first, then the last one used. A file name without a folder
// falls through to the second, and an empty result tells StartIn to leave the dialog where it is.
QString TForm1::StartFolder() const {
  if (File_ && File_->has_parent_path()) return QFile::decodeName(File_->parent_path().c_str());
  if (Settings_ && !Settings_->LastFolder().empty()) return QFile::decodeName(Settings_->LastFolder().c_str());
  return QString();
}

void TForm1::StartIn(QFileDialog& dialog) const {
  // Only a move reads the folder again.
  const QString folder = StartFolder();
  if (!folder.isEmpty() && QDir(folder) != dialog.directory()) dialog.setDirectory(folder);
}

void TForm1::RememberFolder(const QFileDialog& dialog) {
  if (Settings_) Settings_->SetLastFolder(ToPath(dialog.directory().absolutePath()).string());
}

// Unlike New, this keeps File_, so a Save afterwards writes the cleared pattern to the same file.
void TForm1::clearClick() {
  if (!MaySetPatternAside()) return;
  History.Edit([&](TDrumPattern& p) { p.Clear(); });
}

// Goes through closeEvent, so unsaved changes are asked about as with the window's own close
// button.
void TForm1::QuitClick() { close(); }

void TForm1::ExportMidiClick() { Export(false); }

void TForm1::ExportWavClick() { Export(true); }

// Title, filter and suffix are set on each call, as the dialog is shared and still has those of
// the last export. For beat.dat with suffix "mid" it offers "beat.mid". Nothing is returned when
// the user cancels.
std::optional<std::filesystem::path> TForm1::AskExportFile(const QString& title, const QString& filter,
                                                           const QString& suffix) {
  ExportDialog->setWindowTitle(title);
  ExportDialog->setNameFilter(filter);
  ExportDialog->setDefaultSuffix(suffix);
  StartIn(*ExportDialog);
  // Named after the pattern.
  const QString stem = File_ ? QFile::decodeName(File_->stem().c_str()) : tr("Untitled");
  ExportDialog->selectFile(stem + "." + suffix);
  if (ExportDialog->exec() != QDialog::Accepted || ExportDialog->selectedFiles().isEmpty()) return std::nullopt;
  RememberFolder(*ExportDialog);
  return ToPath(ExportDialog->selectedFiles().first());
}

// Asks for the file, then for the bars, and stops at either cancel before anything is written.
// MIDI is written right here; a WAV is rendered on a thread behind a progress dialog.
void TForm1::Export(bool wav) {
  const std::optional<std::filesystem::path> file =
      AskExportFile(wav ? tr("Export WAV") : tr("Export MIDI file"),
                    wav ? tr("WAV files (*.wav)") : tr("MIDI files (*.mid)"), wav ? "wav" : "mid");
  if (!file) return;
  const std::optional<TExportChoice> choice = AskExportChoice(this, ExportDialog->windowTitle(), wav);
  if (!choice) return;
  // A bar is one pass through the pattern, so 4 bars are 4 times StepCount ticks. The product is
  // made in 64 bits, the type the export takes.
  const std::int64_t ticks = std::int64_t{choice->Bars} * StepCount;
  const std::optional<TSoundFontPaths> fonts = Synth_ ? Synth_->SoundFonts() : std::nullopt;
  if (!wav) {
    TExportOptions options;
    options.Sends = {ChangedOnly->isChecked(), choice->DrumSetup};
    ExportPattern(Pattern, ticks, TRenderFormat::Midi, *file, fonts, options);
    return;
  }
  RunExportWithProgress(this, Pattern, ticks, *file, fonts, {choice->Loop}, Boxes);
}

void TForm1::ExportDrumSetupClick() {
  // Tested before the file dialog, so nobody names a file for an empty setup.
  if (DrumSetupMessages(Pattern.Snapshot()).empty()) {
    StatusPanel->setText(tr("No track has an instrument: there is no drum setup"));
    return;
  }
  const std::optional<std::filesystem::path> file =
      AskExportFile(tr("Export drum setup"), tr("GS system exclusive files (*.syx)"), "syx");
  if (file) ExportPattern(Pattern, 0, TRenderFormat::DrumSetup, *file, std::nullopt);
}

// Sends only while stopped, because the clock's thread must be alone on the output while it plays.
// Play, a change of device and closing call Finish on the same sender for that reason.
void TForm1::SendDrumSetupClick() {
  if (!DrumSetupSender_ || !Stopped()) return;
  const TPatternSnapshot snapshot = Pattern.Snapshot();
  const std::vector<TDrumSetupMessage> setup = DrumSetupMessages(snapshot);
  if (setup.empty()) {
    StatusPanel->setText(tr("No track has an instrument: there is no drum setup"));
    return;
  }
  // The kit first: a module sets a kit up afresh when it is chosen.
  const TShortMessage kit = KitProgramChange(snapshot);
  // A program change has two bytes, so the third data field of the short message is left out.
  std::vector<std::vector<std::uint8_t>> messages = {{StatusOf(kit), Data1Of(kit)}};
  for (const TDrumSetupMessage& m : setup) messages.emplace_back(m.begin(), m.end());
  // Counted before the move, which leaves messages without its content. The kit is one of them,
  // hence count - 1 in the text: 13 queued messages are told as the kit and 12 messages.
  const auto count = static_cast<int>(messages.size());
  DrumSetupSender_->Send(std::move(messages), DrumSetupSpacing);
  StatusPanel->setText(tr("Drum setup sent: the kit and %1 messages, %2 ms apart")
                           .arg(count - 1)
                           .arg(static_cast<int>(DrumSetupSpacing.count())));
}

void TForm1::SoundFontClick() {
  // Where the installed SoundFonts are, or the one chosen last.
  QString folder;
  if (Settings_ && !Settings_->SoundFont().empty())
    folder = QFile::decodeName(std::filesystem::path(Settings_->SoundFont()).parent_path().c_str());
  // Looks for the first installed folder that exists, and only if the settings gave none.
  for (const std::filesystem::path& installed : SoundFontFolders()) {
    std::error_code ec;
    if (!folder.isEmpty()) break;
    if (std::filesystem::is_directory(installed, ec)) folder = QFile::decodeName(installed.c_str());
  }
  const QString file =
      QFileDialog::getOpenFileName(this, tr("SoundFont"), folder, tr("SoundFont files (*.sf2 *.sf3);;All files (*)"),
                                   nullptr, QFileDialog::DontUseNativeDialog);
  if (!file.isEmpty()) UseSoundFont(ToPath(file).string());
}

// Shows the file name without its folder. The item is hidden when there is no synth or it has no
// SoundFonts.
void TForm1::ShowPlayingSoundFont() {
  const std::optional<TSoundFontPaths> fonts = Synth_ ? Synth_->SoundFonts() : std::nullopt;
  PlayingSoundFont->setVisible(fonts.has_value());
  if (fonts) PlayingSoundFont->setText(tr("Playing: %1").arg(QFile::decodeName(fonts->GeneralMidi.filename().c_str())));
}

void TForm1::UseSoundFont(const std::string& file) {
  const TUserSoundFont font = UserSoundFont(file);
  if (!font.Fonts) {
    Boxes.ShowMessage(font.Problem);
    return;
  }
  // Loaded before it is remembered: one FluidSynth cannot load is refused,
  // and the setting and the playing synth stay as they were.
  TSoundFontLoad loaded = LoadSoundFontWithProgress(this, *font.Fonts);
  // Tested before the missing synth, since a cancelled load is the user's wish and gets no
  // message.
  if (loaded.Cancelled) return;
  if (!loaded.Synth) {
    Boxes.ShowMessage(loaded.Problem);
    return;
  }
  if (Settings_) Settings_->SetSoundFont(file);
  if (!Synth_) return;
  // The synth that was just loaded is handed over, so the file need not be loaded a second time.
  Synth_->UseSoundFonts(font.Fonts, std::move(loaded.Synth));
  ShowPlayingSoundFont();
  // The synth playing now takes it at once, through a switch to itself.
  const bool playing = Transport_ && Transport_->Playing();
  // While the pattern plays, or with another device chosen, no switch is made here, so the sound
  // is not interrupted.
  if (DeviceChoice_ && !playing && MIDIDev->currentText() == QString(SynthDeviceName)) DeviceChoice_->SwitchDevice();
}

void TForm1::SetDeviceChoiceEnabled(bool enabled) { MIDIDev->setEnabled(enabled); }

void TForm1::SetPlayEnabled(bool enabled) {
  BitBtn2->setEnabled(enabled);
  SendDrumSetup->setEnabled(enabled);  // only the clock's thread sends while playing
}

// The text is shown as it is, but Timer1 takes it only when it is a whole number of 0 or more;
// otherwise its former interval stays.
void TForm1::SetStepIntervalText(const std::string& text) {
  Label8->setText(QString::fromStdString(text));
  Label8->adjustSize();
  if (const auto interval = ParseWholeNumber(text); interval && *interval >= 0) Timer1->setInterval(*interval);
}

void TForm1::FormClose() {
  if (Closed_) return;
  // Set before the work, so a second call returns at once. WatchOutput, KeyReceived and
  // eventFilter test it as well and do nothing from here on.
  Closed_ = true;
  StopPlayhead();
  // The clock stops and the sender finishes before the output they send to is closed. This has its
  // own Handle, so that a failure here does not keep the output open.
  Handle([this] {
    if (Transport_ && Transport_->Playing()) Transport_->Stop();
    if (DrumSetupSender_) DrumSetupSender_->Finish();
  });
  // A settings file that cannot be written is reported; the window closes all
  // the same, or it could never be closed.
  Handle([this] {
    if (DeviceChoice_) DeviceChoice_->CloseOutput();
  });
}

// Asks about unsaved changes unless the close sequence already ran. Ignoring the event keeps the
// window open, with nothing stopped or closed yet.
void TForm1::closeEvent(QCloseEvent* event) {
  // At the session's end there is no one to ask; the close sequence runs as it always did.
  if (!Closed_ && !TSessionEnd::Ending() && !MaySetPatternAside()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

namespace {
// The one local pattern file a drag carries, if it does.
std::optional<QString> DroppedPattern(const QMimeData* data) {
  // Several files at once are declined, as just one pattern can be open and none of them is the
  // obvious one.
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().first();
  // The ending may be in capitals: BEAT.DAT is taken too.
  if (!url.isLocalFile() || !url.toLocalFile().endsWith(".dat", Qt::CaseInsensitive)) return std::nullopt;
  return url.toLocalFile();
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // A drag not accepted here brings no drop event, and the user sees at once that the file is not
  // taken.
  if (DroppedPattern(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedPattern(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Opened once the drop is over, so that its questions and messages do not hold the dragging program.
  const std::filesystem::path path = ToPath(*file);
  // The path is captured by value because the event is gone when this runs. With this as context,
  // the call is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this, path] {
    Handle([&] {
      if (MaySetPatternAside()) OpenFile(path);
    });
  });
}

// Matches the row's frame itself and not the controls on it, so a click on a button is not also
// heard as a click on the row.
std::optional<int> TForm1::TrackOfRow(const QWidget* widget) const {
  for (int t = 0; t < TrackCount; ++t)
    if (widget == GroupBox[t]) return t;
  return std::nullopt;
}

bool TForm1::TakesTypedDigits(const QWidget* widget) const { return qobject_cast<const QLineEdit*>(widget) != nullptr; }

// Sees the application's events before their receivers do. Returning true swallows an event, false
// lets it go on. Other windows' events pass untouched, an open instrument list's among them, as it
// is a window of its own; Enter there still picks the entry.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonPress) || Closed_)
    return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (type == QEvent::FocusIn) {
    // The grid only notes where the focus went, so this comes before the modal test, and the event
    // goes on to the control.
    Grid_->FocusedIn(widget);
    return false;
  }
  if (QApplication::activeModalWidget()) return false;
  if (type == QEvent::MouseButtonPress) {
    // A click on a row's free space, outside its controls, is heard.
    const std::optional<int> row = TrackOfRow(widget);
    if (row && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Handle([&] { Audition(*row); });
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  // The keypad's digits count, and Shift where a layout needs it for digits.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  // Space plays and stops wherever the focus is; no control takes it for itself.
  if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
    // A key held down repeats. The repeats are swallowed without effect, or holding Space would
    // start and stop in turn.
    if (!key->isAutoRepeat()) Handle([&] { PlayOrStop(); });
    return true;
  }
  // 1 to 8 hear tracks 1 to 8 wherever the focus is, but in an edit that takes digits.
  if (key->key() >= Qt::Key_1 && key->key() < Qt::Key_1 + TrackCount && modifiers == Qt::NoModifier &&
      !TakesTypedDigits(widget)) {
    // Key_1 is track 0, so the key 3 gives track index 2, the third row. Ctrl and Alt were left in
    // the modifiers above, so combinations with them are not taken.
    if (!key->isAutoRepeat()) Handle([&] { Audition(key->key() - Qt::Key_1); });
    return true;
  }
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
    for (int t = 0; t < TrackCount; ++t)
      if (widget == ComboBox[t]) {
        if (!key->isAutoRepeat()) Handle([&] { Audition(t); });
        return true;
      }
  // What is left goes to the grid for its arrow keys; its answer decides whether the control still
  // gets the key.
  return Grid_->Key(widget, key);
}

}  // namespace pulsimo
