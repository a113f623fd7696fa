#pragma once

#include <array>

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

namespace orvante::shell {

// Size of the main window's client area in pixels (11040 twips).
inline constexpr int kClientSize = 736;

// The controls of the main window, under the names by which the program addresses them.
struct Form1Controls {
  static constexpr std::size_t kFields = decoding::FieldCount;

  QWidget* client = nullptr;
  QCheckBox* Check5 = nullptr;
  QFrame* Shape10 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label5 = nullptr;
  QTabWidget* SSTab1 = nullptr;
  std::array<QFrame*, 3> grid_frames{};  // Frame2, Frame3, Frame4
  QPlainTextEdit* Text5 = nullptr;
  std::array<QRadioButton*, kFields> Option1{};
  std::array<QLineEdit*, kFields> Text1{};
  std::array<QLabel*, kFields> Label1{};
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QGroupBox* Frame1 = nullptr;
  presentation::ChartView* MSChart1 = nullptr;
  QCheckBox* Check1 = nullptr;
  QPushButton* Command1 = nullptr;
  QLineEdit* Text4 = nullptr;
  QLineEdit* Text2 = nullptr;
  QScrollBar* HScroll1 = nullptr;

  QAction* MnuOpenKISSFile = nullptr;
  QAction* MnuOpenServerLog = nullptr;
  QAction* MenuFileExit = nullptr;
  QAction* WriteCSVFile = nullptr;
  QAction* WriteTLMFile = nullptr;
  QAction* MnuInfo = nullptr;
};

// Creates every control of the main window with its place, size and design settings.
Form1Controls BuildForm1(QMainWindow& window);

}  // namespace orvante::shell
