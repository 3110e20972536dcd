#pragma once

// The column beside the loupe: the verdict of the photo shown, its marks (flag
// button, stars, colour label), its burst or duplicate group as a strip of
// cells with the advice, a look-ahead to the next group, and the "Detalhes
// técnicos" section holding the analysis panel, whose open state is the
// preference "verdictShowsDetails".
//
// Every control acts on the photo shown and never moves the selection, except
// a click on a cell of the group strip, which selects that photo. The blocks
// are rebuilt from the photo and the model whenever either changes; replaced
// controls are deleted later, never while their own click runs. Main thread.

#include <QScrollArea>
#include <vector>

#include "analysis/photo_item.h"
#include "ui/workspace/workspace_services.h"

class AnalysisPanel;
class FilmstripCell;
class FocusedFace;
class QPushButton;
class QVBoxLayout;

class VerdictPanel final : public QScrollArea {
    Q_OBJECT
  public:
    VerdictPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                 QWidget* parent = nullptr);
    ~VerdictPanel() override;

    void setItem(const PhotoItem& item);
    const PhotoItem& item() const { return m_item; }

    // The flag button's and a star's actions.
    void toggleFlag();
    void rateStar(int n);

    AnalysisPanel* analysisPanel() const { return m_analysis; }
    QPushButton* detailsToggle() const { return m_detailsToggle; }
    const std::vector<FilmstripCell*>& groupCells() const { return m_groupCells; }

    static constexpr int kWidth = 312;

  private:
    void rebuild();
    QWidget* buildBlocks();
    void showDetails(bool open);
    void refreshGroupCell(FilmstripCell* cell, int slot);

    WorkspaceServices m_services;
    FocusedFace& m_focus;
    PhotoItem m_item;
    QVBoxLayout* m_column;
    QVBoxLayout* m_details;
    QWidget* m_blocks = nullptr;
    std::vector<FilmstripCell*> m_groupCells;
    QPushButton* m_detailsToggle;
    AnalysisPanel* m_analysis = nullptr;
};
