#include "window/window_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <utility>
#include <vector>

#include "presentation/qt/chart_view.h"
#include "window/cell_layout.h"

namespace orvante::window {

// Keeps children of the tab pages at their places in the panel's own coordinates, which
// count from the panel's outer corner: where a page starts depends on the style's tab row.
class PanelPlacement : public QObject {
 public:
  explicit PanelPlacement(QTabWidget& panel) : QObject(&panel), panel_(panel) {}

  void Keep(QWidget* child, QPoint in_panel) {
    children_.push_back({child, in_panel});
    child->parentWidget()->installEventFilter(this);
  }

  // Moves every child to its place for the pages' present positions.
  void Apply() {
    for (const auto& [child, in_panel] : children_) {
      child->move(in_panel - child->parentWidget()->mapTo(&panel_, QPoint(0, 0)));
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show) {
      Apply();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QTabWidget& panel_;
  std::vector<std::pair<QWidget*, QPoint>> children_;
};

namespace {

constexpr int kTwipsPerPixel = 15;

const QColor kFormGrey(240, 240, 240);

QRect Twips(int left, int top, int width, int height) {
  return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
          height / kTwipsPerPixel};
}

QString Name(const char* name) {
  return QString::fromLatin1(name);
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, QRect rect) {
  widget->setObjectName(Name(name));
  widget->setGeometry(rect);
  return widget;
}

// Point sizes of the design at 96 dots per inch, in pixels so the cells keep their room
// whatever the screen's resolution. The boxes were sized for a narrow face: a condensed
// one lets every caption fit its button and eight digits fit a value box.
QFont SansFont(int pixels, bool bold = false) {
  QFont font;
  font.setFamilies({Name("DejaVu Sans Condensed"), Name("DejaVu Sans"), Name("Nimbus Sans Narrow"),
                    Name("Liberation Sans Narrow"), Name("Arial Narrow")});
  font.setStretch(QFont::SemiCondensed);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

void SetColours(QWidget* widget, const QColor& background, const QColor& text) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QLineEdit* StatusBox(QWidget* parent, const char* name, QRect rect, const QColor& text) {
  auto* box = Place(new QLineEdit(parent), name, rect);
  box->setFrame(false);
  box->setReadOnly(true);
  box->setFocusPolicy(Qt::NoFocus);
  SetColours(box, kFormGrey, text);
  return box;
}

// One value cell at its place in a grid frame (left_twips/top_twips of its button).
void BuildCell(Form1Controls& form, QWidget* parent, decoding::FieldIndex field, int left_twips,
               int top_twips, const QFont& cell_font) {
  const auto i = static_cast<std::size_t>(field);
  // Children take their parent's font: setting the same one again on each of the 411
  // widgets only costs start-up time.
  const bool own_font = parent->font() != cell_font;
  const QString index = QStringLiteral("_") + QString::number(field);

  auto* option = new QRadioButton(parent);
  option->setObjectName(Name("Option1") + index);
  option->setGeometry(Twips(left_twips, top_twips, 1815, 255));
  option->setAutoExclusive(false);
  option->setChecked(field == 0);
  if (own_font) option->setFont(cell_font);
  // The button and the unit label take the client area's colours from it (as the frame and
  // its page around them do): a palette of their own with the same colours would only cost
  // start-up time. The button still fills its background, in its background role's colour:
  // the application palette's button colour, a shade darker than the grey of the page.
  option->setAutoFillBackground(true);

  auto* text = new QLineEdit(parent);
  text->setObjectName(Name("Text1") + index);
  text->setGeometry(Twips(left_twips + 1920, top_twips, 735, 285));
  text->setReadOnly(true);
  if (own_font) text->setFont(cell_font);
  text->setTextMargins(0, 0, 0, 0);
  SetColours(text, Qt::white, Qt::black);
  // A value or state name longer than the box can always be read in full.
  QObject::connect(text, &QLineEdit::textChanged, text,
                   [text](const QString& value) { text->setToolTip(value); });

  auto* unit = new QLabel(parent);
  unit->setObjectName(Name("Label1") + index);
  unit->setGeometry(Twips(left_twips + 2760, top_twips, 495, 255));
  if (own_font) unit->setFont(cell_font);

  form.field_buttons[i] = option;
  form.value_cells[i] = text;
  form.unit_labels[i] = unit;
  // Children made in a parent on screen stay hidden until told.
  if (parent->isVisible()) {
    option->show();
    text->show();
    unit->show();
  }
}

void BuildGrid(Form1Controls& form) {
  static constexpr const char* kFrameNames[] = {"Frame2", "Frame3", "Frame4"};
  static constexpr const char* kTabCaptions[] = {"#1", "#2", "#3"};
  auto* placement = new PanelPlacement(*form.tabs);
  for (std::size_t tab = 0; tab < 3; ++tab) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    form.tabs->addTab(page, Name(kTabCaptions[tab]));
    auto* frame = Place(new QFrame(page), kFrameNames[tab], QRect(6, 0, 705, 273));
    placement->Keep(frame, Twips(120, 360, 0, 0).topLeft());
    form.grid_frames[tab] = frame;
  }
  form.dump_page = new QWidget;
  form.tabs->addTab(form.dump_page, Name("Dump"));
  form.placement = placement;
  placement->Apply();
  BuildCells(form, 0);
}

// An entry of a menu with its name in the layout table and its shortcut; "&" marks the
// letter that chooses it with Alt or in the open menu.
QAction* Entry(QWidget* menu, const char* text, const char* name, const QKeySequence& keys = {}) {
  auto* action = new QAction(Name(text), menu);
  action->setObjectName(Name(name));
  action->setShortcut(keys);
  menu->addAction(action);
  return action;
}

QKeySequence Keys(QKeyCombination keys) {
  return QKeySequence(keys);
}

void BuildMenus(Form1Controls& form, QMainWindow& window) {
  QMenuBar* bar = window.menuBar();
  QMenu* file = bar->addMenu(Name("&File"));
  file->setObjectName(Name("MnuFile"));
  form.open_kiss_file = Entry(file, "Open &KISS File", "MnuOpenKISSFile", QKeySequence::Open);
  form.open_server_log =
      Entry(file, "Open &SatNOGS CSV", "MnuOpenServerLog", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  form.open_archive =
      Entry(file, "Open &Archive...", "MnuOpenArchive", Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  form.fetch_db = Entry(file, "&Fetch from SatNOGS DB...", "MnuFetchSatnogsDb");
  form.clear_history = Entry(file, "C&lear History", "MnuClearHistory");
  file->addSeparator();
  form.serial_tnc = Entry(file, "Serial &TNC", "MnuSerialTnc");
  form.serial_tnc->setCheckable(true);
  form.serial_tnc->setToolTip(Name("Frames from the TNC on SERIAL_PORT (conf.ini)"));
  file->addSeparator();
  form.exit = Entry(file, "E&xit", "MenuFileExit", Keys(Qt::CTRL | Qt::Key_Q));

  QMenu* tlm = bar->addMenu(Name("&TLM File"));
  tlm->setObjectName(Name("MnuSettings"));
  form.write_csv_file = Entry(tlm, "Write &CSV File", "WriteCSVFile", Keys(Qt::CTRL | Qt::Key_S));
  form.export_history =
      Entry(tlm, "&Export History as CSV...", "ExportHistoryCSV", Keys(Qt::CTRL | Qt::Key_E));
  form.write_tlm_file = Entry(tlm, "Write &TLM File", "WriteTLMFile", Keys(Qt::CTRL | Qt::Key_T));

  QMenu* view = bar->addMenu(Name("&View"));
  view->setObjectName(Name("MnuView"));
  form.show_station = Entry(view, "&Station", "MnuStation", Keys(Qt::CTRL | Qt::Key_I));
  form.follow_newest =
      Entry(view, "&Follow newest frame", "MnuFollowNewest", Keys(Qt::CTRL | Qt::Key_F));
  form.follow_newest->setCheckable(true);
  form.refresh_chart = Entry(view, "&Refresh Chart", "MnuRefreshChart", Keys(Qt::Key_F5));
  form.bar_chart = Entry(view, "&Bar Chart", "MnuBarChart", Keys(Qt::CTRL | Qt::Key_B));
  form.bar_chart->setCheckable(true);
  form.bar_chart->setChecked(true);
  form.show_plots = Entry(view, "&Plots", "MnuPlots", Keys(Qt::CTRL | Qt::Key_G));

  form.about = Entry(bar, "&Info", "MnuInfo", Keys(Qt::Key_F1));
}

}  // namespace

std::vector<decoding::FieldIndex> BuildCells(Form1Controls& form, int tab) {
  const std::size_t slot = tab == kOffWindow ? 3 : static_cast<std::size_t>(tab);
  std::vector<decoding::FieldIndex> built;
  if (form.cells_built[slot]) return built;
  form.cells_built[slot] = true;
  const QFont cell_font = SansFont(11);
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    const CellPlace place = PlaceOfCell(field);
    if (place.tab != tab) continue;
    if (place.tab == kOffWindow) {
      BuildCell(form, form.client, field, 12120, place.top_twips, cell_font);
    } else {
      QFrame* frame = form.grid_frames[slot];
      BuildCell(form, frame, field, 120 + 3480 * (place.column - 1), 360 + 240 * (place.row - 1),
                cell_font);
    }
    built.push_back(field);
  }
  return built;
}

bool BuildDumpBox(Form1Controls& form) {
  if (form.dump_box != nullptr) return false;
  // Made only when first opened: a text box and its font cost as much start-up time as a
  // tab of cells.
  auto* box = Place(new QPlainTextEdit(form.dump_page), "Text5", QRect(6, 8, 705, 265));
  form.dump_box = box;
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setUndoRedoEnabled(false);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  box->setFont(mono);
  form.placement->Keep(box, Twips(120, 480, 0, 0).topLeft());
  form.placement->Apply();
  // Opened, the dump shows the start of its lines (the time stamps), not the end of the
  // longest one.
  QObject::connect(form.tabs, &QTabWidget::currentChanged, box, [box](int index) {
    if (index == kDumpTab) box->horizontalScrollBar()->setValue(0);
  });
  // Children made in a page on screen stay hidden until told.
  if (form.dump_page->isVisible()) box->show();
  return true;
}

Form1Controls BuildForm1(QMainWindow& window) {
  Form1Controls form;
  window.setObjectName(Name("Form1"));
  window.setWindowTitle(Name("ORVANTE-1 Telemetry Decoder"));
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  window.setFont(SansFont(11));

  form.client = new QWidget(&window);
  form.client->setObjectName(Name("client"));
  form.client->setFixedSize(kClientSize, kClientSize);
  SetColours(form.client, kFormGrey, Qt::black);
  window.setCentralWidget(form.client);
  QWidget* client = form.client;

  form.tcp_client_box =
      Place(new QCheckBox(Name("TCP client"), client), "Check5", Twips(120, 120, 1215, 255));
  form.connection_lamp = Place(new QFrame(client), "Shape10", Twips(1560, 180, 255, 135));
  form.connection_lamp->setFrameShape(QFrame::Box);
  SetColours(form.connection_lamp, QColor(192, 192, 192), Qt::black);
  form.connection_line = Place(new QLabel(client), "Label2", Twips(1920, 120, 5175, 255));
  SetColours(form.connection_line, kFormGrey, QColor(128, 128, 128));
  form.address_line = Place(new QLabel(client), "Label5", Twips(7320, 120, 3495, 255));
  form.address_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form.address_line->setFont(SansFont(11, true));
  SetColours(form.address_line, kFormGrey, QColor(0, 0, 255));

  form.tabs = Place(new QTabWidget(client), "SSTab1", Twips(120, 480, 10815, 4575));
  BuildGrid(form);
  form.tabs->setCurrentIndex(0);

  form.obc_stamp_line = Place(new QLabel(client), "Label3", Twips(2520, 5160, 3975, 255));
  form.obc_stamp_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form.rx_stamp_line = Place(new QLabel(client), "Label4", Twips(6600, 5160, 4215, 255));
  form.rx_stamp_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form.rx_stamp_line->setFont(SansFont(11, true));

  form.chart_frame = Place(new QGroupBox(client), "Frame1", Twips(120, 5520, 10815, 4935));
  form.chart_frame->setFont(SansFont(13, true));
  SetColours(form.chart_frame, kFormGrey, Qt::black);
  form.chart = Place(new presentation::ChartView(form.chart_frame), "MSChart1",
                     Twips(120, 240, 10575, 4575));
  form.chart->setFont(SansFont(11));
  form.chart->setToolTip(Name("graphical value"));
  form.bar_chart_box =
      Place(new QCheckBox(Name("B"), form.chart_frame), "Check1", Twips(10080, 4560, 375, 255));
  form.bar_chart_box->setFont(SansFont(11));
  form.bar_chart_box->setChecked(true);
  form.bar_chart_box->setToolTip(Name("Ticked: bar chart; unticked: line chart"));
  // Box and caption share 25 pixels.
  form.bar_chart_box->setStyleSheet(
      Name("QCheckBox { spacing: 1px; } QCheckBox::indicator { width: 11px; height: 11px; }"));
  form.bar_chart_box->raise();

  form.snapshot_button =
      Place(new QPushButton(Name("S"), client), "Command1", Twips(120, 10560, 495, 315));
  form.snapshot_button->setToolTip(Name("Snapshot: saves the window as a PNG image (Ctrl+P)"));
  // Only while the button is shown (SCREENSHOT=YES).
  form.snapshot_button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  form.status_line =
      StatusBox(client, "Text4", Twips(720, 10560, 7575, 285), QColor(128, 128, 128));
  form.counter_box = StatusBox(client, "Text2", Twips(8520, 10560, 975, 285),
                               window.palette().color(QPalette::WindowText));
  form.counter_box->setAlignment(Qt::AlignRight);
  // The box is 65 pixels wide: "#1000 / 1000" fits it only narrowed further.
  QFont counter_font = SansFont(11);
  counter_font.setStretch(QFont::Condensed);
  form.counter_box->setFont(counter_font);
  form.browser_scroll =
      Place(new QScrollBar(Qt::Horizontal, client), "HScroll1", Twips(9600, 10560, 1335, 375));
  form.browser_scroll->setRange(1, 32767);
  form.browser_scroll->setValue(1);
  form.browser_scroll->setSingleStep(1);
  form.browser_scroll->setPageStep(1);
  // The program learns of a thumb drag when it ends, as of every other change.
  form.browser_scroll->setTracking(false);

  BuildMenus(form, window);
  return form;
}

}  // namespace orvante::window
