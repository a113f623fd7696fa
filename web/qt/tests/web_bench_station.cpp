// A station without a window for the web page's benchmark: frames from the KISS server at
// 127.0.0.1:<port> are decoded, captured and archived in <folder>, and the page is served
// on a free loopback port, which the first line of output names. Runs until killed.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "web/qt/tests/test_station.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: web_bench_station <folder> <kiss port>\n");
    return 2;
  }
  orvante::web::TestStation station(argv[1]);
  station.Connect(static_cast<std::uint16_t>(std::stoi(argv[2])));
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(station.port));
  std::fflush(stdout);
  return QCoreApplication::exec();
}
