/*
 * Runs a SatNOGS database fetch into the archive through an ArchiveSink, with a DbFetcher driven
 * by an event loop of its own. A QCoreApplication is made only when none exists yet. The fetcher's
 * listener writes each changed progress text to standard error and quits the loop once the job is
 * done. The final text goes to standard output on Finished and to standard error otherwise, and
 * only Finished gives 0.
 */
#include "tools/orvante-archive/fetch_runner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <memory>

#include "fetch/qt/db_fetcher.h"

namespace orvante::tools {

int RunFetch(archive::Archive& store, const fetch::FetchRequest& request) {
  // Static, because Qt requires argc and argv to stay valid for the whole life of the
  // QCoreApplication.
  static int argc = 1;
  static char name[] = "orvante-archive";
  static char* argv[] = {name, nullptr};
  std::unique_ptr<QCoreApplication> application;
  // The application made here is destroyed when the function returns.
  if (!QCoreApplication::instance()) application = std::make_unique<QCoreApplication>(argc, argv);

  fetch::ArchiveSink sink(store);
  fetch::DbFetcher fetcher;
  QEventLoop loop;
  std::string shown;
  fetcher.SetListener([&] {
    const fetch::FetchJob& job = *fetcher.job();
    if (job.done()) {
      loop.quit();
      return;
    }
    // A notification whose text has not changed prints nothing, so each text appears once.
    if (job.text() != shown) {
      shown = job.text();
      std::fprintf(stderr, "%s\n", shown.c_str());
    }
  });
  fetcher.Start(request, sink);
  // When Start has already ended the job, the loop is not entered, as no later notification would
  // quit it.
  if (fetcher.running()) loop.exec();
  const fetch::FetchJob& job = *fetcher.job();
  std::fprintf(job.state() == fetch::FetchState::Finished ? stdout : stderr, "%s\n",
               job.text().c_str());
  std::fflush(stdout);
  return job.state() == fetch::FetchState::Finished ? 0 : 1;
}

}  // namespace orvante::tools
