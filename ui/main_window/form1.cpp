// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/form1.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "core/drum_lists.h"
#include "core/whole_number.h"
#include "ui/main_window/export_actions.h"
#include "ui/main_window/file_actions.h"
#include "ui/main_window/file_dialogs.h"
#include "ui/main_window/key_routing.h"
#include "ui/main_window/settings_menu.h"
#include "ui/main_window/status_watch.h"
#include "ui/main_window/track_rows.h"
#include "ui/main_window/transport_bar.h"
#include "ui/nrpn_dialog/form2.h"
#include "ui/widgets/handler_guard.h"
#include "ui/widgets/instrument_names.h"
#include "ui/widgets/look.h"
#include "ui/widgets/palettes.h"
#include "ui/widgets/pictures.h"
#include "ui/widgets/session_end.h"

namespace pulsimo {

namespace {

// Builds the main window and wires it to the controllers that do the work. The constructor makes
// the menus, the controls at fixed design positions, the dialogs and the Tab order; no handler is
// connected until FormCreate has started the session, made the controllers and called Bind. From
// then on an event goes from its control through Handle to a controller, directly or by way of a
// one-line forwarding method. The transport's state comes back through the Set methods. Closing
// passes through closeEvent, which may refuse or hide, and FormClose, which runs its steps once.
constexpr std::array<int, TrackCount> RowTops = {40, 89, 140, 190, 240, 290, 340, 390};
constexpr int ClientWidth = 800;
constexpr int ClientHeight = 600;
constexpr int StatusBarHeight = 19;
// How far the window shrinks its arrangement before it scrolls.
constexpr double MinimumScale = 0.75;

// Steps stand in groups of four: 24 pixels from one to the next and 101 from group to group, which
// leaves 5 pixels more between groups than four plain steps would. Step 3 is at 288 + 72 = 360,
// step 4 at 288 + 101 = 389, and step 5 at 413.
int StepX(int step) { return 288 + 101 * (step / 4) + 24 * (step % 4); }

// The label is sized to the text it has now. Whoever sets another text later has to call
// adjustSize again, as SetStepIntervalText does, or the new text may be cut off.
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

// StrongFocus takes the focus by Tab and by click but not by the mouse wheel. The context menu is
// off by default; the track lists turn it on again for their own action.
TDropDownList* DropDownList(QWidget* parent, const QString& name) {
  auto* list = new TDropDownList(parent);
  list->setObjectName(name);
  list->setEditable(false);
  list->setContextMenuPolicy(Qt::NoContextMenu);
  list->setFocusPolicy(Qt::StrongFocus);
  return list;
}

// No validator is set, so the edit itself takes any text; the range belongs to the TUpDown that is
// associated with it afterwards.
QLineEdit* NumberEdit(const QString& text, QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(name);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setPalette(ControlPalette());
  return edit;
}

}  // namespace

// Every handler bound to a control runs through here except the playhead's refresh. The handler is
// called before this returns, which is why the callers' inner lambdas may capture by reference.
template <class F>
void TForm1::Handle(F&& handler) {
  RunHandler(Boxes, std::forward<F>(handler));
}

// The controllers do not exist yet when this returns: their pointers stay null until FormCreate.
// So nothing built here may connect a signal to a handler that forwards to one of them.
TForm1::TForm1(IMessageBoxes& boxes) : Boxes(boxes) {
  setObjectName("Form1");
  Window = this;
  BuildMenu();
  BuildControls();
  BuildDialogs();
  SetTabOrder();
  // The arrangement is drawn at the desktop font's size, and no smaller than
  // three quarters of that before it scrolls; the first size fits the screen.
  const double unit = DesktopFontScale();
  const QSize design(ClientWidth, ClientHeight - StatusBarHeight);
  // At a unit of 1 the design is 800 x 581 (600 less the status bar's 19), and the minimum is 600
  // x 436. Below that, the scroll area shows scroll bars instead of shrinking Client further.
  Client->setMinimumSize(design * unit * MinimumScale);
  // The menu bar's height is known once the window's layout has run.
  resize(design * unit);
  layout()->activate();
  // What the window has beyond the scroll area is the height of its menu bar and status bar. With
  // a menu bar of 25 pixels and the status bar's 19, a design height of 581 gives a window of 625,
  // so that the arrangement itself gets its full 581.
  QSize size = design * unit + (this->size() - Scroll->size());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  resize(size);
  setAcceptDrops(true);
  // Qt shows the [*] as an asterisk while the window is marked as modified, and as nothing
  // otherwise. The mark needs this placeholder in the title.
  setWindowTitle(QStringLiteral("Pulsimo[*]"));
}

// The controllers go first: they show and read the controls.
TForm1::~TForm1() = default;

// Only makes the entries; Bind connects them later. The check marks set here are starting values
// and run no handler.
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
  ExampleMenu = N1->addMenu(tr("Open E&xample"));
  ExampleMenu->setObjectName("ExampleMenu");
  ImportDrumPart = N1->addAction(tr("&Import drum part from a MIDI file..."));
  ImportDrumPart->setObjectName("ImportDrumPart");
  save = N1->addAction(tr("&Save"));
  save->setObjectName("save");
  SaveAs = N1->addAction(tr("Save &As..."));
  SaveAs->setObjectName("SaveAs");
  // A fixed key on every desktop, while New, Open and Save follow the platform's standard
  // bindings.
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
  ExportDrumSetupIntoSong = N1->addAction(tr("Export drum setup into a MIDI fi&le..."));
  ExportDrumSetupIntoSong->setObjectName("ExportDrumSetupIntoSong");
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
  // The desktop's own keys stay in front, and the first of the list is the one the menu shows.
  // Where the only binding is Ctrl+Shift+Z, the list becomes Ctrl+Shift+Z, Ctrl+Y.
  for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
    if (!redo.contains(key)) redo << key;
  Redo->setShortcuts(redo);

  ToolsMenu = MainMenu1->addMenu(tr("T&ools"));
  ToolsMenu->setObjectName("ToolsMenu");
  SendDrumSetup = ToolsMenu->addAction(tr("&Send drum setup"));
  SendDrumSetup->setObjectName("SendDrumSetup");
  SendDrumSetup->setStatusTip(tr("Sends the tracks' sounds to the device as GS drum setup messages, while stopped"));
  GetDrumSetup = ToolsMenu->addAction(tr("&Get drum setup from module"));
  GetDrumSetup->setObjectName("GetDrumSetup");
  GetDrumSetup->setStatusTip(
      tr("Asks the GS module on the device for the tracks' sounds; its MIDI out goes to Pulsimo:in"));

  N2 = MainMenu1->addMenu(tr("Se&ttings"));
  N2->setObjectName("N2");
  SoundFont = N2->addAction(tr("Sound&Font..."));
  SoundFont->setObjectName("SoundFont");
  // Starts without a text and disabled, so it can be read but not chosen, and Bind gives it no
  // handler.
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
  InputMenu = N2->addMenu(tr("&Connect MIDI input"));
  InputMenu->setObjectName("InputMenu");
  N2->addSeparator();
  FollowTransport = N2->addAction(tr("&Follow JACK transport"));
  FollowTransport->setObjectName("FollowTransport");
  FollowTransport->setCheckable(true);
  N2->addSeparator();
  ModuleMenu = N2->addMenu(tr("&Module"));
  ModuleMenu->setObjectName("ModuleMenu");
  // An action group is exclusive by default: checking one module unchecks the other, and the
  // checked one cannot be switched off by choosing it again.
  auto* modules = new QActionGroup(ModuleMenu);
  ModuleGs = ModuleMenu->addAction(tr("&GS"));
  ModuleGs->setObjectName("ModuleGs");
  ModuleXg = ModuleMenu->addAction(tr("&XG"));
  ModuleXg->setObjectName("ModuleXg");
  for (QAction* module : {ModuleGs, ModuleXg}) {
    module->setCheckable(true);
    module->setActionGroup(modules);
  }
  ModuleGs->setChecked(true);
}

// All positions are in design pixels, relative to the parent: Client for the loose controls, the
// frame for what stands in a track's row or in the Play box. Objects are owned by their Qt
// parents, so the pointers kept here are not deleted by hand.
void TForm1::BuildControls() {
  Scroll = new QScrollArea(this);
  Scroll->setObjectName("Scroll");
  Scroll->setFrameShape(QFrame::NoFrame);
  // Client follows the size of the visible area but never goes below its minimum size, which the
  // constructor sets. This is what makes the arrangement shrink first and scroll only after that.
  Scroll->setWidgetResizable(true);
  Scroll->setFocusPolicy(Qt::NoFocus);
  Scroll->setPalette(BlackWindowPalette());
  Scroll->setBackgroundRole(QPalette::Window);
  setCentralWidget(Scroll);
  // Made without a parent because setWidget hands it to the scroll area, which owns it from then
  // on.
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

  // One track at a time chooses by key, or none.
  auto* chooseByKey = new QActionGroup(this);
  // A plain exclusive group would not let the user switch the last checked track off again; this
  // policy allows none.
  chooseByKey->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // The tracks count from 0 here, but the object names do not agree on a base: the first track has
  // GroupBox1, ComboBox1, Edit1 and UpDown1, yet mute0, SpeedButton0_1 and BitBtn3. Anything that
  // finds controls by name depends on this.
  for (int t = 0; t < TrackCount; ++t) {
    TFrameBox* frame = GroupBox[t] = new TFrameBox(QString(), Client);
    frame->setObjectName(QString("GroupBox%1").arg(t + 1));
    // The frames are 49 high and the row tops at least 49 apart, so neighbours touch at most: row
    // 1 covers 40 to 88 and row 2 starts at 89.
    frame->setGeometry(8, RowTops[t], 777, 49);
    // One arg call replaces both %1 markers, so the key and the track show the same number.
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
    // The order of the rows is that of InstrumentAtRow, not of the instrument numbers. A row index
    // has to pass through that mapping before it is used as an instrument.
    for (int row = 0; row < InstrumentCount; ++row) ComboBox[t]->addItem(InstrumentName(InstrumentAtRow(row)));
    // Has to come after the entries are added, because Qt selects the first item put into an empty
    // list. With -1 the track starts with no instrument shown.
    ComboBox[t]->setCurrentIndex(-1);
    // The right edge is the same in each row: 41 + 160 and 40 + 161 both give 201.
    ComboBox[t]->setGeometry(first ? 41 : 40, 16, first ? 160 : 161, 21);
    // A MIDI keyboard chooses the instrument only where asked: while the list
    // is open, or while this is on.
    ChooseByKey[t] = new QAction(tr("Choose by MIDI key"), ComboBox[t]);
    ChooseByKey[t]->setObjectName(QString("ChooseByKey%1").arg(t + 1));
    ChooseByKey[t]->setCheckable(true);
    ChooseByKey[t]->setActionGroup(chooseByKey);
    ComboBox[t]->addAction(ChooseByKey[t]);
    // Replaces the policy set by DropDownList: a right click now offers the actions added to the
    // list, here the single Choose by MIDI key.
    ComboBox[t]->setContextMenuPolicy(Qt::ActionsContextMenu);

    Edit[t] = NumberEdit("100", frame, QString("Edit%1").arg(t + 1));
    Edit[t]->setGeometry(first ? 208 : 207, editY, 41, 21);
    // The starting value stands twice, as the text of the edit above and as the third number here;
    // change both together.
    UpDown[t] = new TUpDown(0, 127, 100, frame);
    UpDown[t]->setObjectName(QString("UpDown%1").arg(t + 1));
    // Sits flush against the edit: 208 + 41 = 249 in the first row, 207 + 41 = 248 in the others.
    UpDown[t]->setGeometry(first ? 249 : 248, editY, 15, 21);
    UpDown[t]->SetAssociate(Edit[t]);

    for (int s = 0; s < StepCount; ++s) {
      TToggleButton* step = SpeedButton[t][s] = new TToggleButton(StepToggleColours(), frame);
      step->setObjectName(QString("SpeedButton%1_%2").arg(t).arg(s + 1));
      // Counted from the frame's left edge, which is at 8 in Client, so step 0 appears at 296 in
      // the window's arrangement.
      step->setGeometry(StepX(s), 16, 23, 22);
    }

    NrpnButton[t] = new TPictureButton(NrpnBarPicture(), frame);
    // The numbers start at 3 because BitBtn1 and BitBtn2 are Stop and Play.
    NrpnButton[t]->setObjectName(QString("BitBtn%1").arg(t + 3));
    NrpnButton[t]->setGeometry(696, 16, 70, 22);

    // For a screen reader; the names that tell a state follow the pattern (the track rows).
    const QString track = QString::number(t + 1);
    ComboBox[t]->setAccessibleName(tr("Instrument of track %1").arg(track));
    Edit[t]->setAccessibleName(tr("Velocity of track %1").arg(track));
    Edit[t]->setAccessibleDescription(tr("A whole number from 0 to 127"));
    UpDown[t]->setAccessibleName(tr("Velocity of track %1, one up or down").arg(track));
    NrpnButton[t]->setAccessibleName(tr("NRPN of track %1").arg(track));
    NrpnButton[t]->setAccessibleDescription(tr("The track's six drum instrument parameters"));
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
  // The entries are string views, which need not end in a zero byte, so the length is passed along
  // with the data.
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
  BitBtn1->setAccessibleName(tr("Stop"));
  BitBtn2->setAccessibleName(tr("Play"));
  Edit9->setAccessibleName(tr("Tempo"));
  Edit9->setAccessibleDescription(tr("Beats a minute, a whole number from 1 to 999"));
  UpDown9->setAccessibleName(tr("Tempo, one up or down"));
  DrumSet->setAccessibleName(tr("Drum Set"));

  Label6->setToolTip(tr("Click to set the tempo back to 120"));
  Label5 = ClickCaption(tr("Volume"), 487, 459, Client, "Label5");
  Label5->setToolTip(tr("Click to set the volume back to 100"));
  // The starting value of 100 also stands in the text of VolumeValue and in the tool tip of
  // Label5.
  Volume = new TTrackBar(0, 127, 100, Client);
  Volume->setObjectName("Volume");
  Volume->setGeometry(527, 460, 179, 45);
  Volume->setAccessibleName(tr("Volume"));
  Volume->setAccessibleDescription(tr("The channel volume, 0 to 127"));
  VolumeValue = Caption(QStringLiteral("100"), 710, 462, Qt::white, Client, "VolumeValue");

  Label4 = Caption(tr("MIDI Device"), 398, 8, Qt::white, Client, "Label4");
  MIDIDev = DropDownList(Client, "MIDIDev");
  MIDIDev->setPalette(ControlPalette());
  // The list gets no entries here; Bind has the transport bar's controller called each time it is
  // about to open.
  MIDIDev->setGeometry(472, 8, 209, 21);
  MIDIDev->setAccessibleName(tr("MIDI Device"));

  Playhead = new TPlayhead(Client);
  PlayheadTimer = new QTimer(this);
  PlayheadTimer->setObjectName("PlayheadTimer");
  PlayheadTimer->setInterval(PlayheadRefreshMs);
  // This timer and TransportWatch get neither an interval nor a start here. A QTimer's interval is
  // 0 until set, and started like that it would fire on every pass of the event loop, so the
  // interval has to be set first.
  OutputWatch = new QTimer(this);
  OutputWatch->setObjectName("OutputWatch");
  TransportWatch = new QTimer(this);
  TransportWatch->setObjectName("TransportWatch");
  // Comes after the last control in Client has been made and placed. What follows, the status bar
  // and Timer1, is outside Client and keeps its own size.
  Layout->Capture();

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(StatusBarHeight);
  // Added as an ordinary widget of the status bar, so a temporary message, such as a menu entry's
  // status tip, covers it while shown and then uncovers it.
  StatusPanel = new TElidedLabel(StatusBar1);
  StatusPanel->setObjectName("StatusPanel");
  // The one panel reaches across the whole bar.
  StatusBar1->addWidget(StatusPanel, 1);
  setStatusBar(StatusBar1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Holds until SetStepIntervalText sets an interval of its own.
  Timer1->setInterval(1000);
}

// Each dialog is made once, as a child of the window, and used again for every run, so it keeps
// its folder and settings from one run to the next.
void TForm1::BuildDialogs() {
  // Qt's own dialogs on every desktop: a desktop's native open dialog would
  // refuse a name that does not exist.
  const QString filter = tr("Data files (*.dat)");
  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setObjectName("OpenDialog1");
  // Set before the other properties, as Qt asks for this option.
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // A name that does not exist can be accepted too, so the code that opens the chosen path has to
  // cope with a missing file.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  // A .syx's drum setup sets the values of the pattern's tracks.
  OpenDialog1->setNameFilters({filter, tr("GS system exclusive files (*.syx)")});

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setOption(QFileDialog::DontUseNativeDialog);
  // Replacing a file that exists is asked first.
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setFileMode(QFileDialog::AnyFile);
  SaveDialog1->setNameFilter(filter);
  // Added only to a name without a suffix: "beat" becomes "beat.dat", while a name that already
  // has one stays as typed.
  SaveDialog1->setDefaultSuffix("dat");

  // One dialog for both exports; its filter and suffix follow the format.
  ExportDialog = new QFileDialog(this);
  ExportDialog->setObjectName("ExportDialog");
  ExportDialog->setOption(QFileDialog::DontUseNativeDialog);
  ExportDialog->setAcceptMode(QFileDialog::AcceptSave);
  ExportDialog->setFileMode(QFileDialog::AnyFile);

  ImportDialog = new QFileDialog(this, tr("Import drum part from a MIDI file"));
  ImportDialog->setObjectName("ImportDialog");
  ImportDialog->setOption(QFileDialog::DontUseNativeDialog);
  ImportDialog->setAcceptMode(QFileDialog::AcceptOpen);
  // Unlike the open dialog, this one does not accept a name that does not exist.
  ImportDialog->setFileMode(QFileDialog::ExistingFile);
  ImportDialog->setNameFilter(tr("MIDI files (*.mid *.midi)"));

  SongDialog = new QFileDialog(this, tr("Export drum setup into a MIDI file"));
  SongDialog->setObjectName("SongDialog");
  SongDialog->setOption(QFileDialog::DontUseNativeDialog);
  // An export, but in open mode: the drum setup goes into a MIDI file that exists already, so the
  // user picks one instead of naming a new one.
  SongDialog->setAcceptMode(QFileDialog::AcceptOpen);
  SongDialog->setFileMode(QFileDialog::ExistingFile);
  SongDialog->setNameFilter(tr("MIDI files (*.mid *.midi)"));
}

// Builds one chain by handing each control on as the predecessor of the next: Volume, then
// velocity, instrument and NRPN for each track, then tempo, Stop, Play, device and kit.
// setTabOrder places a control right after the other, so the pairs must be linked in this order; a
// control added in between has to become previous as well.
void TForm1::SetTabOrder() {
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
    // Column 0 of a grid row is the mute button, so step s is in column s + 1: the first step in
    // column 1.
    cells[t][0] = Mute[t];
    for (int s = 0; s < StepCount; ++s) cells[t][s + 1] = SpeedButton[t][s];
  }
  Grid = std::make_unique<TGridFocus>(cells);
  Grid->Init();  // before the order: a control that takes no focus has no place in it
  for (const TGridFocus::TRow& row : cells)
    for (QWidget* cell : row) {
      setTabOrder(previous, cell);
      previous = cell;
    }
  Volume->setFocus();
}

// Must run once before the window gets events. The order matters: the session is set first because
// Modified reads it, the dialog comes before the track rows, which take a reference to it, and
// Bind comes last, when each controller it calls exists.
void TForm1::FormCreate(TSession& session) {
  Session_ = &session;
  // Wrapped on its own, so that a failure to start does not keep the controllers below from being
  // made.
  Handle([&] { session.Start(); });
  // DefaultDrumParams is a constant table, ready before anything reads it.
  Form2_ = new TForm2(*this, session, Boxes);
  Rows_ = std::make_unique<TTrackRows>(*this, session, *Form2_);
  Bar_ = std::make_unique<TTransportBar>(*this, session);
  Files_ = std::make_unique<TFileActions>(*this, session);
  Exports_ = std::make_unique<TExportActions>(*this, session);
  SettingsMenu_ = std::make_unique<TSettingsMenu>(*this, session);
  Keys_ = std::make_unique<TKeyRouting>(*this, session);
  Watch_ = std::make_unique<TStatusWatch>(*this, session);
  Handle([this] { Bind(); });
  if (session.FirstRun()) Tell(tr("Choose an instrument for a track, or File > Open Example"));
}

// The outer lambdas capture the track and step by value because they outlive the loop. With this
// as the context object, Qt drops the connections when the window is destroyed.
void TForm1::Bind() {
  for (int t = 0; t < TrackCount; ++t) {
    for (int s = 0; s < StepCount; ++s)
      connect(SpeedButton[t][s], &QAbstractButton::clicked, this,
              [this, t, s] { Handle([&] { Rows_->StepClick(t, s); }); });
    connect(Mute[t], &QAbstractButton::clicked, this, [this, t] { Handle([&] { Rows_->MuteClick(t); }); });
    // activated: the user's choice only, never the program's.
    connect(ComboBox[t], &QComboBox::activated, this, [this, t] { Handle([&] { ComboBoxChange(t); }); });
    connect(UpDown[t], &TUpDown::Stepped, this,
            [this, t](int value) { Handle([&] { Rows_->VelocityStepped(t, value); }); });
    connect(NrpnButton[t], &QAbstractButton::clicked, this, [this, t] { Handle([&] { BitBtnNrpnClick(t); }); });
  }
  connect(UpDown9, &TUpDown::Stepped, this, [this](int value) { Handle([&] { Bar_->TempoStepped(value); }); });
  connect(Label6, &TClickLabel::clicked, this, [this] { Handle([&] { Label6Click(); }); });
  connect(Label5, &TClickLabel::clicked, this, [this] { Handle([&] { Label5Click(); }); });
  connect(DrumSet, &QComboBox::activated, this, [this](int index) { Handle([&] { Bar_->KitChosen(index); }); });
  // Unlike activated on the lists, valueChanged also comes when the program moves the slider, so
  // VolumeMoved gets calls that are not the user's.
  connect(Volume, &QSlider::valueChanged, this, [this](int value) { Handle([&] { Bar_->VolumeMoved(value); }); });
  connect(BitBtn2, &QAbstractButton::clicked, this, [this] { Handle([&] { BitBtn2Click(); }); });
  connect(BitBtn1, &QAbstractButton::clicked, this, [this] { Handle([&] { BitBtn1Click(); }); });
  connect(MIDIDev, &QComboBox::activated, this, [this] { Handle([&] { MIDIDevChange(); }); });
  // Devices that came or went since start-up show each time the list opens.
  MIDIDev->BeforePopup = [this] { Handle([&] { Bar_->DevicesShown(); }); };
  // The only connection here that goes around Handle, so ShowPlayhead must not let an exception
  // out.
  connect(PlayheadTimer, &QTimer::timeout, this, [this] { ShowPlayhead(); });
  connect(New, &QAction::triggered, this, [this] { Handle([&] { NewClick(); }); });
  connect(Open, &QAction::triggered, this, [this] { Handle([&] { OpenClick(); }); });
  connect(ImportDrumPart, &QAction::triggered, this, [this] { Handle([&] { ImportDrumPartClick(); }); });
  connect(save, &QAction::triggered, this, [this] { Handle([&] { saveClick(); }); });
  connect(SaveAs, &QAction::triggered, this, [this] { Handle([&] { SaveAsClick(); }); });
  connect(clear, &QAction::triggered, this, [this] { Handle([&] { clearClick(); }); });
  connect(Quit, &QAction::triggered, this, [this] { Handle([&] { QuitClick(); }); });
  connect(Undo, &QAction::triggered, this, [this] { Handle([&] { UndoClick(); }); });
  connect(Redo, &QAction::triggered, this, [this] { Handle([&] { RedoClick(); }); });
  connect(ExportMidi, &QAction::triggered, this, [this] { Handle([&] { ExportMidiClick(); }); });
  connect(ExportWav, &QAction::triggered, this, [this] { Handle([&] { ExportWavClick(); }); });
  connect(ExportDrumSetup, &QAction::triggered, this, [this] { Handle([&] { ExportDrumSetupClick(); }); });
  connect(ExportDrumSetupIntoSong, &QAction::triggered, this,
          [this] { Handle([&] { ExportDrumSetupIntoSongClick(); }); });
  connect(SendDrumSetup, &QAction::triggered, this, [this] { Handle([&] { SendDrumSetupClick(); }); });
  connect(GetDrumSetup, &QAction::triggered, this, [this] { Handle([&] { GetDrumSetupClick(); }); });
  connect(SoundFont, &QAction::triggered, this, [this] { Handle([&] { SoundFontClick(); }); });
  // triggered comes when an entry is chosen, not when the program calls setChecked, so check marks
  // can be set from stored settings without running the handlers.
  connect(ChangedOnly, &QAction::triggered, this, [this] { Handle([&] { ChangedOnlyClick(); }); });
  connect(AuditionOnChoice, &QAction::triggered, this, [this] { Handle([&] { AuditionOnChoiceClick(); }); });
  connect(StartWithBasicKit, &QAction::triggered, this, [this] { Handle([&] { StartWithBasicKitClick(); }); });
  connect(MidiInput, &QAction::triggered, this, [this] { Handle([&] { MidiInputClick(); }); });
  connect(FollowTransport, &QAction::triggered, this, [this] { Handle([&] { FollowTransportClick(); }); });
  // Qt emits triggered for the module that is already checked as well, so ModuleClick can run
  // without a change of module.
  connect(ModuleGs, &QAction::triggered, this, [this] { Handle([&] { ModuleClick(); }); });
  connect(ModuleXg, &QAction::triggered, this, [this] { Handle([&] { ModuleClick(); }); });
  // The sources there are now, each time the menu opens.
  connect(InputMenu, &QMenu::aboutToShow, this, [this] { Handle([&] { SettingsMenu_->ShowInputSources(); }); });
}

// Needs FormCreate to have run, since the session pointer is null before.
bool TForm1::Modified() const { return Session_->Document().Modified(); }

// From here on the handlers hand over to the controller that owns the panel or menu, so a change
// of behaviour belongs there. Each needs its controller and so may be called only after
// FormCreate; QuitClick alone uses none directly.
void TForm1::ComboBoxChange(int track) { Rows_->InstrumentChosen(track); }
void TForm1::BitBtnNrpnClick(int track) { Rows_->NrpnClick(track); }
void TForm1::BitBtn2Click() { Bar_->Play(); }
void TForm1::BitBtn1Click() { Bar_->Stop(); }
void TForm1::MIDIDevChange() { Bar_->DeviceChosen(); }
void TForm1::Label5Click() { Bar_->VolumeBack(); }
void TForm1::Label6Click() { Bar_->TempoBack(); }
void TForm1::PlayOrStop() { Bar_->PlayOrStop(); }
void TForm1::ShowPlayhead() { Bar_->ShowPlayhead(); }
void TForm1::OpenClick() { Files_->OpenClick(); }
void TForm1::OpenFile(const std::filesystem::path& file) { Files_->OpenFile(file); }
void TForm1::ImportDrumPartClick() { Files_->ImportDrumPartClick(); }
void TForm1::ImportDrumPartFile(const std::filesystem::path& file) { Files_->ImportDrumPart(file); }
void TForm1::saveClick() { Files_->SaveClick(); }
void TForm1::SaveAsClick() { Files_->SaveAsClick(); }
void TForm1::NewClick() { Files_->NewClick(); }
void TForm1::OpenRecent(const std::filesystem::path& file) { Files_->OpenRecent(file); }
void TForm1::clearClick() { Files_->ClearClick(); }
// Goes through closeEvent like the window's close button, so the question about unsaved changes
// and the hiding under a session manager apply to Quit too.
void TForm1::QuitClick() { close(); }
void TForm1::UndoClick() { Files_->UndoClick(); }
void TForm1::RedoClick() { Files_->RedoClick(); }
void TForm1::ExportMidiClick() { Exports_->ExportMidiClick(); }
void TForm1::ExportWavClick() { Exports_->ExportWavClick(); }
void TForm1::ExportDrumSetupClick() { Exports_->ExportDrumSetupClick(); }
void TForm1::ExportDrumSetupIntoSongClick() { Exports_->ExportDrumSetupIntoSongClick(); }
void TForm1::SendDrumSetupClick() { Exports_->SendDrumSetupClick(); }
void TForm1::GetDrumSetupClick() { Exports_->GetDrumSetupClick(); }
void TForm1::Audition(int track) { Keys_->Audition(track); }
void TForm1::KeyReceived(const TKeyEvent& key) { Keys_->KeyReceived(key); }
bool TForm1::ConnectInput(const std::string& source) { return SettingsMenu_->ConnectInput(source); }
void TForm1::AuditionOnChoiceClick() { SettingsMenu_->AuditionOnChoiceClick(); }
void TForm1::MidiInputClick() { SettingsMenu_->MidiInputClick(); }
void TForm1::FollowTransportClick() { SettingsMenu_->FollowTransportClick(); }

void TForm1::ModuleClick() { SettingsMenu_->ModuleClick(); }
void TForm1::StartWithBasicKitClick() { SettingsMenu_->StartWithBasicKitClick(); }
void TForm1::ChangedOnlyClick() { SettingsMenu_->ChangedOnlyClick(); }
void TForm1::SoundFontClick() { SettingsMenu_->SoundFontClick(); }
void TForm1::UseSoundFont(const std::string& file) { SettingsMenu_->UseSoundFont(file); }

void TForm1::SetDeviceChoiceEnabled(bool enabled) {
  MIDIDev->setEnabled(enabled);
  ModuleMenu->setEnabled(enabled);  // a module is chosen while stopped, as a device is
}

// enabled stands for stopped: sending and getting a drum setup are then possible along with Play,
// and all three are off while playing.
void TForm1::SetPlayEnabled(bool enabled) {
  BitBtn2->setEnabled(enabled);
  SendDrumSetup->setEnabled(enabled);
  GetDrumSetup->setEnabled(enabled);
  // The playhead follows the transport, whoever started or stopped it.
  if (enabled) {
    // Stopped together with clearing the mark, so that no later refresh puts it back. Steps count
    // from 0, so -1 marks none of them.
    PlayheadTimer->stop();
    Playhead->Mark(-1, {});
  } else {
    PlayheadTimer->start();
  }
}

void TForm1::SetStepIntervalText(const std::string& text) {
  Label8->setText(QString::fromStdString(text));
  Label8->adjustSize();
  // A text that is not a whole number, or is negative, still shows in the label but leaves the
  // timer's interval alone. "125" sets 125 milliseconds.
  if (const auto interval = ParseWholeNumber(text); interval && *interval >= 0) Timer1->setInterval(*interval);
}

void TForm1::FormClose() {
  if (Closed_) return;
  // Set before the steps run, so that a second call arriving during them returns at once.
  Closed_ = true;
  Keys_->Close();
  Watch_.reset();
  Bar_->StopPlayhead();
  // Last, because the key routing, the status watch and the transport bar were all made on this
  // session and are shut down before it closes.
  Session_->Close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // At the session's end there is no one to ask; the close sequence runs as it always did.
  // A save that fails keeps the window open.
  bool mayClose = Closed_ || TSessionEnd::Ending();
  // Hiding is no close: nothing is asked, FormClose does not run and the session stays open. The
  // window is hidden before the callback hears of it. At the session's end this branch is skipped
  // and the window really closes.
  if (!mayClose && HideOnClose_) {
    event->ignore();
    hide();
    HideOnClose_();
    return;
  }
  // mayClose is still false here and becomes true only if the controller says so. A handler that
  // fails before the assignment therefore leaves the window open, as Cancel does.
  if (!mayClose) Handle([&] { mayClose = Files_->MaySetPatternAside(); });
  if (!mayClose) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

namespace {
// The one local pattern file a drag carries, if it does.
std::optional<QString> DroppedPattern(const QMimeData* data) {
  // Exactly one file: a drag of two patterns is refused as a whole, not cut down to the first.
  if (!data || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().first();
  // Only the suffix is looked at, in either case, so "BEAT.DAT" passes; whether the content can be
  // read shows when it is opened.
  if (!url.isLocalFile() || !(url.toLocalFile().endsWith(".dat", Qt::CaseInsensitive) ||
                              url.toLocalFile().endsWith(".syx", Qt::CaseInsensitive)))
    return std::nullopt;
  return url.toLocalFile();
}
}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here gets no dropEvent from Qt. The drop tests its data again all
  // the same, since it needs the file's name.
  if (DroppedPattern(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<QString> file = DroppedPattern(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  // Opened once the drop is over, so that its questions and messages do not hold the dragging program.
  const std::filesystem::path path = ToPath(*file);
  // The path is captured by value because this function has returned by the time the timer fires.
  // If the window is destroyed before that, the call is dropped, as this is its context object.
  QTimer::singleShot(0, this, [this, path] { Handle([&] { Files_->Dropped(path); }); });
}

}  // namespace pulsimo
