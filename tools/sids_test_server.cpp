// A recording frame-sharing server for trying the program by hand: listens on 127.0.0.1,
// answers every POST as told and prints one line per request:
//   <n> <timestamp> <source> <frame octets> <the frame in hex>
#include <QCoreApplication>
#include <QStringList>
#include <QUrlQuery>
#include <cstdio>

#include "tests/support/recording_http_server.h"

namespace {

// Form bodies encode a space as '+', which QUrlQuery leaves as it is, so '+' is turned into a
// space before the named item is fully decoded; an escaped %2B still comes out as '+'. A field
// that is absent gives an empty array.
QByteArray Field(const QByteArray& body, const char* name) {
  QByteArray plus_as_blank = body;
  plus_as_blank.replace('+', ' ');
  return QUrlQuery(QString::fromLatin1(plus_as_blank))
      .queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded)
      .toLatin1();
}

int Usage() {
  std::fputs("usage: sids-test-server [--port P] [--reply ok|500|400|silent]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  using orvante::test_support::RecordingHttpServer;
  QCoreApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  quint16 port = 0;
  RecordingHttpServer::Reply reply = RecordingHttpServer::Reply::kOk;
  // Arguments come in option/value pairs; a trailing option without a value, an unknown option or
  // an unknown reply ends the program through Usage with status 2.
  for (qsizetype i = 1; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) return Usage();
    const QString& value = arguments[i + 1];
    if (arguments[i] == QStringLiteral("--port")) {
      // Text that is not a number gives 0 here.
      port = static_cast<quint16>(value.toUInt());
    } else if (arguments[i] == QStringLiteral("--reply") && value == QStringLiteral("ok")) {
      reply = RecordingHttpServer::Reply::kOk;
    } else if (arguments[i] == QStringLiteral("--reply") && value == QStringLiteral("500")) {
      reply = RecordingHttpServer::Reply::kServerError;
    } else if (arguments[i] == QStringLiteral("--reply") && value == QStringLiteral("400")) {
      reply = RecordingHttpServer::Reply::kBadRequest;
    } else if (arguments[i] == QStringLiteral("--reply") && value == QStringLiteral("silent")) {
      reply = RecordingHttpServer::Reply::kSilent;
    } else {
      return Usage();
    }
  }

  RecordingHttpServer server;
  server.SetReply(reply);
  // A failure to listen ends the program with status 1 before any handler is set.
  if (!server.Start(port)) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", server.port());
  std::fflush(stdout);
  // n is the size of the server's request list when the handler runs. The frame field is hex text,
  // two characters an octet, so "A0FF" is reported as 2 octets.
  server.on_request = [&server](const RecordingHttpServer::Request& request) {
    const QByteArray frame = Field(request.body, "frame");
    std::printf("%zu %s %s %lld %s\n", server.requests.size(),
                Field(request.body, "timestamp").constData(),
                Field(request.body, "source").constData(), static_cast<long long>(frame.size() / 2),
                frame.constData());
    std::fflush(stdout);
  };
  return QCoreApplication::exec();
}
