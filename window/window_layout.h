#pragma once

#include <array>
#include <vector>

#include "decoding/telemetry_record.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class QWidget;

namespace orvante::presentation {
class ChartView;
}

namespace orvante::window {

// Size of the main window's client area in pixels (11040 twips).
inline constexpr int kClientSize = 736;
// The dump's tab, after the grid's three.
inline constexpr int kDumpTab = 3;

class PanelPlacement;

// The controls of the main window. Each widget's objectName() is its name in the layout
// table (given after each member), by which tests and the layout checks find it.
struct Form1Controls {
  static constexpr std::size_t kFields = decoding::FieldCount;

  QWidget* client = nullptr;
  QCheckBox* tcp_client_box = nullptr;   // Check5
  QFrame* connection_lamp = nullptr;     // Shape10
  QLabel* connection_line = nullptr;     // Label2
  QLabel* address_line = nullptr;        // Label5
  QTabWidget* tabs = nullptr;            // SSTab1
  std::array<QFrame*, 3> grid_frames{};  // Frame2, Frame3, Frame4
  // Made when the dump tab is first opened (BuildDumpBox): null until then.
  QPlainTextEdit* dump_box = nullptr;  // Text5
  QWidget* dump_page = nullptr;
  // The cells of a tab are made when it is first shown (BuildCells): null until then.
  std::array<QRadioButton*, kFields> field_buttons{};  // Option1(0 to 136)
  std::array<QLineEdit*, kFields> value_cells{};       // Text1(0 to 136)
  std::array<QLabel*, kFields> unit_labels{};          // Label1(0 to 136)
  // Which cells are made: the three grid tabs', then those right of the client area.
  std::array<bool, 4> cells_built{};
  QLabel* obc_stamp_line = nullptr;          // Label3
  QLabel* rx_stamp_line = nullptr;           // Label4
  QGroupBox* chart_frame = nullptr;          // Frame1
  presentation::ChartView* chart = nullptr;  // MSChart1
  QCheckBox* bar_chart_box = nullptr;        // Check1, "B"
  QPushButton* snapshot_button = nullptr;    // Command1, "S"
  QLineEdit* status_line = nullptr;          // Text4
  QLineEdit* counter_box = nullptr;          // Text2
  QScrollBar* browser_scroll = nullptr;      // HScroll1

  QAction* open_kiss_file = nullptr;   // MnuOpenKISSFile
  QAction* open_server_log = nullptr;  // MnuOpenServerLog
  QAction* open_archive = nullptr;     // MnuOpenArchive
  QAction* fetch_db = nullptr;         // MnuFetchSatnogsDb
  QAction* serial_tnc = nullptr;       // MnuSerialTnc, checkable
  QAction* clear_history = nullptr;    // MnuClearHistory
  QAction* exit = nullptr;             // MenuFileExit
  QAction* write_csv_file = nullptr;   // WriteCSVFile
  QAction* write_tlm_file = nullptr;   // WriteTLMFile
  QAction* about = nullptr;            // MnuInfo
  QAction* export_history = nullptr;   // ExportHistoryCSV
  QAction* show_station = nullptr;     // MnuStation
  QAction* follow_newest = nullptr;    // MnuFollowNewest
  QAction* refresh_chart = nullptr;    // MnuRefreshChart
  QAction* bar_chart = nullptr;        // MnuBarChart, the menu's twin of Check1
  QAction* show_plots = nullptr;       // MnuPlots, the plot window

  // Keeps the tab pages' children at their places in the panel.
  PanelPlacement* placement = nullptr;
};

// Creates every control of the main window with its place, size and design settings; of the
// 411 widgets of the value cells only those of the first tab, which is open at start-up.
Form1Controls BuildForm1(QMainWindow& window);

// Makes the cells of grid tab 0 to 2, or kOffWindow's (those never seen), unless made
// before; gives the fields of the cells made now.
std::vector<decoding::FieldIndex> BuildCells(Form1Controls& form, int tab);

// Makes the dump tab's text box unless made before; true when made now.
bool BuildDumpBox(Form1Controls& form);

}  // namespace orvante::window
