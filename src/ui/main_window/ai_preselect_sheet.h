#pragma once

// The AI pre-selection sheet: the rules as switches (from the stored options
// each time it opens), the minimum score, and a live line saying how many
// photos a run would mark. "Cancelar" (Escape) stores nothing; "Pré-selecionar"
// (Return) runs the pre-selection with the switches shown, which stores them.
// Window-modal over the main window. Main thread; the model outlives the sheet.

#include <QDialog>
#include <vector>

#include "library/ai_preselection.h"

class LibraryModel;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class AIPreselectSheet : public QDialog {
    Q_OBJECT
  public:
    explicit AIPreselectSheet(LibraryModel& model, QWidget* parent = nullptr);

    const AIPreselectOptions& options() const { return m_options; }

    void refresh();

    // The parts, for tests.
    QString statusLine() const;
    QPushButton* runButton() const { return m_run; }
    QCheckBox* checkBox(const QString& label) const;
    QSlider* slider() const { return m_slider; }
    QString minScoreText() const;

  private:
    void run();

    LibraryModel& m_model;
    AIPreselectOptions m_options;
    std::vector<QCheckBox*> m_boxes;
    QSlider* m_slider;
    QLabel* m_minScore;
    QLabel* m_status;
    QPushButton* m_cancel;
    QPushButton* m_run;
};
