#pragma once

// The rows of the selected section, one under another 18 px apart, built from
// the rows table (the export section is ExportSection). The eye section adds
// its read-only training rows, which follow the store's settings rather than
// the draft, the button that asks to erase the training and the measuring
// positions text.
//
// Rebuilt when the section or the advanced switch changes; refreshed in place
// when the draft, the stored settings or the file state change. Main thread.

#include <QWidget>

#include "ui/settings/settings_row_widgets.h"

class ExportSection;
class QPushButton;
class QVBoxLayout;
class SettingsPresenter;
class UpdateOptions;
struct SettingsRow;

class SettingsForm : public QWidget {
    Q_OBJECT
  public:
    SettingsForm(SettingsPresenter& presenter, UpdateOptions& updates, QWidget* parent = nullptr);

    void rebuild();
    void refresh();

    static constexpr int kRowSpacing = 18;

  Q_SIGNALS:
    // "Apagar o treino de olhos…" was pressed: the window asks for confirmation.
    void eraseTrainingRequested();

  private:
    QWidget* specialRow(const SettingsRow& row);
    QWidget* samplesRow(const SettingsRow& row);

    SettingsPresenter& m_presenter;
    UpdateOptions& m_updates;
    QVBoxLayout* m_rows;
    SettingsRowWidgets::Refreshers m_refreshers;
    ExportSection* m_export = nullptr;
};
