#include "window/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QTimer>
#include <QWidget>
#include <future>
#include <string>
#include <string_view>

#include "decoding/beacon_layout.h"
#include "orvante/version.h"
#include "settings/folders.h"

namespace orvante::window {
namespace {

// Gives the application its icon once the window has been drawn the first time: reading
// the drawing loads the toolkit's icon engine, which the first sight of the window need
// not wait for.
class IconAfterFirstPaint : public QObject {
 public:
  explicit IconAfterFirstPaint(QWidget& window) : QObject(&window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg")));
        deleteLater();
      });
    }
    return false;
  }
};

// The decoder's two temperature tables cost about as much as building the window: made on a
// thread of their own meanwhile, the first beacon of a restored history finds them ready (or
// waits only for the rest). The thread is waited for at exit.
void MakeDecoderTablesMeanwhile() {
  static const std::future<void> made = std::async(std::launch::async, [] {
    decoding::beacon_layout::BoardCurve();
    decoding::beacon_layout::BatteryCurve();
  });
}

}  // namespace

std::unique_ptr<MainWindow> StartMainWindow() {
  MakeDecoderTablesMeanwhile();
  QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTE_APP_ID));

  // Portable beside a conf.ini, otherwise in the user's folders.
  const std::string program_folder =
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
  const settings::UserEnvironment environment{QFile::encodeName(QDir::homePath()).toStdString(),
                                              qgetenv("XDG_CONFIG_HOME").toStdString(),
                                              qgetenv("XDG_DATA_HOME").toStdString()};
  QFile defaults(QStringLiteral(":/conf.ini.default"));
  defaults.open(QIODevice::ReadOnly);
  const QByteArray default_text = defaults.readAll();
  const settings::StartupConfiguration startup = settings::LoadStartupConfiguration(
      settings::FindProgramFolders(program_folder, environment), program_folder,
      std::string_view(default_text.constData(), static_cast<std::size_t>(default_text.size())));
  auto window = std::make_unique<MainWindow>(startup);
  new IconAfterFirstPaint(*window);
  return window;
}

}  // namespace orvante::window
