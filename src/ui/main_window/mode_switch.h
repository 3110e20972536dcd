#pragma once

// The view-mode switch of the toolbar: "Lupa", "Grade" and "Comparar", each
// with its key cap, the current mode highlighted; disabled while the library
// is empty. Choosing a mode closes the culling summary first. Main thread;
// the model outlives the switch.

#include <QWidget>
#include <array>

#include "library/library_model_types.h"

class FramedButton;
class LibraryModel;
class QLabel;

class ModeSwitch : public QWidget {
    Q_OBJECT
  public:
    explicit ModeSwitch(LibraryModel& model, QWidget* parent = nullptr);

    // Closes the summary when it shows, then sets the mode when it differs.
    void select(DetailMode mode);

    FramedButton* segment(DetailMode mode) const { return m_segments[static_cast<std::size_t>(mode)]; }

    void refresh();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LibraryModel& m_model;
    std::array<FramedButton*, 3> m_segments{};
    std::array<QLabel*, 3> m_titles{};
};
