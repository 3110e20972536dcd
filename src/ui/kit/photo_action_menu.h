#pragma once

// The context menu of one photo (a secondary click on the loupe, a filmstrip
// or group-strip cell, a grid cell or a compare card): its marks, the file
// manager, picking the whole filter, and the two hand-offs of this photo
// alone. Every item acts on the photo the menu was opened on, which need not
// be the selected one, and no item moves the selection.
//
// Titles are taken from the photo's marks and the export mode when the menu
// is built. The actions keep only the photo's id and file, so a photo that
// left the library meanwhile is simply not marked. Main thread.

#include <QMenu>
#include <QUrl>
#include <QUuid>

#include "analysis/photo_item.h"

class Desktop;
class LibraryCommands;
class LibraryModel;

// What a photo's menu acts through; the references outlive every menu.
struct PhotoActionContext {
    LibraryModel& model;
    LibraryCommands& commands;
    Desktop& desktop;
};

class PhotoActionMenu final : public QMenu {
    Q_OBJECT
  public:
    PhotoActionMenu(const PhotoItem& item, const PhotoActionContext& context, QWidget* parent = nullptr);

    // Builds the menu for the photo and opens it at `globalPos`; it deletes
    // itself when closed.
    static void popup(const PhotoItem& item, const PhotoActionContext& context, const QPoint& globalPos,
                      QWidget* parent);

    // The item with this title, in the menu or its submenus (tests, views); null when absent.
    QAction* findAction(const QString& title) const;

  private:
    void build(const PhotoItem& item);

    PhotoActionContext m_context;
    QUuid m_id;
    QUrl m_url;
};
