#pragma once

// The column beside the loupe: the verdict of the photo shown, its marks (flag
// button, stars, colour label), its burst or duplicate group as a strip of
// cells with the advice, a look-ahead to the next group, and the "Detalhes
// técnicos" section holding the analysis panel, whose open state is the
// preference "verdictShowsDetails".
//
// Every control acts on the photo shown and never moves the selection, except
// a click on a cell of the group strip, which selects that photo. When the
// photo or the model changes, each block is compared with what it shows and
// only a block whose content differs is rebuilt: a mark updates the marks row
// and the group strip's cells in place and leaves the verdict, the group and
// the analysis details as they are. Replaced controls are deleted later, never
// while their own click runs. Main thread.

#include <QScrollArea>
#include <vector>

#include "analysis/photo_item.h"
#include "library/library_model_types.h"
#include "ui/workspace/verdict_presenter.h"
#include "ui/workspace/workspace_services.h"

class AnalysisPanel;
class ColorLabelDot;
class FilmstripCell;
class FocusedFace;
class QPushButton;
class QVBoxLayout;
class RatingStars;
class VerdictFlagButton;

class VerdictPanel final : public QScrollArea {
    Q_OBJECT
  public:
    VerdictPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                 QWidget* parent = nullptr);
    ~VerdictPanel() override;

    // The photo shown, or its row after a change; `changed`: what changed in
    // the row when it is the same photo.
    void setItem(const PhotoItem& item,
                 RowChanges changed = RowChange::marks | RowChange::analysis | RowChange::organization);
    const PhotoItem& item() const { return m_item; }

    // The flag button's and a star's actions.
    void toggleFlag();
    void rateStar(int n);

    AnalysisPanel* analysisPanel() const { return m_analysis; }
    QPushButton* detailsToggle() const { return m_detailsToggle; }
    const std::vector<FilmstripCell*>& groupCells() const { return m_groupCells; }

    static constexpr int kWidth = 312;

  private:
    // What the group block shows; equal keys show the same block, apart from
    // the marks of its cells.
    struct GroupKey {
        QUuid groupID;
        PhotoGroupKind kind = PhotoGroupKind::burst;
        std::vector<QUuid> photoIDs;
        QUuid shownID;
        QString advice;
        bool operator==(const GroupKey&) const = default;
    };

    void refresh();
    void refreshVerdict();
    QWidget* buildMarks(QWidget* parent);
    void refreshMarks();
    void refreshGroup();
    void refreshNext();
    // Puts `content` in `slot` in place of what it held (deleted later) and
    // shows the slot while it holds something.
    void replaceContent(QWidget* slot, QWidget* content);
    QWidget* buildGroup(const PhotoGroup& group);
    void showDetails(bool open);
    void refreshGroupCell(FilmstripCell* cell, int slot);

    WorkspaceServices m_services;
    FocusedFace& m_focus;
    PhotoItem m_item;
    QVBoxLayout* m_column;
    QVBoxLayout* m_details;
    QWidget* m_verdictSlot;
    QWidget* m_groupSlot;
    QWidget* m_nextSlot;
    VerdictFlagButton* m_flag;
    RatingStars* m_stars;
    ColorLabelDot* m_colorDot;
    std::optional<VerdictPresenter::VerdictBlock> m_shownVerdict;
    std::optional<GroupKey> m_shownGroup;
    std::optional<QString> m_shownNext;
    std::vector<FilmstripCell*> m_groupCells;
    QPushButton* m_detailsToggle;
    AnalysisPanel* m_analysis = nullptr;
};
