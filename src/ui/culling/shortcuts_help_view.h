#pragma once

// The keyboard help sheet: the brand mark and its title over the table of
// keys and what they do, a note that marks are saved by themselves, and the
// "Fechar" button, which is the default button, so Return closes the sheet.
// The sheet is never taller than its window: below its natural height the
// table scrolls between the title and the button.
// The sheet shows the rows it is given and calls nothing of the model.
// Main thread.

#include <QDialog>
#include <vector>

class QScrollArea;

#include "ui/culling/shortcut_rows.h"

class ShortcutsHelpView final : public QDialog {
    Q_OBJECT
  public:
    explicit ShortcutsHelpView(std::vector<ShortcutRow> rows, QWidget* parent = nullptr);

    const std::vector<ShortcutRow>& rows() const { return m_rows; }

    static constexpr int kWidth = 480;
    // Below this the sheet stops shrinking (the title, a few rows and the button).
    static constexpr int kMinimumHeight = 240;

    // The sheet's height for a window `availableHeight` tall: its natural
    // height when that fits, else the window's height, never under the minimum.
    static int fittedHeight(int naturalHeight, int availableHeight);
    // Sizes the sheet for a window `availableHeight` tall.
    void fitTo(int availableHeight);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::vector<ShortcutRow> m_rows;
    QScrollArea* m_body = nullptr;
};
