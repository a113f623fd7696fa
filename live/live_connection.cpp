/*
 * Drives a TCP client or serial TNC connection from a checkbox, shows its state and retries after
 * failures with a growing delay. OnTcpClientToggled checks the settings and calls Attempt, which
 * marks an attempt as pending and connects the socket. OnSocketChanged ends a pending attempt: on
 * Connected it resets the back-off, and on a down state it shows a failure text and, when a retry
 * timer is set, schedules the next attempt with the delay doubled up to kLongestDelay. OnRetryDue
 * and ConnectNow run the scheduled attempt. Track records when state() last changed, and
 * request_failed_ makes state() report Error for a settings problem even though the socket was
 * never used.
 */
#include "live/live_connection.h"

#include <chrono>

#include <algorithm>
#include <array>

namespace orvante::live {

// Steady-clock milliseconds, unaffected by changes to the wall clock.
SteadyMs SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
namespace {

constexpr presentation::Rgb kGrey{192, 192, 192};
constexpr presentation::Rgb kYellow{255, 255, 0};
constexpr presentation::Rgb kGreen{0, 255, 0};
constexpr presentation::Rgb kRed{255, 0, 0};

// By state number 0 to 9.
constexpr std::array<WinsockStateLook, 10> kLooks = {{
    {"Closed", kGrey},
    {"Open", kYellow},
    {"Listening", kYellow},
    {"Connection pending", kYellow},
    {"Resolving host", kYellow},
    {"Host resolved", kYellow},
    {"Connecting", kYellow},
    {"Connected", kGreen},
    {"Peer is closing the connection", kYellow},
    {"Error", kRed},
}};

// The states that end an attempt.
bool IsDown(SocketState state) {
  return state == SocketState::Error || state == SocketState::PeerClosing;
}

}  // namespace

WinsockStateLook LookOf(SocketState state) {
  const auto number = static_cast<std::size_t>(state);
  return number < kLooks.size() ? kLooks[number] : kLooks[9];
}

std::string FailureText(SocketFailure failure, const std::string& host, int port) {
  const std::string remote = host + ":" + std::to_string(port);
  switch (failure) {
    case SocketFailure::None:
      return {};
    case SocketFailure::Refused:
      return "Connection refused by " + remote;
    case SocketFailure::HostNotFound:
      return "Host not found: " + host;
    case SocketFailure::TimedOut:
      return "Connection to " + remote + " timed out";
    case SocketFailure::ClosedByPeer:
      return "Connection closed by " + remote;
    case SocketFailure::Other:
      break;
  }
  // SocketFailure::Other, and any value not named above, falls through to the general message.
  return "Connection to " + remote + " failed";
}

std::string SerialFailureText(SocketFailure failure, const std::string& device) {
  switch (failure) {
    case SocketFailure::None:
      return {};
    case SocketFailure::Refused:
      // For a device, a refusal is reported as a permission problem.
      return "No access to the serial TNC " + device + " (permission denied)";
    case SocketFailure::HostNotFound:
      return "Serial TNC not found: " + device;
    case SocketFailure::ClosedByPeer:
      return "Serial TNC " + device + " went away";
    case SocketFailure::TimedOut:
    case SocketFailure::Other:
      break;
  }
  return "Serial TNC " + device + " failed";
}

void LiveConnection::SetRemote(std::optional<std::string> server, std::optional<int> port) {
  server_ = std::move(server);
  port_ = std::move(port);
}

void LiveConnection::OnTcpClientToggled(bool checked, SteadyMs now) {
  // Ticking or unticking cancels any scheduled retry and starts the back-off again from
  // kFirstDelay.
  next_attempt_.reset();
  if (retry_timer_ != nullptr) retry_timer_->Stop();
  attempts_ = 0;
  delay_ = kFirstDelay;
  ticked_ = checked;
  if (checked) {
    // For a serial TNC, server_ holds the device name and the port passed to the socket is 0.
    if (serial_ && (!server_ || server_->empty())) {
      request_failed_ = true;
      view_.SetStatus("Cannot open the serial TNC: no SERIAL_PORT in conf.ini");
    } else if (serial_) {
      request_failed_ = false;
      socket_.SetRemote(*server_, 0);
      Attempt(now);
    } else if (!server_ || server_->empty()) {
      request_failed_ = true;
      view_.SetStatus("Cannot connect: no TCP_SERVER in conf.ini");
    } else if (!port_ || *port_ < 1 || *port_ > 65535) {
      request_failed_ = true;
      view_.SetStatus(
          "Cannot connect: TCP_PORT in conf.ini is missing or not a port number (1 to 65535)");
    } else {
      request_failed_ = false;
      socket_.SetRemote(*server_, static_cast<std::uint16_t>(*port_));
      Attempt(now);
    }
    timer_.Start();
    view_.ClearDump();
    // A failed request never touches the socket, so no socket change will follow. Showing the
    // Error lamp here is the only way it appears.
    if (request_failed_) Winsock_State();
  } else {
    // pending_ is cleared before Close, so the state change caused by closing is not treated as a
    // failed attempt.
    pending_ = false;
    socket_.Close();
    request_failed_ = false;
    Winsock_State();
    timer_.Stop();
  }
  Track(now);
}

void LiveConnection::OnSocketChanged(SteadyMs now) {
  // Track runs before the early returns, so state changes are timed even when nothing else is
  // done.
  Track(now);
  const SocketState state = socket_.State();
  // Changes that do not belong to an attempt in progress are ignored.
  if (!ticked_ || !pending_) return;
  if (state == SocketState::Connected) {
    attempts_ = 0;
    delay_ = kFirstDelay;
    last_failure_.clear();
    return;
  }
  // States in between, such as resolving or connecting, wait for a later change.
  if (!IsDown(state)) return;
  // Cleared so that a second down report for the same attempt is ignored.
  pending_ = false;
  const SocketFailure failure = socket_.Failure();
  std::string status = serial_ ? SerialFailureText(failure, server_.value_or(""))
                               : FailureText(failure, server_.value_or(""), port_.value_or(0));
  last_failure_ = status;
  // With no retry timer, a close by the peer is only stored in last_failure_ and not shown.
  if (retry_timer_ == nullptr && failure == SocketFailure::ClosedByPeer) return;
  // The check on next_attempt_ keeps a retry from being scheduled twice.
  if (retry_timer_ != nullptr && !next_attempt_) {
    next_attempt_ = now + delay_;
    retry_timer_->StartOnce(delay_);
    // For example, a delay of 3000 ms shows as "3 s", and the next failure then waits 6000 ms,
    // never more than kLongestDelay.
    status += "; next attempt in " + std::to_string(delay_ / 1000) + " s";
    delay_ = std::min(delay_ * 2, kLongestDelay);
  }
  // The status is empty only when the failure is None.
  if (!status.empty()) view_.SetStatus(status);
}

void LiveConnection::OnRetryDue(SteadyMs now) {
  // Does nothing unless a retry is scheduled, so a timer firing after the user unticked or after
  // ConnectNow has no effect.
  if (!next_attempt_) return;
  next_attempt_.reset();
  if (!ticked_) return;
  ++attempts_;
  Attempt(now);
}

void LiveConnection::ConnectNow(SteadyMs now) {
  // Only acts while a retry is waiting. The timer is stopped so it cannot fire a second attempt.
  if (!next_attempt_) return;
  if (retry_timer_ != nullptr) retry_timer_->Stop();
  OnRetryDue(now);
}

void LiveConnection::Attempt(SteadyMs now) {
  // before_connect_, when set, runs before every connection attempt.
  if (before_connect_) before_connect_();
  pending_ = true;
  socket_.Connect();
  Track(now);
}

SocketState LiveConnection::state() const {
  return request_failed_ ? SocketState::Error : socket_.State();
}

void LiveConnection::Track(SteadyMs now) {
  const SocketState current = state();
  // state_since_ moves only on a real change, so it marks how long the current state has lasted.
  if (current == last_state_) return;
  last_state_ = current;
  state_since_ = now;
}

// Shows the state text and lamp colour, and also returns the text.
std::string LiveConnection::Winsock_State() {
  const WinsockStateLook look = LookOf(state());
  view_.SetConnectionState(look.text, look.lamp);
  return look.text;
}

}  // namespace orvante::live
