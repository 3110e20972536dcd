#pragma once

// The layout of the loupe mode: the loupe over the filmstrip and the action
// bar (while the filter bar shows), beside the verdict panel (while the
// analysis panel shows). It holds the focused face shared by the loupe and the
// panels, computes the loupe's group note, and 0.12 s after the photo shown
// last changed asks the model to prefetch the neighbours' previews, so photos
// passed over quickly start no loads. Main thread.

#include <QTimer>
#include <QWidget>

#include "analysis/photo_item.h"
#include "library/library_model_types.h"
#include "ui/workspace/workspace_services.h"

class Filmstrip;
class FocusedFace;
class LoupeActionBar;
class PhotoLoupe;
class VerdictPanel;

class LoupeWorkspace final : public QWidget {
    Q_OBJECT
  public:
    LoupeWorkspace(const WorkspaceServices& services, const PhotoItem& item, QWidget* parent = nullptr);

    // The photo shown, or its row after a change; `changed`: what changed in
    // the row when it is the same photo. A mark updates the marks and leaves
    // the verdict, the group and the analysis details alone.
    void setItem(const PhotoItem& item,
                 RowChanges changed = RowChange::marks | RowChange::analysis | RowChange::organization);
    const PhotoItem& item() const { return m_item; }

    FocusedFace& focusedFace() const { return *m_focus; }
    PhotoLoupe* loupe() const { return m_loupe; }
    Filmstrip* filmstrip() const { return m_filmstrip; }
    LoupeActionBar* actionBar() const { return m_actionBar; }
    VerdictPanel* verdictPanel() const { return m_verdict; }
    bool isPrefetchPending() const { return m_prefetch.isActive(); }

    static constexpr int kPrefetchDelayMs = 120;

  private:
    void refreshPanels();
    void refreshGroupNote();
    void refreshMinimumSize();

    WorkspaceServices m_services;
    PhotoItem m_item;
    FocusedFace* m_focus;
    PhotoLoupe* m_loupe;
    QWidget* m_strips;
    Filmstrip* m_filmstrip;
    LoupeActionBar* m_actionBar;
    QWidget* m_side;
    VerdictPanel* m_verdict;
    QTimer m_prefetch;
};
