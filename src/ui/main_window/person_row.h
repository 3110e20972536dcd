#pragma once

// One person under the "Pessoas" row: the round avatar (40 px), the name and
// "N fotos · M rostos"; a faint highlight while the person is the selected
// one. The whole padded row takes clicks. Main thread.

#include <QImage>
#include <optional>

#include "analysis/analysis_records.h"
#include "ui/main_window/framed_button.h"

class PersonFace;
class QLabel;

class PersonRow : public FramedButton {
    Q_OBJECT
  public:
    PersonRow(const PersonCluster& person, const std::optional<QImage>& avatar, QWidget* parent = nullptr);

    const QUuid& personID() const { return m_id; }
    void setSelected(bool selected);
    void setAvatar(const std::optional<QImage>& avatar);
    QString detailText() const;
    PersonFace* face() const { return m_face; }

  private:
    QUuid m_id;
    PersonFace* m_face;
    QLabel* m_detail;
};
