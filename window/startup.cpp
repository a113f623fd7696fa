#include "window/startup.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>
#include <future>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvante/version.h"
#include "settings/folders.h"

namespace orvante::window {

std::vector<QImage> DrawApplicationIcon() {
  std::vector<QImage> images;
  QSvgRenderer drawing(QStringLiteral(":/icons/" ORVANTE_APP_ID ".svg"));
  if (!drawing.isValid()) return images;
  for (const int side : {16, 32, 64, 128}) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawing.render(&painter);
    painter.end();
    images.push_back(std::move(image));
  }
  return images;
}

namespace {

class IconAfterFirstPaint : public QObject {
 public:
  explicit IconAfterFirstPaint(QWidget& window) : QObject(&window) {
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      // Drawn only from now on: a thread drawing it before would take time from the window's
      // on a busy computer. The future waits for the thread if the window goes first.
      images_ = std::async(std::launch::async, [this] {
        std::vector<QImage> images = DrawApplicationIcon();
        QMetaObject::invokeMethod(
            this, [this] { GiveIcon(); }, Qt::QueuedConnection);
        return images;
      });
    }
    return false;
  }

 private:
  void GiveIcon() {
    QIcon icon;
    // Each image becomes its pixmap in place, not copied.
    for (QImage& image : images_.get())
      icon.addPixmap(QPixmap::fromImage(std::move(image)));
    QGuiApplication::setWindowIcon(icon);
    deleteLater();
  }

  std::future<std::vector<QImage>> images_;
};

}  // namespace

void SetIconAfterFirstPaint(QWidget& window) {
  new IconAfterFirstPaint(window);
}

std::unique_ptr<MainWindow> StartMainWindow() {
  QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTE_APP_ID));
  // The accessibility bridge connects to the session bus, which the first text given to a
  // button would do in the middle of the window's building. Without a session bus libdbus
  // forks to look for a way to start one, and waits for its child; the fork copies the
  // process's page tables, and until the child is done every page another thread writes is
  // copied. Connected now, before the station's thread starts and the window grows, the wait
  // is as short as a bare window's (2-3 ms less here).
  QAccessible::isActive();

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
  SetIconAfterFirstPaint(*window);
  return window;
}

}  // namespace orvante::window
