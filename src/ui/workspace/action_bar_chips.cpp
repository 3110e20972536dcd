#include "ui/workspace/action_bar_chips.h"

ActionBarChips ActionBarChips::of(const PhotoItem& item, bool autoAdvance) {
    ActionBarChips c;
    c.pick = {QStringLiteral("P"), item.isPicked,
              item.isPicked ? QStringLiteral("Sinalizada") : QStringLiteral("Sinalizar")};
    c.reject = {QStringLiteral("X"), item.isRejected,
                item.isRejected ? QStringLiteral("Rejeitada") : QStringLiteral("Rejeitar")};
    c.clear = {QStringLiteral("U"), false, QStringLiteral("Limpar")};
    c.stars = {QStringLiteral("1–5"), false, {}};
    c.labels = {QStringLiteral("6–9"), false, {}};
    c.autoAdvance = {QStringLiteral("Shift"), autoAdvance, QStringLiteral("Avanço automático")};
    c.zoom = {QStringLiteral("Espaço"), false, QStringLiteral("Zoom")};
    return c;
}
