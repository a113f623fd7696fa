/*
 * Routes a frame's address and status texts and live redraws to the wrapped view. During an
 * import, each text passes through its own throttle, and SettleImport shows the last text that was
 * held back. During a live frame with deferred redraws, texts are parked in optionals until Redraw
 * draws them. Otherwise they go straight through. Limit changes pile up and are put once in front
 * of the next live status that reaches the view.
 */
#include "station/coalescing_view.h"

namespace orvante::station {

// Lets at most one text through per interval: a call at 0 ms passes and sets next to 100 ms, a
// call at 40 ms is held, and a call at 120 ms passes and clears held.
bool CoalescingView::ThrottledText::Pass(const std::string& new_text) {
  const auto now = std::chrono::steady_clock::now();
  if (now >= next) {
    held = false;
    next = now + kImportTextInterval;
    return true;
  }
  text = new_text;
  held = true;
  return false;
}

void CoalescingView::SettleImport() {
  importing_ = false;
  // Only a text held after the last passed one needs showing, because a passed text has already
  // reached the view.
  if (import_address_.held) view_.SetAddressLine(import_address_.text);
  if (import_status_.held) view_.SetStatus(import_status_.text);
  import_address_.held = false;
  import_status_.held = false;
}

void CoalescingView::ShowFrameAddress(const std::string& text) {
  if (importing_) {
    if (import_address_.Pass(text)) view_.SetAddressLine(text);
  } else if (HoldingLiveTexts()) {
    held_address_ = text;
  } else {
    view_.SetAddressLine(text);
  }
}

void CoalescingView::ShowFrameStatus(const std::string& text) {
  if (importing_) {
    if (import_status_.Pass(text)) view_.SetStatus(text);
  } else {
    ShowLiveStatus(text);
  }
}

void CoalescingView::ShowLiveStatus(const std::string& text) {
  if (HoldingLiveTexts()) {
    held_status_ = text;
  } else {
    view_.SetStatus(WithLimitChanges(text));
  }
}

void CoalescingView::TellLimitChanges(const std::string& text) {
  // A field that flaps faster than the window draws could make the line endless: the
  // first few changes are named, the others counted.
  constexpr std::size_t kNamedUpTo = 200;
  // The cap counts characters, not changes, and a text that pushes the line past 200 is still
  // appended whole.
  if (limit_changes_.size() >= kNamedUpTo) {
    ++untold_limit_changes_;
    return;
  }
  if (!limit_changes_.empty()) limit_changes_ += "; ";
  limit_changes_ += text;
}

std::string CoalescingView::WithLimitChanges(const std::string& status) {
  if (limit_changes_.empty()) return status;
  std::string text = std::move(limit_changes_);
  if (untold_limit_changes_ > 0) {
    text += "; " + std::to_string(untold_limit_changes_) + " more limit changes";
  }
  // A moved-from string has no set value, so clearing it makes the next TellLimitChanges start
  // from empty.
  limit_changes_.clear();
  untold_limit_changes_ = 0;
  // For example, "A; B" with 3 untold changes and status "ok" gives "A; B; 3 more limit changes;
  // ok".
  return status.empty() ? text : text + "; " + status;
}

void CoalescingView::LiveRedrawNeeded() {
  // Marking the redraw due first is what lets Redraw, which returns early otherwise, draw now.
  live_redraw_due_ = true;
  if (!defer_live_redraws_) Redraw();
}

void CoalescingView::Redraw() {
  // Several requests between redraws come down to one draw.
  if (!live_redraw_due_) return;
  live_redraw_due_ = false;
  if (held_address_) view_.SetAddressLine(*held_address_);
  if (held_status_) view_.SetStatus(WithLimitChanges(*held_status_));
  held_address_.reset();
  held_status_.reset();
  if (live_redraw_) live_redraw_();
}

}  // namespace orvante::station
