/*
 * Entry point of the headless station service. It parses the command line and answers help,
 * version or usage errors before any Qt object exists. It then loads conf.ini, either from the
 * file the command line names or through the program's own folder search with built-in defaults,
 * and works out the data, capture and archive paths. It takes the station lock on those folders,
 * then runs StationService, with an optional web page, in the Qt event loop until a signal stops
 * it. Exit status is 2 for a usage error, 1 for a refused lock, otherwise the event loop's result.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvante/version.h"
#include "service/service_log.h"
#include "service/service_options.h"
#include "service/signal_watch.h"
#include "service/station_service.h"
#include "service/system_notifier.h"
#include "settings/folders.h"
#include "settings/station_lock.h"
#include "web/qt/web_server.h"

namespace {

constexpr const char* kProgram = "orvante-station";

// Text before the last slash: "conf.ini" gives ".", "/conf.ini" gives "/", "/srv/o/conf.ini" gives
// "/srv/o".
std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Resolved against the current working directory, converting through QFile's file-name encoding
// both ways.
std::string Absolute(const std::string& path) {
  return QFile::encodeName(QDir::current().absoluteFilePath(QFile::decodeName(path.c_str())))
      .toStdString();
}

// The relative paths of conf.ini count from base.
std::string From(const std::string& base, const std::string& path) {
  // An absolute path is kept as it is. Otherwise the parts are joined without normalising, so base
  // "/srv/o" and "captures" give "/srv/o/captures".
  if (!path.empty() && path.front() == '/') return path;
  return base + "/" + path;
}

// The station, its signals and its web page until SIGTERM or SIGINT; everything is closed
// (capture files, archive, outbox) when it returns.
int RunStation(const orvante::settings::Configuration& configuration,
               const orvante::service::ServicePaths& paths, orvante::service::Log& log,
               orvante::service::SystemNotifier& notifier) {
  // Declared first, so it is destroyed last: at return the signal watch goes first, then the web
  // service, then the station.
  orvante::service::StationService station(configuration, paths, log, notifier,
                                           std::string(orvante::kProjectVersion));
  std::unique_ptr<orvante::web::WebService> web;
  // On a signal the web page is dropped first, then the station is stopped with the signal's name,
  // then exec returns so RunStation can return.
  orvante::service::SignalWatch signal_watch([&](const std::string& signal) {
    web.reset();
    station.Stop(signal);
    QCoreApplication::quit();
  });
  station.Start();

  // WEB=YES: the read-only page, on loopback unless WEB_LISTEN names another address.
  if (configuration.web.on) {
    QHostAddress address;
    quint16 port = 0;
    QString error;
    const QString listen = QString::fromLatin1(configuration.web.listen.c_str());
    // A bad WEB_LISTEN is only logged; the station keeps running without a page.
    if (!orvante::web::ParseListenAddress(listen, &address, &port, &error)) {
      log.Error("web page not served: WEB_LISTEN " + error.toStdString());
    } else {
      web = std::make_unique<orvante::web::WebService>(station);
      // A start result of 0 means the page could not be served. The service is dropped so that
      // nothing half-started is kept.
      if (web->Start(address, port, &error) == 0) {
        log.Error("web page not served at " + configuration.web.listen + ": " +
                  error.toStdString());
        web.reset();
      } else if (address.isLoopback()) {
        log.Notice("web page served at http://" + configuration.web.listen + "/");
      } else {
        log.Warning("web page served at http://" + configuration.web.listen +
                    "/ (reachable from other computers, as WEB_LISTEN says)");
      }
    }
  }

  return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  using orvante::service::ServiceRequest;
  // The program name in argv[0] is skipped.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const ServiceRequest request = orvante::service::ParseServiceArguments(args);
  switch (request.action) {
    case ServiceRequest::Action::Help:
      std::fputs(orvante::service::ServiceHelpText().c_str(), stdout);
      return 0;
    case ServiceRequest::Action::Version:
      std::fputs(orvante::VersionLine(kProgram).c_str(), stdout);
      return 0;
    case ServiceRequest::Action::UsageError:
      std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, request.error.c_str(), kProgram);
      return 2;
    case ServiceRequest::Action::Run:
      break;
  }

  // Created only for a run, so help, version and usage errors need no Qt application.
  QCoreApplication app(argc, argv);
  orvante::service::Log log;
  orvante::service::SystemNotifier notifier;
  log.Notice(std::string(kProgram) + " " + std::string(orvante::kProjectVersion) + " starting");

  // conf.ini and the folders: the window's rules, or the files the command line names.
  orvante::settings::Configuration configuration;
  orvante::service::ServicePaths paths;
  std::string data_folder;
  if (!request.config_file.empty()) {
    const std::string file = Absolute(request.config_file);
    const std::string base = FolderOf(file);
    // The folder of the named file is the base for relative paths inside it and for the default
    // data folder.
    configuration = orvante::settings::LoadConfigurationFile(file, base);
    if (configuration.file_read) {
      log.Info("settings from " + file);
    } else {
      log.Error(file + " could not be read: " + configuration.read_error + "; default settings");
    }
    paths.configuration_folder = base;
    // With no data folder on the command line, data lives beside the named conf.ini; a given one
    // is made absolute from the working directory.
    data_folder = request.data_folder.empty() ? base : Absolute(request.data_folder);
    // A capture folder named in conf.ini counts from the conf.ini folder; otherwise captures go
    // under the data folder.
    paths.capture_folder = configuration.capture_folder ? From(base, *configuration.capture_folder)
                                                        : data_folder + "/captures";
  } else {
    const std::string program_folder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const orvante::settings::UserEnvironment environment{
        QFile::encodeName(QDir::homePath()).toStdString(), qgetenv("XDG_CONFIG_HOME").toStdString(),
        qgetenv("XDG_DATA_HOME").toStdString()};
    // The built-in default conf.ini text comes from the Qt resource and is handed to the startup
    // loader.
    QFile defaults(QStringLiteral(":/conf.ini.default"));
    defaults.open(QIODevice::ReadOnly);
    const QByteArray default_text = defaults.readAll();
    const orvante::settings::StartupConfiguration startup =
        orvante::settings::LoadStartupConfiguration(
            orvante::settings::FindProgramFolders(program_folder, environment), program_folder,
            std::string_view(default_text.constData(),
                             static_cast<std::size_t>(default_text.size())));
    configuration = startup.configuration;
    log.Info(startup.status);
    paths.configuration_folder = startup.configuration_folder;
    data_folder = request.data_folder.empty() ? startup.data_folder : Absolute(request.data_folder);
    // The startup loader's capture folder is used unless a data folder was given on the command
    // line and conf.ini names no capture folder; only then do captures move under that data
    // folder.
    paths.capture_folder = request.data_folder.empty() || configuration.capture_folder
                               ? startup.capture_folder
                               : data_folder + "/captures";
  }
  for (const std::string& problem : configuration.problems)
    log.Warning(problem);
  // An empty result means the folder exists. A failure is only logged, and start-up goes on to the
  // lock.
  if (const std::string made = orvante::settings::CreateFolder(data_folder); !made.empty()) {
    log.Error(made);
  }
  paths.archive = orvante::settings::ArchivePath(configuration.archive, data_folder);

  // One program per station: the lock on the data folder is taken here, before the archive,
  // capture folder and outbox are touched. Refused, the service ends; its unit restarts it
  // until the other program lets go.
  std::vector<std::string> folders{data_folder, paths.capture_folder};
  // With an archive set, its parent folder is locked as well, so another program cannot share the
  // archive through a different data folder.
  if (!paths.archive.empty()) {
    folders.push_back(std::filesystem::path(paths.archive).parent_path().string());
  }
  const std::unique_ptr<orvante::settings::StationLock> lock =
      orvante::settings::TakeStationLock(folders);
  // Exit status 1 when the lock is refused, before the archive, the captures or the outbox are
  // touched.
  if (!lock->held()) {
    log.Error("not started: " + lock->refusal());
    return 1;
  }

  const int status = RunStation(configuration, paths, log, notifier);
  log.Notice(std::string(kProgram) + " stopped");
  return status;
}
