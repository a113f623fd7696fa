// The page in a real browser: headless Chromium, driven over the WebDriver protocol of
// chromedriver, loads the page of a station fed by orvante-sim and shows its live frames.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>

#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "web/qt/tests/test_station.h"

namespace orvante::web {
namespace {

using test_support::SimProcess;
using test_support::TempFolder;
using test_support::WaitUntil;

quint16 FreePort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  return server.serverPort();
}

// chromedriver as a child process, and the one browser session it runs.
class Browser {
 public:
  Browser() {
    port_ = FreePort();
    driver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver_.setStandardOutputFile(QProcess::nullDevice());
    driver_.start(QStringLiteral("chromedriver"), {QStringLiteral("--port=%1").arg(port_)});
    ready_ = driver_.waitForStarted(10000) &&
             WaitUntil(
                 [&] {
                   return Call("GET", "/status").toObject().value(QStringLiteral("ready")).toBool();
                 },
                 20000);
  }
  ~Browser() {
    if (!session_.empty()) Call("DELETE", "/session/" + session_);
    driver_.terminate();
    if (!driver_.waitForFinished(5000)) driver_.kill();
  }

  bool Open() {
    if (!ready_) return false;
    const QJsonArray args{QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--disable-dev-shm-usage"),
                          QStringLiteral("--window-size=1100,900")};
    const QJsonObject options{{QStringLiteral("binary"), QStringLiteral("/usr/bin/chromium")},
                              {QStringLiteral("args"), args}};
    const QJsonObject always{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                             {QStringLiteral("goog:chromeOptions"), options}};
    const QJsonObject body{
        {QStringLiteral("capabilities"), QJsonObject{{QStringLiteral("alwaysMatch"), always}}}};
    session_ = Call("POST", "/session", body)
                   .toObject()
                   .value(QStringLiteral("sessionId"))
                   .toString()
                   .toStdString();
    return !session_.empty();
  }

  void Go(const std::string& url) {
    Call("POST", "/session/" + session_ + "/url",
         QJsonObject{{QStringLiteral("url"), QString::fromStdString(url)}});
  }

  QJsonValue Run(const QString& script) {
    return Call(
        "POST", "/session/" + session_ + "/execute/sync",
        QJsonObject{{QStringLiteral("script"), script}, {QStringLiteral("args"), QJsonArray()}});
  }

  QByteArray Screenshot() {
    return QByteArray::fromBase64(
        Call("GET", "/session/" + session_ + "/screenshot").toString().toLatin1());
  }

 private:
  // One WebDriver command; gives its "value".
  QJsonValue Call(const char* method, const std::string& path, const QJsonObject& body = {}) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_) + QString::fromStdString(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = network_.sendCustomRequest(request, method, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonValue value =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("value"));
    reply->deleteLater();
    return value;
  }

  QProcess driver_;
  quint16 port_ = 0;
  bool ready_ = false;
  QNetworkAccessManager network_;
  std::string session_;
};

TEST(WebBrowserTest, ThePageShowsALiveFrameInItsValueTable) {
  TempFolder dir;
  TestStation station(dir.path().string());
  ASSERT_NE(station.port, 0);
  Browser browser;
  ASSERT_TRUE(browser.Open()) << "chromedriver and chromium (Debian) are needed";
  browser.Go(station.Url());
  ASSERT_TRUE(WaitUntil(
      [&] {
        return browser.Run(QStringLiteral("return document.getElementById('live').textContent"))
                   .toString() == QStringLiteral("live");
      },
      20000));
  // The style and the script the page holds are both allowed to run: the script made the
  // stream live, and the style gives the page its background.
  EXPECT_EQ(browser.Run(QStringLiteral("return getComputedStyle(document.body).backgroundColor"))
                .toString()
                .toStdString(),
            "rgb(244, 245, 247)");
  // No frame yet: the table is empty until the live stream brings one.
  EXPECT_EQ(browser.Run(QStringLiteral("return document.querySelectorAll('#values .text').length"))
                .toInt(),
            0);

  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("5"), QStringLiteral("--seed"),
                  QStringLiteral("3")});
  station.Connect(sim.port());
  ASSERT_TRUE(WaitUntil([&] { return station.station.history().Count() >= 3; }, 20000));
  const QString shown = QStringLiteral(
      "return document.getElementById('rx-time').textContent + '|' +"
      " document.querySelectorAll('#values .text').length");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const QStringList parts = browser.Run(shown).toString().split(QLatin1Char('|'));
        return parts.size() == 2 && parts[0].size() == 23 && parts[1] == QStringLiteral("137");
      },
      20000))
      << browser.Run(shown).toString().toStdString();

  // The table shows a record the station holds, with the grid's number texts.
  const QString rx =
      browser.Run(QStringLiteral("return document.getElementById('rx-time').textContent"))
          .toString();
  // Frames close together may share a millisecond: the page shows one of those records.
  std::vector<std::string> held;
  for (int i = 1; i <= station.station.history().Count(); ++i) {
    const decoding::TelemetryRecord& record = station.station.history().RecordAt(i);
    if (QString::fromStdString(record.RxTimestamp) == rx)
      held.push_back(presentation::ValueText(0, record.Values[0]));
  }
  ASSERT_FALSE(held.empty()) << rx.toStdString();
  const std::string first =
      browser
          .Run(QStringLiteral("return document.querySelectorAll('#values .text')[0].textContent"))
          .toString()
          .toStdString();
  EXPECT_NE(std::find(held.begin(), held.end(), first), held.end()) << first;
  // The station report arrived with the connection and its frames.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return browser
                   .Run(QStringLiteral("return document.querySelector('#servers tbody "
                                       "td:nth-child(2)').textContent"))
                   .toString() == QStringLiteral("connected");
      },
      5000));

  // Let the plot read its series, then keep the picture.
  WaitUntil([] { return false; }, 3000);
  const QByteArray png = browser.Screenshot();
  EXPECT_TRUE(png.startsWith("\x89PNG"));
  const QString path = qEnvironmentVariable("ORVANTE_WEB_SHOT",
                                            QDir::currentPath() + QStringLiteral("/web_page.png"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(png);
}

}  // namespace
}  // namespace orvante::web
