/*
 * Builds the sidebar once from SidebarPresenter's sections: a scrolled column of headings and
 * FilterRows keyed by filter in m_rows, a person list that opens right under the people row, and
 * the AI-picked row pinned below a hairline outside the scroll. Model signals rerun refresh(),
 * which pushes new figures into the existing rows and hides unlisted ones without rebuilding them.
 * Person rows, by contrast, are deleted and rebuilt on each people or filter change; otherwise
 * they are only updated for selection or avatars. Clicks go to select() or to selectPerson.
 */
#include "ui/main_window/filter_sidebar.h"

#include <QCoreApplication>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "library/library_model.h"
#include "ui/kit/hairline.h"
#include "ui/kit/panel_heading.h"
#include "ui/kit/person_avatars.h"
#include "ui/kit/theme.h"
#include "ui/main_window/filter_row.h"
#include "ui/main_window/person_row.h"
#include "ui/main_window/sidebar_presenter.h"

namespace {

// Gathers the figures the presenter needs: per-filter counts, the total row count, the burst group
// count and the people count.
SidebarPresenter::Figures figures(const LibraryModel& model) {
    return {model.filterCounts(), model.rowCount(), SidebarPresenter::burstGroupCount(model.groups()),
            static_cast<std::int64_t>(model.people().size())};
}

}  // namespace

FilterSidebar::FilterSidebar(LibraryModel& model, PersonAvatars* avatars, QWidget* parent)
    : QWidget(parent), m_model(model), m_avatars(avatars) {
    Theme::setSurface(this, Surface::panel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    Theme::setSurface(content, Surface::panel);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(2);

    const SidebarPresenter::Figures f = figures(model);
    for (const auto& section : SidebarPresenter::sections(f, model.filter())) {
        auto* heading = new PanelHeading(section.heading);
        // The column's 2 px spacing is subtracted from the heading margins, so the gaps come out
        // as 14 px above a heading and 6 px below it.
        heading->setContentsMargins(10, 14 - 2, 10, 6 - 2);
        column->addWidget(heading);
        for (const auto& r : section.rows) {
            auto* row = new FilterRow(r);
            connect(row, &QAbstractButton::clicked, this,
                    [this, filter = r.filter] { select(m_model, filter); });
            m_rows.insert(r.filter, row);
            column->addWidget(row);
            // The person rows get their own layout placed just after the people filter row, so
            // rebuildPeople can fill it in place.
            if (r.filter == PhotoFilter::people) {
                m_peopleColumn = new QVBoxLayout;
                m_peopleColumn->setContentsMargins(0, 0, 0, 0);
                m_peopleColumn->setSpacing(2);
                column->addLayout(m_peopleColumn);
            }
        }
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    outer->addWidget(new Hairline(Qt::Horizontal));
    auto* foot = new QWidget;
    auto* footRow = new QVBoxLayout(foot);
    footRow->setContentsMargins(10, 10, 10, 10);
    const auto ai = SidebarPresenter::aiRow(f, model.filter());
    auto* aiRow = new FilterRow(ai);
    connect(aiRow, &QAbstractButton::clicked, this, [this] { select(m_model, PhotoFilter::aiPicked); });
    m_rows.insert(PhotoFilter::aiPicked, aiRow);
    footRow->addWidget(aiRow);
    outer->addWidget(foot);

    for (auto signal : {&LibraryModel::itemsChanged, &LibraryModel::groupsChanged,
                        &LibraryModel::peopleChanged, &LibraryModel::filterChanged})
        connect(&model, signal, this, &FilterSidebar::refresh);
    connect(&model, &LibraryModel::peopleChanged, this, &FilterSidebar::rebuildPeople);
    // This is connected after refresh, so on a filter change Qt calls refresh first and rebuilds
    // the people list afterwards.
    connect(&model, &LibraryModel::filterChanged, this, &FilterSidebar::rebuildPeople);
    connect(&model, &LibraryModel::selectedPersonIDChanged, this, &FilterSidebar::refreshPeopleSelection);
    if (avatars) connect(avatars, &PersonAvatars::avatarsChanged, this, &FilterSidebar::refreshAvatars);
    refresh();
    rebuildPeople();
}

void FilterSidebar::select(LibraryModel& model, PhotoFilter filter) {
    // setFilter runs only for a new filter, but the selection is settled on every click, including
    // a click on the current filter's row.
    if (filter != model.filter()) model.setFilter(filter);
    model.settleSelection(SelectionKeep::whenVisible);
}

void FilterSidebar::refresh() {
    const SidebarPresenter::Figures f = figures(m_model);
    const PhotoFilter current = m_model.filter();
    for (const auto& section : SidebarPresenter::sections(f, current)) {
        for (const auto& r : section.rows) {
            // Relies on sections() naming only filters the constructor made rows for, since
            // value() gives null for any other filter.
            FilterRow* row = m_rows.value(r.filter);
            row->setRow(r);
            row->setVisible(r.listed);
        }
    }
    // The AI row sits outside the sections and is never hidden.
    m_rows.value(PhotoFilter::aiPicked)->setRow(SidebarPresenter::aiRow(f, current));
}

void FilterSidebar::rebuildPeople() {
    // Records whether the list was open before, so the reveal happens only when the list opens.
    const bool wereShown = !m_personRows.empty();
    for (PersonRow* row : m_personRows) delete row;
    m_personRows.clear();
    // A filter that does not show people leaves the list empty.
    if (!SidebarPresenter::showsPeople(m_model.filter())) return;
    for (const PersonCluster& person : m_model.people()) {
        auto* row = new PersonRow(person, m_avatars ? m_avatars->avatar(person.id) : std::nullopt);
        connect(row, &QAbstractButton::clicked, this, [this, id = person.id] { m_model.selectPerson(id); });
        m_peopleColumn->addWidget(row);
        m_personRows.push_back(row);
    }
    refreshPeopleSelection();
    // Opened now: once the rows are laid out, show them (a new list of the
    // same people scrolls nothing).
    if (!wereShown && !m_personRows.empty())
        QMetaObject::invokeMethod(this, &FilterSidebar::revealPeople, Qt::QueuedConnection);
}

void FilterSidebar::revealPeople() {
    // The queued call can run after the list has been closed again.
    if (m_personRows.empty()) return;
    // The rows added to the scrolled column are laid out, and the column
    // resized, by the layout requests still queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_scroll->ensureWidgetVisible(m_personRows.back(), 0, 10);
    // The people row is made visible last, so when the list is longer than the view, that row
    // stays in sight rather than the last person.
    m_scroll->ensureWidgetVisible(m_rows.value(PhotoFilter::people), 0, 10);
}

void FilterSidebar::refreshPeopleSelection() {
    const std::optional<QUuid> selected = m_model.selectedPersonID();
    // A missing selection equals no id, so every row is shown unselected.
    for (PersonRow* row : m_personRows) row->setSelected(selected == row->personID());
}

void FilterSidebar::refreshAvatars() {
    if (!m_avatars) return;
    for (PersonRow* row : m_personRows) row->setAvatar(m_avatars->avatar(row->personID()));
}
