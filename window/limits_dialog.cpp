/*
 * Shows one field's limits as text boxes and checks what is typed by rebuilding a one-section
 * limits file and running the file's own parser on it. The constructor fills the boxes from the
 * given limits. A field shown as numbers gets no boxes for texts, so those entries of boxes_ stay
 * null. On Save, Read collects the boxes, parses them, and maps each problem's line back to its
 * box's label. Read replaces limits_ only when the parse reports no problems, and only then is the
 * dialog accepted.
 */
#include "window/limits_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "decoding/field_catalogue.h"
#include "presentation/value_texts.h"
#include "settings/limits_file.h"
#include "window/display_text.h"

namespace orvante::window {
namespace {

// Key names as the limits file spells them, and the object names of their boxes.
constexpr std::array<std::string_view, 7> kKeyNames = {
    "RED_LOW", "YELLOW_LOW", "YELLOW_HIGH", "RED_HIGH", "PERSISTENCE", "YELLOW_TEXTS", "RED_TEXTS"};
// Indexed by the Key enum, in the same order as kKeyNames.
constexpr std::array<const char*, 7> kLabels = {
    "Red low", "Yellow low", "Yellow high", "Red high", "Persistence", "Yellow texts", "Red texts"};

std::string NumberText(const std::optional<double>& value) {
  // An unset limit shows as an empty box, which the parser reads back as no limit.
  return value ? presentation::LimitNumberText(*value) : std::string();
}

std::string TextsText(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts)
    joined.append(joined.empty() ? "" : "|").append(text);
  return joined;
}

}  // namespace

LimitsDialog::LimitsDialog(decoding::FieldIndex field, const presentation::FieldLimits& limits,
                           QWidget* parent)
    : QDialog(parent), field_(field), limits_(limits), problem_(new QLabel(this)) {
  setObjectName(QStringLiteral("LimitsDialog"));
  const std::string_view unit = decoding::UnitLabel(field);
  setWindowTitle(QStringLiteral("Limits of ") + Latin1(decoding::FieldCaption(field)));
  auto* form = new QFormLayout;
  const bool texts = presentation::ShowsText(field);
  // Indexed by Key; the persistence value is always shown as a number, even when it is zero.
  const std::array<std::string, kKeys> shown = {
      NumberText(limits.red_low),         NumberText(limits.yellow_low),
      NumberText(limits.yellow_high),     NumberText(limits.red_high),
      std::to_string(limits.persistence), TextsText(limits.yellow_texts),
      TextsText(limits.red_texts)};
  for (std::size_t k = 0; k < kKeys; ++k) {
    // A field shown as text is judged by its texts; its number keys stay for its values.
    const bool text_key = k == YellowTexts || k == RedTexts;
    if (text_key && !texts) continue;
    auto* box = new QLineEdit(Latin1(shown[k]), this);
    box->setObjectName(Latin1(kKeyNames[k]));
    QString label = QString::fromLatin1(kLabels[k]);
    // Only the four thresholds carry the unit, since k < Persistence covers them alone.
    if (k < Persistence && !unit.empty()) label += QStringLiteral(" (") + Latin1(unit) + u')';
    if (text_key) box->setPlaceholderText(QStringLiteral("texts separated by |"));
    form->addRow(label, box);
    // boxes_ is indexed by key, not by row, so Read can tell the skipped keys apart by their null
    // entries.
    boxes_[k] = box;
  }
  problem_->setObjectName(QStringLiteral("LimitsProblem"));
  problem_->setWordWrap(true);
  problem_->setStyleSheet(QStringLiteral("color: #b00000"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
  save_ = buttons->button(QDialogButtonBox::Save);
  save_->setObjectName(QStringLiteral("LimitsSave"));
  // When Read fails, the dialog stays open and shows the reasons in problem_.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Read()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  QString about = Latin1(decoding::FieldCaption(field));
  if (!unit.empty()) about += QStringLiteral(" in ") + Latin1(unit);
  about +=
      QStringLiteral(": empty boxes set no limit; a value that reaches a limit is in its range.");
  auto* caption = new QLabel(about, this);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
}

QString LimitsDialog::problem() const {
  return problem_->text();
}

bool LimitsDialog::Read() {
  // The boxes as a section of the file, one key a line (line 2 is the first key).
  std::string text = "[";
  // The section header names the field by number, so the parser files the keys under that field.
  text.append(std::to_string(field_)).append("]\r\n");
  std::array<std::size_t, kKeys + 2> key_of_line{};
  std::size_t line = 1;
  for (std::size_t k = 0; k < kKeys; ++k) {
    if (boxes_[k] == nullptr) continue;
    const QString typed = boxes_[k]->text().trimmed();
    text.append(kKeyNames[k]).append("=").append(typed.toLatin1().toStdString()).append("\r\n");
    key_of_line[++line] = k;
  }
  const settings::LimitsFileContent content = settings::ParseLimitsFile(text);
  QString problems;
  for (const settings::LimitsProblem& problem : content.problems) {
    if (!problems.isEmpty()) problems += u'\n';
    const auto at = static_cast<std::size_t>(problem.line);
    // A problem on a line that holds no key, such as the header, is shown without a label.
    problems += at < key_of_line.size() && at >= 2
                    ? QString::fromLatin1(kLabels[key_of_line[at]]) + QStringLiteral(": ") +
                          Latin1(problem.reason)
                    : Latin1(problem.reason);
  }
  problem_->setText(problems);
  if (!problems.isEmpty()) return false;
  // The parser returns limits for every field, and only this field's slot is taken.
  limits_ = content.limits[static_cast<std::size_t>(field_)];
  return true;
}

}  // namespace orvante::window
