/*
 * Builds the fixed-size Info window and draws the spacecraft picture it shows. Every widget is
 * placed by absolute geometry given in twips and converted by Twips, with no layout manager, and
 * each widget is owned by its Qt parent. SpacecraftPicture paints in colour from a seeded star
 * field and converts the result to grey, so it returns the same picture on each call.
 */
#include "window/about_window.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScreen>

namespace orvante::window {
namespace {

// 15 twips per pixel is the ratio at 96 dots per inch (1440 twips per inch).
constexpr int kTwipsPerPixel = 15;

// Integer division truncates: Twips(120, 120, 4575, 375) is the rectangle 8, 8, 305 by 25 pixels.
QRect Twips(int left, int top, int width, int height) {
  return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
          height / kTwipsPerPixel};
}

QString Text(const char* text) {
  return QString::fromLatin1(text);
}

QLabel* AddLabel(QWidget* parent, const char* name, const char* text, QRect rect) {
  auto* label = new QLabel(Text(text), parent);
  if (name != nullptr) label->setObjectName(Text(name));
  label->setGeometry(rect);
  return label;
}

// A pixel size, unlike a point size, stays fixed whatever the screen's DPI, so the text keeps its
// fit in the pixel geometry.
QFont PixelFont(const char* family, int pixels, bool bold = false) {
  QFont font(Text(family));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

constexpr const char* kDisclaimer =
    "THIS PROGRAM IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, "
    "INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR "
    "PURPOSE AND NONINFRINGEMENT. THE DECODED VALUES ARE FOR INFORMATION ONLY AND MAY BE "
    "WRONG. IN NO EVENT SHALL THE AUTHORS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY "
    "ARISING FROM THE USE OF THIS PROGRAM.";

}  // namespace

AboutWindow::AboutWindow() {
  setObjectName(Text("Info"));
  setWindowTitle(Text("Info"));
  // The window deletes itself when closed, so no pointer to it may be used afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  // CustomizeWindowHint with only the title and close hints leaves out the minimise and maximise
  // buttons. 9495 by 4845 twips is 633 by 323 pixels.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(9495 / kTwipsPerPixel, 4845 / kTwipsPerPixel);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  // Without auto-fill, the white window colour would not be painted behind the labels.
  setAutoFillBackground(true);
  setFont(PixelFont("Nimbus Sans", 11));

  AddLabel(this, "Label1", "ORVANTE-1 Telemetry Decoder", Twips(120, 120, 4575, 375))
      ->setFont(PixelFont("Nimbus Sans", 18));
  AddLabel(this, nullptr, "A ground-station decoder for the", Twips(120, 600, 3255, 255));
  AddLabel(this, nullptr, "ORVANTE-1 telemetry beacon", Twips(120, 840, 3255, 255));
  AddLabel(this, "TeamHeading", "Team:", Twips(120, 1080, 735, 255))
      ->setFont(PixelFont("Nimbus Sans", 11, true));
  // The holders named in the package's copyright file.
  AddLabel(this, "Team", "The ORVANTE-1 decoder developers", Twips(855, 1080, 2760, 255));

  auto* frame = new QFrame(this);
  frame->setObjectName(Text("Frame1"));
  frame->setGeometry(Twips(120, 1440, 3495, 615));
  frame->setFrameShape(QFrame::Box);
  AddLabel(frame, "Label2", kVersionLine, Twips(120, 240, 3135, 255))
      ->setAlignment(Qt::AlignCenter);

  AddLabel(this, nullptr, "Group:", Twips(120, 2280, 855, 255));
  AddLabel(this, nullptr, "Band:", Twips(120, 2520, 615, 255));
  const QColor link(0, 0, 255);
  // Each value sits on its heading's row and is styled like a link, blue and underlined.
  for (const auto& [text, top] :
       {std::pair{"Amateur ground stations", 2280}, std::pair{"UHF, 9k6 GMSK", 2520}}) {
    QLabel* value = AddLabel(this, nullptr, text, Twips(1080, top, 1815, 255));
    QFont underlined = value->font();
    underlined.setUnderline(true);
    value->setFont(underlined);
    QPalette blue = value->palette();
    blue.setColor(QPalette::WindowText, link);
    value->setPalette(blue);
  }

  auto* image = new QLabel(this);
  image->setObjectName(Text("Image1"));
  image->setGeometry(Twips(4920, 120, 4500, 3210));
  image->setPixmap(QPixmap::fromImage(SpacecraftPicture()));

  QLabel* disclaimer = AddLabel(this, "Label11", kDisclaimer, Twips(120, 3480, 9255, 1215));
  disclaimer->setWordWrap(true);
  disclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  disclaimer->setFont(PixelFont("Arial", 11));
  QPalette grey = disclaimer->palette();
  grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
  disclaimer->setPalette(grey);

  // screen() may be null, and then the window keeps its default position. rect() already has the
  // fixed size, so subtracting its centre centres the window on the available area.
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

QImage SpacecraftPicture() {
  QImage image(300, 214, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);

  // Dark sky with a fixed pattern of stars.
  painter.fillRect(image.rect(), QColor(12, 12, 20));
  // The fixed seed makes the generator repeat the same sequence each time. The 90 stars therefore
  // land in the same places, with greys from 90 to 249, all in the top 150 rows.
  QRandomGenerator stars(1402);
  for (int i = 0; i < 90; ++i) {
    const int grey = 90 + static_cast<int>(stars.bounded(160));
    painter.setPen(QColor(grey, grey, grey));
    painter.drawPoint(static_cast<int>(stars.bounded(300)), static_cast<int>(stars.bounded(150)));
  }

  // The Earth's limb across the lower part.
  QRadialGradient earth(QPointF(150, 620), 480);
  earth.setColorAt(0.0, QColor(150, 170, 200));
  earth.setColorAt(0.9, QColor(70, 100, 150));
  earth.setColorAt(1.0, QColor(190, 210, 240));
  painter.setPen(Qt::NoPen);
  painter.setBrush(earth);
  painter.drawEllipse(QPointF(150, 620), 480, 480);

  // Deployed solar wings either side of the body.
  painter.translate(150, 92);
  painter.rotate(-12);
  const QColor cell_dark(40, 50, 90);
  const QColor cell_edge(150, 150, 160);
  for (const int side : {-1, 1}) {
    // The left wing spans -128 to -34 and the right wing 34 to 128. The boom joins the body's edge
    // at ±22 to the wing's inner edge at ±34.
    const QRectF wing(side < 0 ? -128 : 34, -16, 94, 32);
    painter.setPen(QPen(QColor(170, 170, 170), 1.5));
    painter.drawLine(QPointF(side * 22, 0), QPointF(side < 0 ? -34 : 34, 0));
    painter.setBrush(cell_dark);
    painter.setPen(QPen(cell_edge, 1));
    painter.drawRect(wing);
    for (int column = 1; column < 6; ++column) {
      const double x = wing.left() + column * wing.width() / 6;
      painter.drawLine(QPointF(x, wing.top()), QPointF(x, wing.bottom()));
    }
    painter.drawLine(QPointF(wing.left(), 0), QPointF(wing.right(), 0));
  }

  // The cube body: front face, top face, side face.
  QPainterPath top;
  top.moveTo(-22, -22);
  top.lineTo(-10, -32);
  top.lineTo(32, -32);
  top.lineTo(22, -22);
  top.closeSubpath();
  QPainterPath side;
  side.moveTo(22, -22);
  side.lineTo(32, -32);
  side.lineTo(32, 12);
  side.lineTo(22, 22);
  side.closeSubpath();
  painter.setPen(QPen(QColor(60, 60, 60), 1));
  painter.setBrush(QColor(215, 215, 210));
  // The top and side faces go first, so the front face's outline lies over their shared edges.
  painter.drawPath(top);
  painter.setBrush(QColor(120, 120, 125));
  painter.drawPath(side);
  QLinearGradient face(-22, -22, 22, 22);
  face.setColorAt(0, QColor(200, 195, 180));
  face.setColorAt(1, QColor(150, 145, 135));
  painter.setBrush(face);
  painter.drawRect(QRectF(-22, -22, 44, 44));
  painter.setBrush(cell_dark);
  painter.drawRect(QRectF(-16, -16, 32, 20));
  painter.setBrush(QColor(90, 90, 90));
  painter.drawEllipse(QPointF(0, 13), 4, 4);

  // Whip antennas of the radio.
  painter.setPen(QPen(QColor(230, 230, 230), 1.2));
  painter.drawLine(QPointF(-22, 22), QPointF(-50, 62));
  painter.drawLine(QPointF(22, 22), QPointF(46, 66));
  painter.drawLine(QPointF(-10, -32), QPointF(-24, -74));
  painter.drawLine(QPointF(32, -32), QPointF(52, -70));
  // Painting ends before the conversion so that the image is no longer held by the painter.
  painter.end();

  return image.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace orvante::window
