#pragma once

// The technical view of one photo inside the verdict panel's "Detalhes
// técnicos": file name and capture time, the state badges and the duplicate
// box, then the error, the progress or the measurements with the people, the
// faces and eyes, and the eye teaching. Every text comes from
// AnalysisPresenter and EyeTeachingPresenter.
//
// Its actions: show the duplicate (only while that photo is still in the
// library), filter by a person, focus a face in the loupe, record an eye
// lesson. The panel is rebuilt whenever its photo, the people, their pictures
// or the settings change (a mark by the user is no such change); the controls
// of a rebuilt panel are deleted later, so a click that changes the model
// never deletes the button it came from while it runs. Main thread.

#include <QWidget>

#include "analysis/photo_item.h"
#include "library/library_model_types.h"
#include "ui/workspace/workspace_services.h"

class FocusedFace;
class QVBoxLayout;

class AnalysisPanel final : public QWidget {
    Q_OBJECT
  public:
    AnalysisPanel(const WorkspaceServices& services, FocusedFace& focus, const PhotoItem& item,
                  QWidget* parent = nullptr);

    // The photo shown, or its row after a change; `changed`: what changed in
    // the row when it is the same photo. The user's marks (flag, rejection,
    // stars, colour) are not shown here and rebuild nothing.
    void setItem(const PhotoItem& item,
                 RowChanges changed = RowChange::marks | RowChange::analysis | RowChange::organization);
    const PhotoItem& item() const { return m_item; }

    // The lesson buttons' action: `closed` true for "Olhos fechados".
    void recordLesson(bool closed);

    // Rebuilds the content from the photo, the model and the settings.
    void rebuild();

  private:
    QWidget* buildContent();
    void addMeasurements(QVBoxLayout* column, QWidget* parent);
    void addPeople(QVBoxLayout* column, QWidget* parent);
    void addFaces(QVBoxLayout* column, QWidget* parent);
    void addEyeTeaching(QVBoxLayout* column, QWidget* parent);

    WorkspaceServices m_services;
    FocusedFace& m_focus;
    PhotoItem m_item;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
