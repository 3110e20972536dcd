#pragma once

// The detail area beside the filter sidebar. Until the photo workspace is
// plugged in it shows the welcome state ("Abrir pasta…", the last error in
// place of the welcome text when one is set) while no photo is listed, and a
// plain placeholder naming the view that will be there (loupe, grid, compare,
// summary, the folder being read).
//
// setWorkspace() hands the whole area to the photo workspace, which from then
// on decides by itself what to show (welcome, reading, loupe, grid, compare,
// summary); the placeholders go. Main thread; the model outlives the host.

#include <QWidget>
#include <functional>

#include "ui/main_window/detail_presenter.h"

class BrandWelcome;
class EmptyState;
class LibraryModel;
class QStackedLayout;

class DetailHost : public QWidget {
    Q_OBJECT
  public:
    DetailHost(LibraryModel& model, std::function<void()> openFolder, QWidget* parent = nullptr);

    // Takes `workspace` as the only content of the area (ownership passes here).
    void setWorkspace(QWidget* workspace);
    QWidget* workspace() const { return m_workspace; }

    void refresh();

    // What the placeholders show (tests); meaningless once a workspace is set.
    DetailPresenter::Content content() const { return m_content; }
    BrandWelcome* welcome() const { return m_welcome; }
    EmptyState* placeholder() const { return m_placeholder; }

  private:
    LibraryModel& m_model;
    QStackedLayout* m_stack;
    BrandWelcome* m_welcome;
    EmptyState* m_placeholder;
    QWidget* m_workspace = nullptr;
    DetailPresenter::Content m_content = DetailPresenter::Content::welcome;
};
