/*
 * Builds one clickable person row from a PersonCluster: the avatar, the name and a line of photo
 * and face counts inside a FramedButton. It keeps the id, the face and the detail label so the
 * sidebar can later change the selection look and the avatar, and tests can read the detail text.
 */
#include "ui/main_window/person_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/color.h"
#include "ui/kit/person_face.h"
#include "ui/kit/theme.h"
#include "ui/main_window/sidebar_presenter.h"

PersonRow::PersonRow(const PersonCluster& person, const std::optional<QImage>& avatar, QWidget* parent)
    : FramedButton(parent), m_id(person.id) {
    // 10 px beside, 3 px above and below, and the row's own 2 px.
    row()->setContentsMargins(10, 5, 10, 5);
    row()->setSpacing(10);
    m_face = new PersonFace(avatar, 40);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new QLabel(person.name);
    // Plain text, so a name that contains markup shows exactly as typed.
    name->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(name, TextStyle::callout);
    // The photo count is the size of the cluster's photo list, so each listed photo counts once;
    // the face count is used as given.
    m_detail = new QLabel(
        SidebarPresenter::personDetail(static_cast<std::int64_t>(person.photoIDs.size()), person.faceCount));
    Theme::setTextStyle(m_detail, TextStyle::caption);
    Theme::setTone(m_detail, TextTone::secondary);
    column->addWidget(name);
    column->addWidget(m_detail);
    addContent(m_face);
    addContent(texts, 1);
    setAccessibleName(person.name);
}

void PersonRow::setSelected(bool selected) {
    // A fresh Look on every call: deselecting drops the fill and falls back to the default look,
    // while the radius stays 8.
    Look look;
    look.radius = 8;
    if (selected) look.fill = Color::white(0.07);
    setLook(look);
}

void PersonRow::setAvatar(const std::optional<QImage>& avatar) {
    m_face->setImage(avatar);
}

QString PersonRow::detailText() const {
    return m_detail->text();
}
