#pragma once

// The keyboard help sheet: the brand mark and its title over the table of
// keys and what they do, a note that marks are saved by themselves, and the
// "Fechar" button, which is the default button, so Return closes the sheet.
// The sheet shows the rows it is given and calls nothing of the model.
// Main thread.

#include <QDialog>
#include <vector>

#include "ui/culling/shortcut_rows.h"

class ShortcutsHelpView final : public QDialog {
    Q_OBJECT
  public:
    explicit ShortcutsHelpView(std::vector<ShortcutRow> rows, QWidget* parent = nullptr);

    const std::vector<ShortcutRow>& rows() const { return m_rows; }

    static constexpr int kWidth = 480;

  private:
    std::vector<ShortcutRow> m_rows;
};
