// A local stand-in for the SatNOGS database's telemetry API, for trying the fetch without
// an account: serves a few pages (the first named in a Link header, the second in the body,
// the third the last), throttles once before the second, and prints every request it gets.
// The Authorization header is printed as its form and length only, never its value.
//   satnogs-db-test-server [PORT] [FRAMES_PER_PAGE] [THROTTLE_SECONDS]
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "tests/support/db_test_server.h"

using orvante::test_support::DbTestServer;

namespace {

std::vector<DbTestServer::Record> Records(int first, int count) {
  std::vector<DbTestServer::Record> records;
  for (int k = first; k < first + count; ++k) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-03-01T%02d:%02d:%02dZ", 10 + k / 3600, k / 60 % 60,
                  k % 60);
    // Every tenth frame is a short one: archived, counted, never decoded.
    const int octets = k % 10 == 9 ? 64 : 272;
    std::string hex;
    for (int i = 0; i < octets; ++i) {
      char pair[3];
      std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>((k * 31 + i) & 0xFF));
      hex += pair;
    }
    records.push_back({stamp, hex, "station-" + std::to_string(k % 3 + 1)});
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const quint16 port = static_cast<quint16>(argc > 1 ? std::atoi(argv[1]) : 0);
  const int per_page = argc > 2 ? std::atoi(argv[2]) : 40;
  const int throttle = argc > 3 ? std::atoi(argv[3]) : 2;
  DbTestServer server;
  server.Plan({DbTestServer::Kind::LinkPage, Records(0, per_page), false, 0, 0});
  server.Plan({DbTestServer::Kind::Throttle, {}, false, throttle, 0});
  server.Plan({DbTestServer::Kind::BodyPage, Records(per_page, per_page), false, 0, 0});
  server.Plan({DbTestServer::Kind::LinkPage, Records(2 * per_page, per_page), true, 0, 0});
  if (!server.Start(port)) {
    std::fprintf(stderr, "satnogs-db-test-server: cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("SATNOGS_DB_URL=%s\n", server.BaseUrl().c_str());
  std::fflush(stdout);
  server.on_request = [&](const DbTestServer::LoggedRequest& request, int status) {
    const QByteArray& authorization = request.authorization;
    const bool token_form = authorization.startsWith("Token ");
    std::printf(
        "%s %s -> %d; Authorization: %s (%lld characters after \"Token \"); token in "
        "the URL or another header: %s\n",
        request.method.constData(), request.target.constData(), status,
        authorization.isEmpty() ? "none"
        : token_form            ? "Token <hidden>"
                                : "<other form>",
        static_cast<long long>(token_form ? authorization.size() - 6 : 0),
        token_form && (request.target.contains(authorization.mid(6)) ||
                       request.all_headers.contains(authorization.mid(6)))
            ? "yes"
            : "no");
    std::fflush(stdout);
    if (server.planned() == 0) QTimer::singleShot(500, &application, &QCoreApplication::quit);
  };
  return application.exec();
}
