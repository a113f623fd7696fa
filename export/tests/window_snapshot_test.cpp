/*
 * Tests SaveWindowSnapshot with one Steps object standing in for the window, the event pump and
 * the message box. Their calls land in a single log in call order, and a RecordingView holds the
 * status line.
 */
#include "export/window_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

#include "presentation/tests/recording_view.h"

namespace orvante::exports {
namespace {

// Records the order of what the snapshot does to the window.
struct Steps : SnapshotWindow, presentation::EventPump, presentation::MessageBox {
  void SetSnapshotControlsVisible(bool visible) override {
    log.push_back(visible ? "show" : "hide");
  }
  bool WriteClientAreaPng(const std::string& path, std::string& reason) override {
    log.push_back("write " + path);
    reason = fail_with;
    // An empty fail_with means success; otherwise it is the reason handed back.
    return fail_with.empty();
  }
  void Turn() override { log.push_back("turn"); }
  void Show(std::string_view title, std::string_view text) override {
    log.push_back("box " + std::string(title) + ": " + std::string(text));
  }
  std::vector<std::string> log;
  std::string fail_with;
};

TEST(SaveWindowSnapshot, HidesTurnsWritesShowsThenReports) {
  Steps steps;
  presentation::RecordingView view;
  view.status = "before";
  SaveWindowSnapshot("/pics/pass.png", steps, steps, view, steps);
  // The order must be hide, one event turn, write, then show, with no message box on success.
  EXPECT_EQ(steps.log, (std::vector<std::string>{"hide", "turn", "write /pics/pass.png", "show"}));
  EXPECT_EQ(view.status, "/pics/pass.png converted and saved");
}

TEST(SaveWindowSnapshot, AFailedWriteShowsTheControlsAgainAndAnErrorBox) {
  Steps steps;
  steps.fail_with = "No such file or directory";
  presentation::RecordingView view;
  view.status = "before";
  SaveWindowSnapshot("/nowhere/kv4_screenshot.png", steps, steps, view, steps);
  EXPECT_EQ(steps.log,
            (std::vector<std::string>{
                "hide", "turn", "write /nowhere/kv4_screenshot.png", "show",
                "box Error: The snapshot could not be saved as /nowhere/kv4_screenshot.png: "
                "No such file or directory"}));
  // On failure the status line keeps its earlier text. The reason appears only in the box, after
  // the controls are shown again.
  EXPECT_EQ(view.status, "before");
}

}  // namespace
}  // namespace orvante::exports
