/*
 * Builds the photo context menu callback for the culling views from the shared services.
 */
#include "ui/culling/culling_services.h"

#include <QPointer>

#include "library/library_model.h"
#include "ui/kit/photo_action_menu.h"

std::function<void(const QUuid&, const QPoint&)> CullingServices::photoMenu(QWidget* parent) const {
    const PhotoActionContext context{model, commands, desktop};
    // The context is captured by value and the parent through a QPointer. The photo's row is
    // looked up on each call, so a photo that was removed, or a parent that was deleted, opens
    // nothing.
    return [context, owner = QPointer<QWidget>(parent)](const QUuid& photo, const QPoint& globalPos) {
        const std::optional<int> row = context.model.row(photo);
        if (!row || !owner) return;
        PhotoActionMenu::popup(context.model.at(*row), context, globalPos, owner);
    };
}
