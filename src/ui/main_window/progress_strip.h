#pragma once

// The progress strip under the toolbar: how many photos carry a mark, the
// picked and rejected track, the analysis stage while it runs, the legend of
// picked, rejected and unmarked photos and the summary button. Follows the
// model through its signals; refresh() is idempotent and reads the cached
// filter counts once. Main thread; the model outlives the strip.

#include <QWidget>

class FramedButton;
class LegendDot;
class LibraryModel;
class ProgressTrack;
class QLabel;
class SteadyLabel;
class QProgressBar;

class ProgressStrip : public QWidget {
    Q_OBJECT
  public:
    explicit ProgressStrip(LibraryModel& model, QWidget* parent = nullptr);

    void refresh();

    // The parts, for tests.
    QString seenText() const;
    QString seenSuffixText() const;
    ProgressTrack* track() const { return m_track; }
    bool showsStage() const;
    QString stageText() const;
    double stageValue() const;
    LegendDot* legend(int index) const { return m_legend[index]; }
    FramedButton* summaryButton() const { return m_summary; }
    QString summaryTitle() const;

  private:
    LibraryModel& m_model;
    SteadyLabel* m_seen;
    QLabel* m_seenSuffix;
    ProgressTrack* m_track;
    QWidget* m_stage;
    QProgressBar* m_stageBar;
    SteadyLabel* m_stageText;
    LegendDot* m_legend[3];
    FramedButton* m_summary;
    QLabel* m_summaryLabel;
};
