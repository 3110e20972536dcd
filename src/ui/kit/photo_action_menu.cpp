/*
 * Builds a context menu for one photo. Apart from pickAllInFilter, each action acts on that
 * photo's id alone, through the model or the library commands, and the titles come from
 * PhotoMenuTitles. popup creates a menu that deletes itself when closed, so callers need not keep
 * it. findAction looks up an action by its title.
 */
#include "ui/kit/photo_action_menu.h"

#include <QSet>

#include "commands/file_reveal.h"
#include "commands/library_commands.h"
#include "library/file_url.h"
#include "library/library_model.h"
#include "platform/desktop/desktop.h"
#include "settings/analysis_store.h"
#include "ui/kit/photo_menu_titles.h"

PhotoActionMenu::PhotoActionMenu(const PhotoItem& item, const PhotoActionContext& context, QWidget* parent)
    : QMenu(parent), m_context(context), m_id(item.id), m_url(item.url) {
    build(item);
}

void PhotoActionMenu::popup(const PhotoItem& item, const PhotoActionContext& context, const QPoint& globalPos,
                            QWidget* parent) {
    auto* menu = new PhotoActionMenu(item, context, parent);
    // Frees the menu once it closes, since nothing else holds the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // QMenu::popup is named explicitly because this class's own static popup hides the base
    // overload.
    menu->QMenu::popup(globalPos);
}

void PhotoActionMenu::build(const PhotoItem& item) {
    const PhotoMenuTitles t = PhotoMenuTitles::of(item, AnalysisStore::shared().settings().export_.mode);
    // The actions capture the model by reference, so the model must outlive the menu.
    LibraryModel& model = m_context.model;
    const QSet<QUuid> only{m_id};
    const std::vector<QUuid> list{m_id};

    addAction(t.reveal, this, [this] {
        const QString path = FileUrl::path(m_url);
        FileReveal::reveal(m_context.model, m_context.desktop, {path}, FileReveal::fileNotShown(path));
    });
    addAction(t.pick, this, [&model, only] { model.togglePick(only); });
    addAction(t.aiPick, this, [&model, only] { model.toggleAIPick(only); });
    addAction(t.reject, this, [&model, only] { model.toggleReject(only); });

    QMenu* stars = addMenu(t.starsMenu);
    // Six entries, for 0 to 5 stars, with t.stars indexed by n.
    for (int n = 0; n <= 5; ++n)
        stars->addAction(t.stars[n], this, [&model, only, n] { model.toggleRating(only, n); });

    QMenu* labels = addMenu(t.labelsMenu);
    // The label titles are in allCases order, so t.labels[i] names all[i].
    const auto all = allCases<ColorLabel>();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const ColorLabel label = all[i];
        labels->addAction(t.labels[i], this, [&model, only, label] { model.toggleColorLabel(only, label); });
    }
    labels->addSeparator();
    // Passing nullopt stands for having no colour label.
    labels->addAction(t.noLabel, this, [&model, only] { model.toggleColorLabel(only, std::nullopt); });

    // This action acts on the current filter as a whole, not only on this photo.
    addAction(t.pickAllInFilter, this, [&model] { model.pickAllInFilter(); });
    addSeparator();
    LibraryCommands& commands = m_context.commands;
    addAction(t.sendToLightroom, this, [&commands, list] { commands.lightroom().sendToLightroom(list); });
    addAction(t.exportThisPhoto, this, [&commands, list] { commands.exports().exportPreselection(list); });
}

QAction* PhotoActionMenu::findAction(const QString& title) const {
    // Returns the first action whose text matches exactly, searching submenus as well because
    // findChildren is recursive by default; nullptr when nothing matches.
    for (QAction* action : findChildren<QAction*>())
        if (action->text() == title) return action;
    return nullptr;
}
