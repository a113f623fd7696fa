/*
 * Runs the snapshot in order: hide the controls, turn the event pump once, write the PNG and show
 * the controls again. It then reports success in the status line or failure in a message box.
 */
#include "export/window_snapshot.h"

namespace orvante::exports {

void SaveWindowSnapshot(const std::string& png_path, SnapshotWindow& window,
                        presentation::EventPump& pump, presentation::View& view,
                        presentation::MessageBox& box, std::string_view status_note) {
  window.SetSnapshotControlsVisible(false);
  pump.Turn();
  std::string reason;
  const bool written = window.WriteClientAreaPng(png_path, reason);
  // Shown again whether or not the write succeeded, before the outcome is reported.
  window.SetSnapshotControlsVisible(true);
  if (written) {
    view.SetStatus(png_path + " converted and saved" + std::string(status_note));
  } else {
    box.Show("Error", "The snapshot could not be saved as " + png_path + ": " + reason);
  }
}

}  // namespace orvante::exports
