/*
 * Derives the compare view's card width and its header, footer, key-hint and empty-state texts
 * from plain values. It keeps no state. The constants used by cardWidth must match the view's row
 * margins and gaps.
 */
#include "ui/culling/compare_view_presenter.h"

#include <algorithm>
#include <cmath>

// A count below 1 is treated as 1, so zero cards share the whole width less the padding. A width
// that is not finite falls back to the 300 minimum. Example: 1000 wide with 2 cards gives (1000 −
// 32 − 14) / 2 = 477.
double CompareViewPresenter::cardWidth(double contentWidth, int cardCount) {
    const int n = std::max(1, cardCount);
    const double share = (contentWidth - 2 * kPadding - kSpacing * (n - 1)) / n;
    return std::isfinite(share) ? std::max(kMinimumCardWidth, share) : kMinimumCardWidth;
}

// The title shows the group's full size unless fewer photos are compared. For example, 2 compared
// of a burst of 5 gives the best-of text, while a count equal to or above the size gives the photo
// count. Any kind other than burst is labelled as a duplicate.
QString CompareViewPresenter::title(bool hasCurrent, const PhotoGroup* group, qint64 compared) {
    if (!hasCurrent) return QStringLiteral("Comparar");
    if (!group) return QStringLiteral("Comparar com a próxima");
    const QString kind =
        group->kind == PhotoGroupKind::burst ? QStringLiteral("Rajada") : QStringLiteral("Duplicata");
    const auto size = static_cast<qint64>(group->photoIDs.size());
    if (compared < size)
        return kind + QStringLiteral(" · ") + QString::number(compared) + QStringLiteral(" melhores de ") +
               QString::number(size);
    return kind + QStringLiteral(" · ") + QString::number(size) + QStringLiteral(" fotos");
}

// Matches groups by id, not by pointer, so a group taken from another lookup still finds its
// place; the number is 1-based.
std::optional<QString> CompareViewPresenter::caption(const std::vector<PhotoGroup>& groups,
                                                     const PhotoGroup* group) {
    if (!group) return std::nullopt;
    const auto it =
        std::find_if(groups.begin(), groups.end(), [&](const PhotoGroup& g) { return g.id == group->id; });
    if (it == groups.end()) return std::nullopt;
    return QStringLiteral("Grupo ") + QString::number(it - groups.begin() + 1) + QStringLiteral(" de ") +
           QString::number(static_cast<qint64>(groups.size()));
}

QString CompareViewPresenter::resolveTitle(bool hasGroup, bool hasChoice) {
    QString title = QStringLiteral("Ficar com ");
    title += hasChoice ? QStringLiteral("as escolhidas") : QStringLiteral("a melhor");
    if (hasGroup) title += QStringLiteral(" e rejeitar as outras");
    return title;
}

// Digit keys stop at 9, so 12 cards still show 1–9; zero and one card both give 1.
QString CompareViewPresenter::chooseKeyHint(int cardCount) {
    if (cardCount < 2) return QStringLiteral("1");
    return QStringLiteral("1–") + QString::number(std::min(cardCount, 9));
}

QString CompareViewPresenter::chooseHintText() {
    return QStringLiteral("Escolher ou tirar (pode mais de uma)");
}

QString CompareViewPresenter::nextGroupText() {
    return QStringLiteral("Próximo grupo");
}

QString CompareViewPresenter::headerHint(bool zoomFocus) {
    return zoomFocus
               ? QStringLiteral("O ponto de foco já vem ampliado para você conferir a nitidez sem dar zoom.")
               : QStringLiteral("Ligue o zoom no foco para ver os rostos (ou o centro) ampliados.");
}

// The switch's sizeHint measures this word, so a longer word widens the switch.
QString CompareViewPresenter::zoomStateWord(bool zoomFocus) {
    return zoomFocus ? QStringLiteral("ligado") : QStringLiteral("desligado");
}

QString CompareViewPresenter::zoomToolTip() {
    return QStringLiteral("Mostra, embaixo de cada foto, os rostos (ou o centro) ampliados.");
}

QString CompareViewPresenter::emptyTitle() {
    return QStringLiteral("Nada para comparar");
}

QString CompareViewPresenter::emptyDescription() {
    return QStringLiteral(
        "Selecione uma foto. Fotos de rajada são comparadas com as irmãs; as outras, com a próxima da "
        "lista.");
}
