/*
 * Lays out one panel row: the marks counter, the picked and rejected track, the analysis stage,
 * the legend and the summary toggle. refresh() then redraws all of it from the model. Each listed
 * model signal and the workspace's summary flag call refresh(). It takes one counters snapshot
 * from StripPresenter and pushes it into the labels, the track and the legend dots. The stage bar
 * and its text are only updated while the model is processing, and the getters read the widgets
 * back for tests.
 */
#include "ui/main_window/progress_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "library/library_model.h"
#include "library/workspace_state.h"
#include "settings/pt_br_number.h"
#include "ui/kit/color.h"
#include "ui/kit/legend_dot.h"
#include "ui/kit/progress_track.h"
#include "ui/kit/steady_label.h"
#include "ui/kit/theme.h"
#include "ui/main_window/framed_button.h"
#include "ui/main_window/strip_presenter.h"

namespace {

// The stage bar's resolution. A fraction maps to 0…1000 steps, so 0.4567 becomes lround(456.7) =
// 457, and stageValue() reads back 0.457.
constexpr int kBarSteps = 1000;

}  // namespace

ProgressStrip::ProgressStrip(LibraryModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    Theme::setSurface(this, Surface::panel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(18);

    auto* seen = new QWidget;
    auto* seenRow = new QHBoxLayout(seen);
    seenRow->setContentsMargins(0, 0, 0, 0);
    seenRow->setSpacing(4);
    // The seen count follows every mark and the stage text every photo
    // analysed: texts of the same width repaint only themselves.
    m_seen = new SteadyLabel;
    Theme::setTextStyle(m_seen, TextStyle::callout, FontWeight::semibold);
    m_seenSuffix = new QLabel;
    Theme::setTextStyle(m_seenSuffix, TextStyle::callout);
    Theme::setTone(m_seenSuffix, TextTone::secondary);
    seenRow->addWidget(m_seen);
    seenRow->addWidget(m_seenSuffix);
    row->addWidget(seen);

    m_track = new ProgressTrack(0, 0, 6);
    row->addWidget(m_track, 1);

    m_stage = new QWidget;
    auto* stageRow = new QHBoxLayout(m_stage);
    stageRow->setContentsMargins(0, 0, 0, 0);
    stageRow->setSpacing(8);
    m_stageBar = new QProgressBar;
    m_stageBar->setFixedWidth(80);
    m_stageBar->setRange(0, kBarSteps);
    m_stageBar->setTextVisible(false);
    m_stageText = new SteadyLabel;
    Theme::setTextStyle(m_stageText, TextStyle::caption);
    Theme::setTone(m_stageText, TextTone::secondary);
    stageRow->addWidget(m_stageBar);
    stageRow->addWidget(m_stageText);
    row->addWidget(m_stage);

    // Index 0 is picked, 1 is rejected and 2 is unmarked, here, in refresh() and in legend(index).
    // Each dot starts at 0 until the first refresh.
    m_legend[0] = new LegendDot(Color::brandGold(), 0, QStringLiteral("sinalizadas"));
    m_legend[1] = new LegendDot(Color::bad(), 0, QStringLiteral("rejeitadas"));
    m_legend[2] = new LegendDot(Color::textTertiary(), 0, QStringLiteral("faltam"));
    for (LegendDot* dot : m_legend) row->addWidget(dot);

    m_summary = new FramedButton;
    m_summary->setFixedHeight(24);
    m_summary->row()->setContentsMargins(10, 0, 10, 0);
    m_summary->setLook({Qt::transparent, Color::withOpacity(Color::brandGold(), 0.45), 0, true});
    m_summary->setToolTip(
        QStringLiteral("Mostra o resumo da triagem: quantas fotos ficaram, quantas saíram."));
    m_summaryLabel = new QLabel;
    Theme::setTextStyle(m_summaryLabel, TextStyle::callout);
    Theme::setTone(m_summaryLabel, TextTone::accent);
    m_summary->addContent(m_summaryLabel);
    row->addWidget(m_summary);
    // Only flips the workspace flag; the button's title changes when showingSummaryChanged comes
    // back into refresh().
    connect(m_summary, &QAbstractButton::clicked, this, [this] {
        WorkspaceState& workspace = m_model.workspace();
        workspace.setShowingSummary(!workspace.showingSummary());
    });

    // Each of these signals calls a full refresh. refresh() sets every value from the current
    // model, so the order and number of signals do not change the result.
    for (auto signal : {&LibraryModel::itemsChanged, &LibraryModel::isProcessingChanged,
                        &LibraryModel::analysisStageChanged, &LibraryModel::processedCountChanged,
                        &LibraryModel::totalCountChanged, &LibraryModel::enrichedCountChanged,
                        &LibraryModel::enrichTotalChanged})
        connect(&model, signal, this, &ProgressStrip::refresh);
    connect(&model.workspace(), &WorkspaceState::showingSummaryChanged, this, &ProgressStrip::refresh);
    // Fills the widgets once, so the strip is correct before any signal arrives.
    refresh();
}

void ProgressStrip::refresh() {
    // Seen is the photo count minus the unmarked ones: with 120 photos and 30 unmarked, the strip
    // reads "90" then "de 120 vistas".
    const auto c = StripPresenter::counters(m_model.rowCount(), m_model.filterCounts());
    m_seen->setText(formatCount(c.seen));
    m_seenSuffix->setText(StripPresenter::seenSuffix(c.total));
    m_track->setShares(c.pickedShare, c.rejectedShare);
    m_legend[0]->setValue(c.picked);
    m_legend[1]->setValue(c.rejected);
    m_legend[2]->setValue(c.unmarked);

    // While idle the stage group is hidden, and its bar and text keep their last values until
    // processing starts again.
    m_stage->setVisible(m_model.isProcessing());
    if (m_model.isProcessing()) {
        const StripPresenter::Stage stage{m_model.analysisStage(), m_model.processedCount(),
                                          m_model.totalCount(), m_model.enrichedCount(),
                                          m_model.enrichTotal()};
        const double fraction = StripPresenter::progressFraction(stage);
        // progressFraction is not clamped, so a count past its total (11 of 10 gives 1.1) is held
        // at 1.0 before it is scaled to steps.
        m_stageBar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kBarSteps)));
        m_stageText->setText(StripPresenter::progressText(stage));
    }
    m_summaryLabel->setText(StripPresenter::summaryButtonTitle(m_model.workspace().showingSummary()));
}

QString ProgressStrip::seenText() const {
    return m_seen->text();
}
QString ProgressStrip::seenSuffixText() const {
    return m_seenSuffix->text();
}
bool ProgressStrip::showsStage() const {
    // isHidden() reflects the explicit setVisible() in refresh() even when the strip itself is not
    // on screen, where isVisible() would report false.
    return !m_stage->isHidden();
}
QString ProgressStrip::stageText() const {
    return m_stageText->text();
}
double ProgressStrip::stageValue() const {
    return static_cast<double>(m_stageBar->value()) / kBarSteps;
}
QString ProgressStrip::summaryTitle() const {
    return m_summaryLabel->text();
}
