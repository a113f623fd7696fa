#include "station/coalescing_view.h"

namespace orvante::station {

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
    view_.SetStatus(text);
  }
}

void CoalescingView::LiveRedrawNeeded() {
  live_redraw_due_ = true;
  if (!defer_live_redraws_) Redraw();
}

void CoalescingView::Redraw() {
  if (!live_redraw_due_) return;
  live_redraw_due_ = false;
  if (held_address_) view_.SetAddressLine(*held_address_);
  if (held_status_) view_.SetStatus(*held_status_);
  held_address_.reset();
  held_status_.reset();
  if (live_redraw_) live_redraw_();
}

}  // namespace orvante::station
