/*
 * Builds the plot window around one presentation::PlotSession: a side panel of searchable fields,
 * a tree of graphs and traces, a range toolbar and the PlotView. Adding a field goes through the
 * session itself. Removing a trace or switching its style edits a copy of the set and builds a
 * fresh session from it. Read takes what the session still misses. Without an archive it comes at
 * once from the history; with one, it comes on PlotArchiveReader's thread, and a ticket counter,
 * mirrored in an atomic the reading thread also sees, lets only the newest answer be applied.
 * While following live, incoming frames extend the samples and a one-second timer moves the right
 * edge.
 */
#include "window/plot_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "archive/plot_reader.h"
#include "decoding/beacon_decoder.h"
#include "decoding/field_catalogue.h"
#include "export/plot_set_file.h"
#include "presentation/browser.h"
#include "presentation/plot_axes.h"
#include "window/display_text.h"
#include "window/plot_reading.h"

namespace orvante::window {
namespace {

using presentation::PlotSeries;
using presentation::PlotSet;
using presentation::PlotTrace;
using presentation::RangePreset;
using presentation::TimeSpan;

// Both ends of the span that takes in the whole history when it is scanned for the Everything
// preset.
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// No graphs, over the last day: what the first opening shows.
PlotSet FirstSet() {
  PlotSet set;
  set.name = "Plot";
  return set;
}

// 19 characters are the yyyy-MM-dd HH:mm:ss form that the from and to lines show as their
// placeholder.
QString StampOf(double seconds) {
  // The kept stamp without its milliseconds: what the from/to lines show and take.
  return Latin1(presentation::StampText(seconds)).left(19);
}

// Pads short input to the full 19-character form: a 10-character date gets midnight, and a
// 16-character time gets :00 seconds. Anything else reaches StampSeconds as typed, and OnTypedSpan
// refuses its empty answer.
std::optional<double> TypedSeconds(const QString& text) {
  QString stamp = text.trimmed();
  if (stamp.size() == 10) stamp += QStringLiteral(" 00:00:00");
  if (stamp.size() == 16) stamp += QStringLiteral(":00");
  return presentation::StampSeconds(stamp.toLatin1().toStdString());
}

}  // namespace

// BuildControls needs view_ for the splitter. OpenSet needs the tree, combo box and check box that
// BuildControls makes, hence this order; the last set is taken back only after the controls exist.
PlotWindow::PlotWindow(PlotSource source, std::string data_folder, QWidget* parent)
    : QMainWindow(parent),
      source_(std::move(source)),
      data_folder_(std::move(data_folder)),
      session_(FirstSet()),
      latest_(std::make_shared<std::atomic<std::uint64_t>>(0)),
      latest_count_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  setObjectName(QStringLiteral("PlotWindow"));
  setWindowTitle(QStringLiteral("Plots"));
  resize(1100, 720);
  // Without an archive path, reader_ stays null, and samples and the Everything extent come from
  // the history on this thread.
  if (!source_.archive_path.empty()) reader_ = new PlotArchiveReader(source_.archive_path, this);
  view_ = new presentation::PlotView(session_, this);
  view_->setObjectName(QStringLiteral("PlotView"));
  BuildControls();
  BuildMenus();
  // After a zoom or pan, the preset box keeps the chosen preset only while the visible span still
  // equals the chosen one; otherwise it shows its last entry, Typed range.
  connect(view_, &presentation::PlotView::SpanChanged, this, [this] {
    follow_->setChecked(session_.following());
    presets_->setCurrentIndex(session_.visible() == session_.chosen() ? chosen_preset_index_
                                                                      : presets_->count() - 1);
    UpdateRangeLine();
    Read();
    CountSkipped();
  });
  connect(view_, &presentation::PlotView::SampleClicked, this, &PlotWindow::ShowReception);
  // Following live, the right edge moves on with the clock also while no frame comes.
  follow_timer_.setInterval(1000);
  // A tick that arrives when the session no longer follows does nothing.
  connect(&follow_timer_, &QTimer::timeout, this, [this] {
    if (!session_.following()) return;
    session_.Follow(true, NowSeconds());
    Redraw();
  });

  std::string error;
  std::optional<PlotSet> last;
  // Only an existing file is loaded, so a first opening with no last set raises no problem. A
  // failed load still opens FirstSet, and its reason is kept for the status line.
  if (QFile::exists(QFile::decodeName(LastSetPath().c_str())))
    last = exports::LoadPlotSet(LastSetPath(), error);
  if (!error.empty()) problem_ = ReadableText(error);
  OpenSet(last.value_or(FirstSet()));
}

// Deleted here rather than by QObject's child cleanup, which runs only after session_ and the
// other members are gone; the reader's destructor waits for its running job.
PlotWindow::~PlotWindow() {
  // The read under way ends before the session it reads for goes.
  delete reader_;
}

// Truncated to whole milliseconds before the division: 1234567 ms gives 1234.567 seconds.
double PlotWindow::NowSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) /
         1000;
}

void PlotWindow::BuildControls() {
  auto* side = new QWidget;
  auto* side_layout = new QVBoxLayout(side);
  side_layout->setContentsMargins(4, 4, 4, 4);
  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("FieldSearch"));
  search_->setPlaceholderText(QStringLiteral("Search fields"));
  search_->setClearButtonEnabled(true);
  fields_ = new QListWidget;
  fields_->setObjectName(QStringLiteral("FieldList"));
  // One item per field index from 0 to FieldCount - 1; the index is kept in Qt::UserRole, which
  // activation and the add buttons read back.
  for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
    auto* item = new QListWidgetItem(Latin1(presentation::ChartTitle(field)), fields_);
    item->setData(Qt::UserRole, field);
  }
  // Hides each item whose title lacks the trimmed text, ignoring case; empty text hides none.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    for (int row = 0; row < fields_->count(); ++row) {
      QListWidgetItem* item = fields_->item(row);
      item->setHidden(!item->text().contains(text.trimmed(), Qt::CaseInsensitive));
    }
  });
  // A hidden current item counts as no choice, so the buttons cannot add a field that the search
  // has filtered out.
  const auto chosen_field = [this]() -> std::optional<decoding::FieldIndex> {
    const QListWidgetItem* item = fields_->currentItem();
    if (item == nullptr || item->isHidden()) return std::nullopt;
    return item->data(Qt::UserRole).toInt();
  };
  connect(fields_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { AddField(item->data(Qt::UserRole).toInt()); });
  auto* add = new QPushButton(QStringLiteral("&Add to graph"));
  auto* add_graph = new QPushButton(QStringLiteral("Add as &new graph"));
  connect(add, &QPushButton::clicked, this, [this, chosen_field] {
    if (const auto field = chosen_field()) AddField(*field);
  });
  connect(add_graph, &QPushButton::clicked, this, [this, chosen_field] {
    if (const auto field = chosen_field()) AddFieldAsGraph(*field);
  });
  auto* add_row = new QHBoxLayout;
  add_row->addWidget(add);
  add_row->addWidget(add_graph);

  graphs_ = new QTreeWidget;
  graphs_->setObjectName(QStringLiteral("GraphList"));
  graphs_->setHeaderLabels({QStringLiteral("Graphs and traces"), QStringLiteral("Drawn as")});
  graphs_->header()->setStretchLastSection(false);
  graphs_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  auto* remove = new QPushButton(QStringLiteral("&Remove"));
  auto* style = new QPushButton(QStringLiteral("Lines / &points"));
  auto* axes = new QPushButton(QStringLiteral("&Y axes..."));
  axes->setToolTip(QStringLiteral("Fix the value axes of the chosen graph, or let them scale"));
  connect(remove, &QPushButton::clicked, this, &PlotWindow::RemoveChosenTrace);
  connect(style, &QPushButton::clicked, this, &PlotWindow::ToggleChosenStyle);
  connect(axes, &QPushButton::clicked, this, &PlotWindow::FixChosenAxes);
  auto* trace_row = new QHBoxLayout;
  trace_row->addWidget(remove);
  trace_row->addWidget(style);
  trace_row->addWidget(axes);

  side_layout->addWidget(search_);
  side_layout->addWidget(fields_, 3);
  side_layout->addLayout(add_row);
  side_layout->addWidget(graphs_, 2);
  side_layout->addLayout(trace_row);

  auto* splitter = new QSplitter;
  splitter->addWidget(side);
  splitter->addWidget(view_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({280, 820});
  setCentralWidget(splitter);

  auto* range = addToolBar(QStringLiteral("Range"));
  range->setObjectName(QStringLiteral("RangeBar"));
  range->setMovable(false);
  presets_ = new QComboBox;
  presets_->setObjectName(QStringLiteral("RangePreset"));
  // Each preset's enum value is its item data; the closing Typed range entry carries -1, which
  // OnPresetChosen reads as no preset.
  for (const RangePreset preset : presentation::kRangePresets)
    presets_->addItem(Latin1(presentation::RangePresetText(preset)), static_cast<int>(preset));
  presets_->addItem(QStringLiteral("Typed range"), -1);
  // activated fires only on a user's choice, so ChoosePreset's own setCurrentIndex does not call
  // back here.
  connect(presets_, &QComboBox::activated, this, &PlotWindow::OnPresetChosen);
  from_ = new QLineEdit;
  from_->setObjectName(QStringLiteral("RangeFrom"));
  to_ = new QLineEdit;
  to_->setObjectName(QStringLiteral("RangeTo"));
  for (QLineEdit* line : {from_, to_}) {
    line->setPlaceholderText(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    line->setMaximumWidth(170);
    // Enter in either line applies both lines.
    connect(line, &QLineEdit::returnPressed, this, &PlotWindow::OnTypedSpan);
  }
  auto* show = new QPushButton(QStringLiteral("Show"));
  connect(show, &QPushButton::clicked, this, &PlotWindow::OnTypedSpan);
  follow_ = new QCheckBox(QStringLiteral("Follow &live"));
  follow_->setObjectName(QStringLiteral("FollowLive"));
  // clicked, unlike toggled, is not sent by setChecked, so code that sets the box does not
  // re-enter SetFollowing.
  connect(follow_, &QCheckBox::clicked, this, &PlotWindow::SetFollowing);
  range->addWidget(new QLabel(QStringLiteral(" Range ")));
  range->addWidget(presets_);
  range->addWidget(new QLabel(QStringLiteral("  From (UTC) ")));
  range->addWidget(from_);
  range->addWidget(new QLabel(QStringLiteral(" to ")));
  range->addWidget(to_);
  range->addWidget(show);
  range->addSeparator();
  range->addWidget(follow_);

  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("PlotStatus"));
  statusBar()->addWidget(status_, 1);
}

// With no current item the last graph is meant. With no graphs at all the result is 0, which
// equals the graph count, a value FixChosenAxes checks for. A trace row stands for its parent
// graph.
std::size_t PlotWindow::ChosenGraph() const {
  const std::size_t graphs = session_.set().graphs.size();
  QTreeWidgetItem* item = graphs_->currentItem();
  if (item == nullptr) return graphs == 0 ? 0 : graphs - 1;
  if (item->parent() != nullptr) item = item->parent();
  return static_cast<std::size_t>(graphs_->indexOfTopLevelItem(item));
}

// Tries the chosen graph first, then a new graph appended at index size(). Only when the session
// refuses both does the status line say so, and nothing is redrawn.
void PlotWindow::AddField(decoding::FieldIndex field) {
  const std::size_t graph = ChosenGraph();
  if (!session_.AddTrace(graph, {field, PlotTrace::Style::Lines}) &&
      !session_.AddTrace(session_.set().graphs.size(), {field, PlotTrace::Style::Lines})) {
    SetStatus(QStringLiteral("No room for ") + Latin1(presentation::ChartTitle(field)));
    return;
  }
  AfterSetChanged();
}

void PlotWindow::AddFieldAsGraph(decoding::FieldIndex field) {
  if (!session_.AddTrace(session_.set().graphs.size(), {field, PlotTrace::Style::Lines})) {
    SetStatus(QStringLiteral("No room for another graph"));
    return;
  }
  AfterSetChanged();
}

void PlotWindow::RemoveChosenTrace() {
  QTreeWidgetItem* item = graphs_->currentItem();
  if (item == nullptr) return;
  // Edits a copy of the set; Reshape then builds the new session from it while keeping the range
  // and live follow.
  PlotSet set = session_.set();
  if (item->parent() == nullptr) {
    set.graphs.erase(set.graphs.begin() + graphs_->indexOfTopLevelItem(item));
  } else {
    const int graph = graphs_->indexOfTopLevelItem(item->parent());
    auto& traces = set.graphs[static_cast<std::size_t>(graph)].traces;
    traces.erase(traces.begin() + item->parent()->indexOfChild(item));
    // Removing a graph's last trace removes the graph as well.
    if (traces.empty()) set.graphs.erase(set.graphs.begin() + graph);
  }
  Reshape(set);
}

void PlotWindow::ToggleChosenStyle() {
  QTreeWidgetItem* item = graphs_->currentItem();
  // Only a trace row toggles; a graph row, or no choice, does nothing.
  if (item == nullptr || item->parent() == nullptr) return;
  PlotSet set = session_.set();
  const auto graph = static_cast<std::size_t>(graphs_->indexOfTopLevelItem(item->parent()));
  const auto trace = static_cast<std::size_t>(item->parent()->indexOfChild(item));
  PlotTrace& shown = set.graphs[graph].traces[trace];
  shown.style =
      shown.style == PlotTrace::Style::Lines ? PlotTrace::Style::Points : PlotTrace::Style::Lines;
  Reshape(set);
}

void PlotWindow::FixChosenAxes() {
  const std::size_t graph = ChosenGraph();
  if (graph >= session_.set().graphs.size()) return;
  // Asks for the left axis, then the right, each dialog prefilled with the axis's current range to
  // six significant digits. Cancelling either dialog ends the method at once.
  for (const auto axis : {presentation::PlotAxis::Left, presentation::PlotAxis::Right}) {
    const presentation::ValueRange now = session_.Axis(graph, axis);
    bool ok = false;
    const QString text = QInputDialog::getText(
        this, QStringLiteral("Y axes"),
        (axis == presentation::PlotAxis::Left ? QStringLiteral("Left") : QStringLiteral("Right")) +
            QStringLiteral(" axis of graph %1: lowest and highest value, or empty to scale to "
                           "the data")
                .arg(graph + 1),
        QLineEdit::Normal, QStringLiteral("%1 %2").arg(now.low, 0, 'g', 6).arg(now.high, 0, 'g', 6),
        &ok);
    if (!ok) return;
    // Exactly two numbers, the first below the second, fix the axis: "0 100" gives 0 to 100.
    // Anything else, such as "100 0", a single number or empty text, lets the axis scale to the
    // data.
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool low_ok = false, high_ok = false;
    const double low = parts.size() == 2 ? parts[0].toDouble(&low_ok) : 0;
    const double high = parts.size() == 2 ? parts[1].toDouble(&high_ok) : 0;
    if (low_ok && high_ok && low < high) {
      session_.FixAxis(graph, axis, presentation::ValueRange{low, high});
    } else {
      session_.FixAxis(graph, axis, std::nullopt);
    }
  }
  Redraw();
}

void PlotWindow::OpenSet(const PlotSet& set) {
  // A new session: answers to the old one's requests are not drawn.
  latest_->store(++tickets_);
  reading_ = false;
  session_ = presentation::PlotSession(set);
  // The check box and timer are reset before ChoosePreset applies the set's own range, which draws
  // and reads.
  follow_->setChecked(false);
  follow_timer_.stop();
  FillGraphList();
  ChoosePreset(set.range);
}

void PlotWindow::Reshape(const PlotSet& set) {
  // The chosen span, visible span and follow state are read before the session is replaced, then
  // laid onto the new one; following resumes at the current clock.
  const TimeSpan chosen = session_.chosen();
  const TimeSpan visible = session_.visible();
  const bool following = session_.following();
  latest_->store(++tickets_);
  reading_ = false;
  session_ = presentation::PlotSession(set);
  session_.ChooseSpan(chosen);
  session_.Show(visible);
  if (following) session_.Follow(true, NowSeconds());
  AfterSetChanged();
}

void PlotWindow::AfterSetChanged() {
  FillGraphList();
  Redraw();
  Read();
}

void PlotWindow::FillGraphList() {
  // Rebuilt from scratch each time. A trace row shows its title, with "(right)" when TraceAxes
  // puts it on the right axis, and its style.
  graphs_->clear();
  const PlotSet& set = session_.set();
  for (std::size_t graph = 0; graph < set.graphs.size(); ++graph) {
    auto* top = new QTreeWidgetItem(graphs_, {QStringLiteral("Graph %1").arg(graph + 1)});
    const std::vector<presentation::PlotAxis> axes = presentation::TraceAxes(set.graphs[graph]);
    for (std::size_t trace = 0; trace < set.graphs[graph].traces.size(); ++trace) {
      const PlotTrace& shown = set.graphs[graph].traces[trace];
      new QTreeWidgetItem(
          top, {Latin1(presentation::ChartTitle(shown.field)) +
                    (axes[trace] == presentation::PlotAxis::Right ? QStringLiteral("  (right)")
                                                                  : QString()),
                shown.style == PlotTrace::Style::Lines ? QStringLiteral("lines")
                                                       : QStringLiteral("points")});
    }
    top->setExpanded(true);
  }
  // The last graph becomes current, so the next Add to graph goes to it.
  if (!set.graphs.empty())
    graphs_->setCurrentItem(graphs_->topLevelItem(graphs_->topLevelItemCount() - 1));
}

void PlotWindow::OnPresetChosen(int index) {
  const int preset = presets_->itemData(index).toInt();
  // Typed range changes nothing by itself; focus moves to the from line so that a span can be
  // typed.
  if (preset < 0) {
    from_->setFocus();
    return;
  }
  ChoosePreset(static_cast<RangePreset>(preset));
}

void PlotWindow::ChoosePreset(RangePreset preset) {
  for (int k = 0; k < presets_->count(); ++k) {
    if (presets_->itemData(k).toInt() == static_cast<int>(preset)) presets_->setCurrentIndex(k);
  }
  // Remembered so that the SpanChanged handler can show this entry again while the view stays on
  // the chosen span.
  chosen_preset_index_ = presets_->currentIndex();
  // The follow state is taken before the session's ChoosePreset and re-applied afterwards with the
  // current clock.
  const bool following = session_.following();
  const auto choose = [this, preset, following](const std::optional<TimeSpan>& kept) {
    session_.ChoosePreset(preset, NowSeconds(), kept);
    follow_loaded_ = false;
    if (following) session_.Follow(true, NowSeconds());
    Redraw();
    UpdateRangeLine();
    Read();
    CountSkipped();
  };
  // Only Everything needs the data's extent; every other preset is chosen at once without one.
  if (preset != RangePreset::Everything) return choose(std::nullopt);
  if (reader_ == nullptr) {
    // No fields and an endless span, so only the reception times come back; the first and last of
    // them bound Everything, and an empty history gives no extent.
    const PlotSeries all =
        presentation::SeriesOfHistory(*source_.history, {}, {-kInfinite, kInfinite});
    if (all.times.empty()) return choose(std::nullopt);
    return choose(TimeSpan{all.times.front(), all.times.back()});
  }
  // The archive's first and last reception, asked on the reading thread.
  const std::uint64_t ticket = tickets_;
  reader_->Run(
      [this, ticket, choose](archive::Archive& archive) -> std::function<void()> {
        const std::optional<TimeSpan> kept = archive::DecodableSpan(archive);
        return [this, ticket, choose, kept] {
          if (ticket == tickets_) choose(kept);
        };
      },
      [this](const std::string& reason) { SetStatus(ReadableText(reason)); });
}

// A span chosen by hand ends following and makes Typed range the remembered entry.
void PlotWindow::ChooseSpan(const TimeSpan& span) {
  session_.ChooseSpan(span);
  follow_->setChecked(false);
  follow_timer_.stop();
  presets_->setCurrentIndex(presets_->count() - 1);
  chosen_preset_index_ = presets_->currentIndex();
  Redraw();
  UpdateRangeLine();
  Read();
  CountSkipped();
}

void PlotWindow::OnTypedSpan() {
  const std::optional<double> from = TypedSeconds(from_->text());
  const std::optional<double> to = TypedSeconds(to_->text());
  // Both times must be readable and to must lie after from; equal times are refused too.
  if (!from || !to || *to <= *from) {
    SetStatus(QStringLiteral("From and to: UTC times as yyyy-MM-dd HH:mm:ss, from before to"));
    return;
  }
  ChooseSpan({*from, *to});
}

void PlotWindow::SetFollowing(bool on) {
  // Cleared so that Read loads the followed span once from the source before live frames extend
  // it.
  follow_loaded_ = false;
  follow_->setChecked(on);
  session_.Follow(on, NowSeconds());
  if (on) {
    follow_timer_.start();
  } else {
    follow_timer_.stop();
  }
  Redraw();
  UpdateRangeLine();
  Read();
  CountSkipped();
}

void PlotWindow::UpdateRangeLine() {
  from_->setText(StampOf(session_.visible().from));
  to_->setText(StampOf(session_.visible().to));
}

bool PlotWindow::FollowHasItsSamples() const {
  // True only while following, after a load made while following, and when every plotted field is
  // among the loaded ones. Adding a field while following makes it false, so the new field is
  // read.
  if (!session_.following() || !follow_loaded_) return false;
  const std::vector<decoding::FieldIndex>& loaded = session_.series().fields;
  for (const presentation::PlotGraph& graph : session_.set().graphs) {
    for (const PlotTrace& trace : graph.traces) {
      if (std::find(loaded.begin(), loaded.end(), trace.field) == loaded.end()) return false;
    }
  }
  return true;
}

void PlotWindow::Read() {
  // Following live, the source is read once; live frames extend what it gave as the right
  // edge moves on. Read again, the archive could miss frames its thread has not yet written.
  if (FollowHasItsSamples()) return ShowStatus();
  const std::optional<presentation::PlotReadRequest> request = session_.PendingRead();
  // With nothing missing, only the status line changes.
  if (!request) return ShowStatus();
  // Without an archive, the history answers at once, on this thread.
  if (reader_ == nullptr) {
    session_.Loaded(
        *request, presentation::SeriesOfHistory(*source_.history, request->fields, request->span));
    follow_loaded_ = session_.following();
    Redraw();
    return ShowStatus();
  }
  // The ticket goes both to tickets_, checked on this thread, and to latest_, which the job reads
  // on the reading thread through its own copy of the shared pointer.
  const std::uint64_t ticket = ++tickets_;
  latest_->store(ticket);
  reading_ = true;
  ShowStatus();
  const auto latest = latest_;
  const auto failed = [this](const std::string& reason) {
    reading_ = false;
    SetStatus(ReadableText(reason));
  };
  reader_->Run(
      [this, ticket, latest, request = *request](archive::Archive& archive) {
        // A newer request came while this one waited: it is not read at all.
        if (latest->load() != ticket) return std::function<void()>();
        // Held by a shared pointer so that copying the answer's std::function does not copy the
        // samples, which can then be moved into the session.
        auto series = std::make_shared<PlotSeries>(
            archive::ReadPlotSeries(archive, request.fields, request.span));
        return std::function<void()>([this, ticket, request, series] {
          // An answer overtaken by a newer read, OpenSet or Reshape is dropped.
          if (ticket != tickets_) return;
          reading_ = false;
          session_.Loaded(request, std::move(*series));
          follow_loaded_ = session_.following();
          Redraw();
          ShowStatus();
          // Reads again in case the session still misses samples; with none pending, Read only
          // refreshes the status.
          Read();
        });
      },
      failed);
}

void PlotWindow::CountSkipped() {
  // Without an archive, nothing is counted and skipped_ keeps its value.
  if (reader_ == nullptr) return;
  // Counted after the samples are read, by a pass of its own; only for the newest span.
  const std::uint64_t ticket = ++count_tickets_;
  latest_count_->store(ticket);
  reader_->Run(
      [this, ticket, latest = latest_count_, span = session_.visible()](archive::Archive& archive) {
        if (latest->load() != ticket) return std::function<void()>();
        const std::int64_t skipped = archive::NotDecodableInSpan(archive, span);
        return std::function<void()>([this, ticket, skipped] {
          if (ticket != count_tickets_) return;
          skipped_ = skipped;
          ShowStatus();
        });
      },
      [this](const std::string& reason) { SetStatus(ReadableText(reason)); });
}

void PlotWindow::Redraw() {
  // The bands are set before the view redraws, so it draws with them.
  ShowLimitBands();
  view_->Redraw();
}

void PlotWindow::ShowLimitBands() {
  // Cleared first, so an axis that no longer qualifies loses its bands.
  view_->ClearLimitBands();
  if (source_.limits == nullptr) return;
  const std::vector<presentation::PlotGraph>& graphs = session_.set().graphs;
  for (std::size_t g = 0; g < graphs.size(); ++g) {
    const std::vector<presentation::PlotAxis> axes = presentation::TraceAxes(graphs[g]);
    for (const presentation::PlotAxis axis :
         {presentation::PlotAxis::Left, presentation::PlotAxis::Right}) {
      std::optional<decoding::FieldIndex> only;
      bool one_field = true;
      // An axis gets bands only if all of its traces show the same field and that field has
      // limits. Two traces of one field qualify; traces of two different fields do not.
      for (std::size_t t = 0; t < axes.size() && t < graphs[g].traces.size(); ++t) {
        if (axes[t] != axis) continue;
        const decoding::FieldIndex field = graphs[g].traces[t].field;
        if (only && *only != field) one_field = false;
        only = field;
      }
      if (only && one_field && source_.limits->HasLimits(*only)) {
        view_->SetLimitBands(g, axis, presentation::LimitBands(source_.limits->Of(*only)));
      }
    }
  }
}

void PlotWindow::OnLiveBeacon(const std::string& rx_stamp, const decoding::FrameBuffer& frame) {
  if (!session_.following()) return;
  std::string_view stamp = rx_stamp;
  // A 27-character stamp ending in " UTC" loses those 4 characters, leaving 23 for StampSeconds;
  // an unreadable stamp drops the frame.
  if (stamp.size() == 27 && stamp.substr(23) == " UTC") stamp.remove_suffix(4);
  const std::optional<double> time = presentation::StampSeconds(stamp);
  if (!time) return;
  // Only the fields plotted are decoded.
  decoding::TelemetryRecord record;
  // Only the fields of the loaded series get values; the rest of the record stays as constructed.
  for (const decoding::FieldIndex field : session_.series().fields)
    record.Values[static_cast<std::size_t>(field)] = decoding::DecodeValue(frame, field);
  // The view is redrawn only when AddLive returns true.
  if (session_.AddLive(*time, record, NowSeconds())) {
    Redraw();
    ShowStatus();
  }
}

QString PlotWindow::StatusText() const {
  return status_->text();
}

void PlotWindow::SetStatus(const QString& text) {
  // The problem stays in every later status line until another one replaces it.
  problem_ = text;
  ShowStatus();
}

void PlotWindow::ShowStatus() {
  // Rebuilt whole each time: the receptions in view, frames not drawn (singular or plural
  // wording), the source, reading, following, then the last problem.
  const auto visible = presentation::VisibleSamples(session_.series().times, session_.visible());
  QString text = QStringLiteral("%1 receptions in view").arg(visible.size());
  if (skipped_ > 0)
    text +=
        (skipped_ == 1 ? QStringLiteral("; %1 frame of another length than 272 octets not drawn")
                       : QStringLiteral("; %1 frames of another length than 272 octets not drawn"))
            .arg(skipped_);
  if (reader_ == nullptr) text += QStringLiteral("; from the history (no archive)");
  if (reading_) text += QStringLiteral("; reading the archive...");
  if (session_.following()) text += QStringLiteral("; following live");
  if (!problem_.isEmpty()) text += QStringLiteral("; ") + problem_;
  status_->setText(text);
}

void PlotWindow::closeEvent(QCloseEvent* event) {
  // The set is kept before following stops; stopping following also stops the one-second timer.
  KeepLastSet();
  if (session_.following()) SetFollowing(false);
  QMainWindow::closeEvent(event);
}

}  // namespace orvante::window
