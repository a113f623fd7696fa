#pragma once

#include <string>
#include <string_view>

#include "presentation/view.h"

namespace orvante::exports {

// The main window as the snapshot sees it.
class SnapshotWindow {
 public:
  virtual ~SnapshotWindow() = default;
  // Shows or hides the "B" box (Check1) and the "S" button (Command1).
  virtual void SetSnapshotControlsVisible(bool visible) = 0;
  // Grabs the client area (below the menu bar) and writes it at path as a PNG of at most
  // 256 colours, replacing a file of that name only when the whole picture is written.
  // On failure gives false and the reason.
  virtual bool WriteClientAreaPng(const std::string& path, std::string& reason) = 0;
};

// The "S" button: hides Check1 and Command1, lets the window handle its pending events once,
// writes the client area as a PNG at png_path, shows both controls again (also on failure),
// then says "<png_path> converted and saved" in the status line, followed by status_note,
// or shows a message box titled "Error" with the path and the reason.
void SaveWindowSnapshot(const std::string& png_path, SnapshotWindow& window,
                        presentation::EventPump& pump, presentation::View& view,
                        presentation::MessageBox& box, std::string_view status_note = {});

}  // namespace orvante::exports
