#pragma once

#include <string>
#include <string_view>

#include "web/http_rules.h"
#include "web/page_source.h"

namespace orvante::web {

// An HTTP answer: its status, the type of its body, and the body.
struct Answer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// The status line and headers of an answer, up to and with the empty line. Every answer
// forbids other sites to frame or sniff it; JSON is never cached.
std::string AnswerHead(const Answer& answer, bool keep_alive);

// The head of the live event stream (text/event-stream), sent once before its events.
std::string EventStreamHead();
// One Server-Sent Event: "event: <name>" and the JSON on one data line.
std::string EventMessage(std::string_view name, const std::string& json);

// The answer to a routed request: the error (as JSON) of a refused one, the embedded
// page, its script and style, or the JSON read from source. A series reads the archive
// through source (and may take a while); the event stream is the server's to answer.
Answer Respond(const Routed& routed, PageSource& source);

// The page, its script and its style, as built into the program. The page holds the script
// and the style too, which the Content-Security-Policy allows by their digests: the base64
// form of their SHA-256.
std::string_view PageHtml();
std::string_view PageScript();
std::string_view PageStyle();
std::string_view PageStyleDigest();
std::string_view PageScriptDigest();

}  // namespace orvante::web
