/*
 * Builds the chip set of the loupe's action bar for one photo. Only the pick, reject and
 * auto-advance chips depend on the input: the first two follow the photo's marks, and auto-advance
 * follows the flag passed in. Clear, stars, labels and zoom come out the same for every photo.
 */
#include "ui/workspace/action_bar_chips.h"

namespace {

// A chip whose text follows a mark: `on` while the mark is set.
ActionBarChip markChip(const QString& key, bool isSet, const QString& on, const QString& off) {
    // `texts` always lists `off` then `on`, so both wordings of a mark chip are known whatever its
    // current state.
    return {key, isSet, isSet ? on : off, {off, on}};
}

ActionBarChip textChip(const QString& key, bool isActive, const QString& text) {
    return {key, isActive, text, {text}};
}

}  // namespace

ActionBarChips ActionBarChips::of(const PhotoItem& item, bool autoAdvance) {
    ActionBarChips c;
    c.pick = markChip(QStringLiteral("P"), item.isPicked, QStringLiteral("Sinalizada"),
                      QStringLiteral("Sinalizar"));
    c.reject = markChip(QStringLiteral("X"), item.isRejected, QStringLiteral("Rejeitada"),
                        QStringLiteral("Rejeitar"));
    c.clear = textChip(QStringLiteral("U"), false, QStringLiteral("Limpar"));
    // Stars and labels carry neither text nor texts, so they show only their key, and they are
    // never active.
    c.stars = {QStringLiteral("1–5"), false, {}, {}};
    c.labels = {QStringLiteral("6–9"), false, {}, {}};
    c.autoAdvance = textChip(QStringLiteral("Shift"), autoAdvance, QStringLiteral("Avanço automático"));
    c.zoom = textChip(QStringLiteral("Espaço"), false, QStringLiteral("Zoom"));
    return c;
}
