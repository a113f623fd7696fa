/*
 * Builds the modal range dialog that opens part of the archive or picks a range to fetch. It has
 * two UTC date-time edits, preset buttons for the last hour, day and week, a frame count and the
 * Load button. Every change to either edit recounts through the counter, and the count decides
 * whether Load is enabled. Without a counter the count is hidden and Load stays enabled. Bound
 * turns each edit's text into an archive bound.
 */
#include "window/archive_dialog.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "decoding/frame_history.h"

namespace orvante::window {
namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kWeek = 7 * kDay;

// A date-time typed whole over the selected text (Ctrl+A, a double click) is taken section
// by section from the year on. The edit moves to the next section by itself once one is
// complete, so the typed separators are passed over; left to the edit, the first keys
// would spread over every section and each separator would skip one.
class WholeTextTyping : public QObject {
 public:
  // The filter is a child of the edit, so it is deleted with it.
  explicit WholeTextTyping(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {
    edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Leaving the edit ends whole-text typing, so the next visit starts afresh.
    if (event->type() == QEvent::FocusOut) typing_whole_ = false;
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    const QLineEdit* line = edit_->findChild<QLineEdit*>();
    if (line == nullptr || text.size() != 1) {
      typing_whole_ = false;
      return false;
    }
    const QChar typed = text.front();
    if (typed.isDigit()) {
      // Only a digit typed over a selection of the whole text starts the mode. The year section is
      // selected first, so that digit goes into the year. The key itself still reaches the edit.
      if (line->hasSelectedText() && line->selectedText().size() == line->text().size()) {
        typing_whole_ = true;
        edit_->setSelectedSection(QDateTimeEdit::YearSection);
      }
      return false;
    }
    // While the mode lasts, separators are swallowed. Any other non-digit, or a key that gives
    // more or less than one character, ends the mode, but digits never do.
    if (typing_whole_ && (typed == u'-' || typed == u' ' || typed == u':')) return true;
    typing_whole_ = false;
    return false;
  }

 private:
  QDateTimeEdit* edit_;
  bool typing_whole_ = false;
};

QDateTimeEdit* TimeEdit(const char* name, QWidget* parent) {
  auto* edit = new QDateTimeEdit(parent);
  new WholeTextTyping(edit);
  edit->setObjectName(QLatin1String(name));
  // The edit works in UTC with the same pattern that Bound formats, so the shown text and the
  // bound agree to the second.
  edit->setTimeSpec(Qt::UTC);
  edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return edit;
}

std::string Bound(const QDateTimeEdit* edit) {
  const QString text = edit->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  // A text that ParseTimeBound rejects gives an empty bound.
  return archive::ParseTimeBound(text.toLatin1().toStdString()).value_or(std::string());
}

}  // namespace

ArchiveDialog::ArchiveDialog(station::ArchiveRangeDialog::Counter count, const QDateTime& now_utc,
                             QWidget* parent)
    : QDialog(parent),
      counter_(std::move(count)),
      now_(now_utc.toUTC()),
      from_(TimeEdit("ArchiveFrom", this)),
      to_(TimeEdit("ArchiveTo", this)),
      count_(new QLabel(this)),
      load_(nullptr) {
  setObjectName(QStringLiteral("ArchiveDialog"));
  setWindowTitle(QStringLiteral("Open Archive"));
  count_->setObjectName(QStringLiteral("ArchiveCount"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("From (UTC):"), from_);
  form->addRow(QStringLiteral("To (UTC):"), to_);

  auto* presets = new QHBoxLayout;
  const struct {
    const char* name;
    const char* text;
    qint64 seconds;
  } kPresets[] = {{"ArchiveLastHour", "Last hour", kHour},
                  {"ArchiveLastDay", "Last day", kDay},
                  {"ArchiveLastWeek", "Last week", kWeek}};
  for (const auto& preset : kPresets) {
    auto* button = new QPushButton(QLatin1String(preset.text), this);
    button->setObjectName(QLatin1String(preset.name));
    // A preset is not auto-default, so focusing it does not make it the button that Enter presses.
    button->setAutoDefault(false);
    const qint64 seconds = preset.seconds;
    connect(button, &QPushButton::clicked, this, [this, seconds] { SetLast(seconds); });
    presets->addWidget(button);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  load_ = buttons->button(QDialogButtonBox::Ok);
  load_->setText(QStringLiteral("Load"));
  load_->setObjectName(QStringLiteral("ArchiveLoad"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(presets);
  layout->addWidget(count_);
  layout->addWidget(buttons);

  // load_ is set by now, which Count needs. The edits are connected only after the first range is
  // set.
  SetLast(kDay);
  connect(from_, &QDateTimeEdit::dateTimeChanged, this, &ArchiveDialog::Count);
  connect(to_, &QDateTimeEdit::dateTimeChanged, this, &ArchiveDialog::Count);
}

archive::TimeRange ArchiveDialog::Range() const {
  return {Bound(from_), Bound(to_)};
}

void ArchiveDialog::SetLast(qint64 seconds) {
  // "to" is excluded: the end of now's second keeps the frames of this second in.
  const QDateTime end = QDateTime::fromSecsSinceEpoch(now_.toSecsSinceEpoch() + 1, Qt::UTC);
  {
    // Both edits change with their signals blocked, so Count runs once, below, on the finished
    // range rather than on a half-changed one.
    const QSignalBlocker from_blocker(from_);
    const QSignalBlocker to_blocker(to_);
    from_->setDateTime(end.addSecs(-seconds));
    to_->setDateTime(end);
  }
  Count();
}

void ArchiveDialog::Count() {
  if (!counter_) {
    // The range of a fetch: the database is asked, not the archive.
    count_->hide();
    load_->setEnabled(true);
    return;
  }
  // The counter is asked for the frames in the current range, and the text also takes the
  // history's capacity. Load is enabled only when the range holds frames.
  const std::int64_t frames = counter_(Range());
  count_->setText(QString::fromLatin1(
      station::ArchiveCountText(frames, decoding::FrameHistory::HistoryCapacity).c_str()));
  load_->setEnabled(frames > 0);
}

std::optional<archive::TimeRange> QtArchiveRangeDialog::ChooseRange(const Counter& count) {
  ArchiveDialog dialog(count, QDateTime::currentDateTimeUtc(), parent_);
  // Without a counter, the same dialog becomes the fetch dialog through its title and button text.
  if (!count) {
    dialog.setWindowTitle(QStringLiteral("Fetch from SatNOGS DB"));
    dialog.load()->setText(QStringLiteral("Fetch"));
  }
  // Cancel, or closing the dialog, gives no range.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Range();
}

}  // namespace orvante::window
