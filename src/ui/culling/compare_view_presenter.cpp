#include "ui/culling/compare_view_presenter.h"

#include <algorithm>
#include <cmath>

double CompareViewPresenter::cardWidth(double contentWidth, int cardCount) {
    const int n = std::max(1, cardCount);
    const double share = (contentWidth - 2 * kPadding - kSpacing * (n - 1)) / n;
    return std::isfinite(share) ? std::max(kMinimumCardWidth, share) : kMinimumCardWidth;
}

QString CompareViewPresenter::resolveTitle(bool hasGroup, bool hasChoice) {
    QString title = QStringLiteral("Ficar com ");
    title += hasChoice ? QStringLiteral("as escolhidas") : QStringLiteral("a melhor");
    if (hasGroup) title += QStringLiteral(" e rejeitar as outras");
    return title;
}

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
