/*
 * Turns a routed request into an HTTP answer and builds the heads sent before answer bodies and
 * before the live event stream. Respond picks the embedded page, script or style, or builds JSON
 * from the PageSource. AnswerHead then gives the status line and headers, with a
 * Content-Security-Policy that lets the page's script and style run by their digests.
 * EventStreamHead and EventMessage frame the Server-Sent Events sent on a stream the server keeps
 * open.
 */
#include "web/page_answers.h"

#include "web/page_json.h"

namespace orvante::web {
namespace {

constexpr std::string_view kJson = "application/json";

Answer Json(std::string body) {
  return Answer{200, std::string(kJson), std::move(body)};
}

}  // namespace

std::string AnswerHead(const Answer& answer, bool keep_alive) {
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " ";
  head += StatusText(answer.status);
  head += "\r\nContent-Type: " + answer.content_type;
  // The length counts the body's bytes, so the body must be sent exactly as given in answer.
  head += "\r\nContent-Length: " + std::to_string(answer.body.size());
  head += "\r\nCache-Control: no-store";
  head += "\r\nX-Content-Type-Options: nosniff";
  head += "\r\nX-Frame-Options: DENY";
  head += "\r\nContent-Security-Policy: default-src 'self'; script-src 'self' 'sha256-";
  head += PageScriptDigest();
  head += "'; style-src 'self' 'sha256-";
  head += PageStyleDigest();
  head += "'; frame-ancestors 'none'";
  if (answer.status == 405) head += "\r\nAllow: GET, HEAD";
  head += keep_alive ? "\r\nConnection: keep-alive" : "\r\nConnection: close";
  // The empty line ends the head; the body follows it directly.
  head += "\r\n\r\n";
  return head;
}

std::string EventStreamHead() {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
         "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\n";
}

std::string EventMessage(std::string_view name, const std::string& json) {
  // JSON written by JsonWriter holds no line break, so one data line carries it.
  std::string message = "event: ";
  message += name;
  message += "\ndata: ";
  message += json;
  message += "\n\n";
  return message;
}

Answer Respond(const Routed& routed, PageSource& source) {
  // A refused request keeps the status routing gave it, and its body is {"error": reason}.
  if (routed.status != 200) {
    return Answer{routed.status, std::string(kJson), ErrorJson(routed.reason)};
  }
  switch (routed.resource) {
    case Resource::Page:
      return Answer{200, "text/html; charset=utf-8", std::string(PageHtml())};
    case Resource::Script:
      return Answer{200, "text/javascript; charset=utf-8", std::string(PageScript())};
    case Resource::Style:
      return Answer{200, "text/css; charset=utf-8", std::string(PageStyle())};
    case Resource::Station:
      return Json(StationJson(source.Status()));
    case Resource::Latest:
      return Json(LatestJson(source.Latest()));
    case Resource::Series:
      return Json(
          SeriesJson(routed.series, source.Samples(routed.series.field, routed.series.span)));
    case Resource::Events:
      break;
  }
  // Only Resource::Events breaks out of the switch; the server answers that stream itself, so
  // reaching this line gives a 500 with an error body.
  return Answer{500, std::string(kJson), ErrorJson("the event stream is not answered here")};
}

}  // namespace orvante::web
