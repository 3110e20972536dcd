#pragma once

// The compare mode of the detail area: the photos of the compare list side
// by side as cards, under a header with the set's title and the focus-zoom
// switch, over a footer with the resolve button, the key hints, the group
// position and the next-group chip.
//
// The view asks the library model to build the compare list when it appears
// and after every change of the selection while it is shown; it decides
// nothing about which photos are compared. Cards are kept by photo, so a
// card whose photo stays in the list keeps its loaded preview and crops.
// The switch is the preference "compareZoomFaces". Main thread.

#include <QHash>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/culling/compare_card.h"
#include "ui/culling/culling_services.h"

class ActionChip;
class ElidedLabel;
class EmptyState;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

class CompareView final : public QWidget {
    Q_OBJECT
  public:
    explicit CompareView(const CullingServices& services, QWidget* parent = nullptr);

    // Flips the focus zoom (and its preference).
    void toggleZoom();

    // What the view shows (tests).
    std::vector<CompareCard*> cards() const;
    bool showsPlaceholder() const;
    QString title() const;
    QString hint() const;
    QString resolveTitle() const;
    bool canResolve() const;
    QString keyHint() const;
    std::optional<QString> caption() const;
    void resolve();
    void nextGroup();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class ZoomSwitch;
    class ResolveButton;

    void refresh();
    void syncCards(const std::vector<int>& rows);
    void layoutCards();

    CullingServices m_services;
    CompareCard::ContextMenu m_contextMenu;
    QLabel* m_title;
    ElidedLabel* m_hint;
    ZoomSwitch* m_zoom;
    QStackedWidget* m_content;
    EmptyState* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    ResolveButton* m_resolve;
    ActionChip* m_keys;
    QLabel* m_caption;
    ActionChip* m_next;
    std::vector<CompareCard*> m_cards;  // in list order
};
