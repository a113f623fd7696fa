/*
 * Connects one KISS server through a serial or TCP client, drives a LiveConnection over it and
 * feeds each received chunk of bytes into the link's LiveRoad. Socket callbacks arrive in OnBytes
 * and OnSocketChanged. These log only changes (connection state, capture-file errors) and then
 * call changed_. Retries go through a single-shot QTimer whose timeout asks the connection to try
 * again. Facts turns the connection's steady-clock times into UTC seconds.
 */
#include "service/server_link.h"

#include <chrono>

#include "live/qt/serial_client.h"
#include "live/qt/tcp_client.h"

namespace orvante::service {

ServerLink::ServerLink(LinkTarget target, intake::Clock& clock, Log& log, Show show,
                       Changed changed)
    : target_(std::move(target)),
      name_(target_.Name()),
      log_(log),
      show_(std::move(show)),
      changed_(std::move(changed)),
      view_(log_, name_),
      road_(clock) {
  // Both callbacks capture this, which is why the destructor destroys the socket first.
  const auto receiver = [this](std::string_view bytes) { OnBytes(bytes); };
  const auto listener = [this] { OnSocketChanged(); };
  if (target_.serial) {
    auto serial = std::make_unique<live::SerialClient>();
    serial->SetDevice(target_.host, target_.baud);
    serial->SetReceiver(receiver);
    serial->SetListener(listener);
    socket_ = serial.get();
    socket_owner_ = std::move(serial);
  } else {
    auto tcp = std::make_unique<live::TcpClient>();
    tcp->SetReceiver(receiver);
    tcp->SetListener(listener);
    socket_ = tcp.get();
    socket_owner_ = std::move(tcp);
  }
  connection_ = std::make_unique<live::LiveConnection>(view_, *socket_, no_timer_);
  if (target_.serial) connection_->UseSerialLine();
  connection_->SetRemote(target_.host, target_.port);
  connection_->EnableReconnect(retry_adapter_);
  connection_->SetBeforeConnect([this] { road_.ConnectionStarted(); });
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this, [this] {
    // The log names the attempt about to start, for example "attempt 3" when attempts() returns 2.
    log_.Info(name_ + ": connecting again (attempt " + std::to_string(connection_->attempts() + 1) +
              ")");
    connection_->OnRetryDue(live::SteadyNow());
  });
}

ServerLink::~ServerLink() {
  // The socket reports nothing to a connection being taken down.
  socket_owner_.reset();
}

void ServerLink::Start() {
  log_.Info(name_ + ": connecting");
  connection_->OnTcpClientToggled(true, live::SteadyNow());
  // Recording the state right after the first attempt starts keeps OnSocketChanged from logging
  // that state as a change.
  logged_state_ = StateText();
}

std::string ServerLink::StateText() const {
  return live::LookOf(connection_->state()).text;
}

void ServerLink::OnSocketChanged() {
  connection_->OnSocketChanged(live::SteadyNow());
  const std::string state = StateText();
  // Socket signals that leave the shown state unchanged are neither logged nor passed on to
  // changed_.
  if (state == logged_state_) return;
  logged_state_ = state;
  if (state == "Connected") log_.Notice(name_ + ": connected");
  if (changed_) changed_(*this, true);
}

void ServerLink::OnBytes(std::string_view bytes) {
  // The archive reports this moment with the commit of the read's frames.
  road_.Feed(
      bytes, show_, [](const std::string&) {}, std::chrono::steady_clock::now());
  // The capture file's outcome of every frame is no event; a change between written and
  // failing is.
  if (road_.capture_error() != capture_error_) {
    // capture_error_ is the last error logged and stays empty while writing succeeds, so a run of
    // failing frames logs a single error.
    capture_error_ = road_.capture_error();
    if (capture_error_.empty()) {
      log_.Notice(name_ + ": capture file written again: " + road_.capture_path());
    } else {
      log_.Error(name_ + ": " + capture_error_);
    }
  }
  if (changed_) changed_(*this, false);
}

station::ConnectionFacts ServerLink::Facts(long long now) const {
  const long long steady = live::SteadyNow();
  // Shifts a steady-clock time in ms by its distance from steady, in whole seconds: with steady
  // 50000 and t 47000 the result is now - 3.
  const auto utc_of = [&](live::SteadyMs t) { return now + (t - steady) / 1000; };
  station::ConnectionFacts facts;
  facts.server = target_.host;
  if (!target_.serial) facts.port = target_.port;
  facts.state = StateText();
  if (connection_->state_since() != 0) facts.state_since = utc_of(connection_->state_since());
  facts.reconnect = connection_->reconnect_enabled();
  facts.attempts = connection_->attempts();
  if (connection_->next_attempt()) facts.next_attempt = utc_of(*connection_->next_attempt());
  facts.last_failure = connection_->last_failure();
  return facts;
}

}  // namespace orvante::service
