#pragma once

// The filter sidebar: "VER", "PRECISA DE ATENÇÃO" and "AGRUPADAS" with a count
// per filter, the people under "Pessoas" while the people filter is current,
// and "Sugestão da IA" pinned at the foot, below the scrolled rows (never over
// them). Rows are made once and updated in place by refresh(), which reads the
// cached filter counts once; person rows are made again only when the people
// or the filter change. Choosing "Pessoas" scrolls its person rows into view,
// as many as fit below the "Pessoas" row. Main thread; the model (and the
// avatars, when given) outlive the sidebar.

#include <QHash>
#include <QUuid>
#include <QWidget>
#include <vector>

#include "analysis/photo_filter.h"

class FilterRow;
class LibraryModel;
class PersonAvatars;
class PersonRow;
class QScrollArea;
class QVBoxLayout;

class FilterSidebar : public QWidget {
    Q_OBJECT
  public:
    FilterSidebar(LibraryModel& model, PersonAvatars* avatars, QWidget* parent = nullptr);

    // Makes `filter` current, then lets the model settle the selection on
    // the visible list (`SelectionKeep::whenVisible`).
    static void select(LibraryModel& model, PhotoFilter filter);

    void refresh();

    FilterRow* row(PhotoFilter filter) const { return m_rows.value(filter); }
    const std::vector<PersonRow*>& personRows() const { return m_personRows; }

  private:
    void rebuildPeople();
    // Scrolls the person rows into view, keeping the "Pessoas" row in sight.
    void revealPeople();
    void refreshPeopleSelection();
    void refreshAvatars();

    LibraryModel& m_model;
    PersonAvatars* m_avatars;
    QHash<PhotoFilter, FilterRow*> m_rows;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_peopleColumn = nullptr;
    std::vector<PersonRow*> m_personRows;
};
