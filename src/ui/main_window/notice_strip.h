#pragma once

// The notices under the progress strip, stacked without spacing: what
// happened to the marks' file (kept aside as damaged, or not saved; with a
// close mark), the marks restored from the last visit (with "Começar do zero…" and a close mark), the
// AI pre-selection's status (with "Passar para pré-seleção" while the AI filter
// shows AI picks) and the last export or hand-off status (with a close mark).
// A notice whose condition is false takes no space. Main thread; the model and
// the folder commands outlive the strip.

#include <QWidget>
#include <array>

#include "ui/main_window/strip_presenter.h"

class FolderCommands;
class LibraryModel;
class LineLimitedLabel;
class QAbstractButton;
class QLabel;
class SymbolView;

class NoticeStrip : public QWidget {
    Q_OBJECT
  public:
    NoticeStrip(LibraryModel& model, FolderCommands& folders, QWidget* parent = nullptr);

    void refresh();

    // The notices shown, top to bottom, for tests.
    std::vector<StripPresenter::NoticeKind> shownKinds() const;
    QString text(StripPresenter::NoticeKind kind) const;
    // The label of a notice, for tests.
    const LineLimitedLabel* label(StripPresenter::NoticeKind kind) const;
    QAbstractButton* resetButton() const { return m_reset; }
    QAbstractButton* promoteButton() const { return m_promote; }
    QAbstractButton* closeButton(StripPresenter::NoticeKind kind) const;

  private:
    struct Row {
        QWidget* widget = nullptr;
        SymbolView* symbol = nullptr;
        LineLimitedLabel* text = nullptr;
    };
    Row makeRow(StripPresenter::NoticeKind kind);
    QAbstractButton* makeCloseButton(const QString& help);

    LibraryModel& m_model;
    FolderCommands& m_folders;
    std::array<Row, 4> m_rows;
    QAbstractButton* m_reset = nullptr;
    QAbstractButton* m_closeRestored = nullptr;
    QAbstractButton* m_promote = nullptr;
    QAbstractButton* m_closeExport = nullptr;
    QAbstractButton* m_closeSession = nullptr;
};
