#include "analysis/photo_item.h"

#include <QColor>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

bool PhotoItem::isSmiling() const {
    return expression == PhotoExpression::smiling || expression == PhotoExpression::mixed;
}

bool PhotoItem::hasUnwantedExpression() const {
    return expression == PhotoExpression::mixed || expression == PhotoExpression::unwanted;
}

std::optional<QString> PhotoItem::captureTimeText() const {
    if (!capturedAt || !capturedAt->isValid()) return std::nullopt;
    // The pt-BR pattern for the field set day, month, hour (24 h), minute, second.
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
        .toString(capturedAt->toLocalTime(), QStringLiteral("dd/MM, HH:mm:ss"));
}

QString PhotoItem::verdictText() const {
    if (isRejected) return QStringLiteral("Rejeitada");
    if (isAnalyzing) return QStringLiteral("Analisando…");
    if (analysisError) return QStringLiteral("Erro na análise");
    if (duplicateMatch) return ImageAnalysis::duplicateNote(*duplicateMatch);
    if (isKeyPhoto && groupKind)
        return *groupKind == PhotoGroupKind::duplicate ? QStringLiteral("Melhor da duplicata")
                                                       : QStringLiteral("Melhor da rajada");
    if (isOutOfFocus) return QStringLiteral("Fora de foco");
    if (isTooDark) return QStringLiteral("Muito escura");
    if (isTooBright) return QStringLiteral("Estourada");
    if (hasClosedEyes)
        return photoEyeState == PhotoEyeState::mixed ? QStringLiteral("Alguém piscando")
                                                     : QStringLiteral("Olhos fechados");
    if (hasUncertainEyes) return QStringLiteral("Olhos incertos");
    if (hasLookingAway) return QStringLiteral("Não olhando");
    if (hasCroppedFace) return QStringLiteral("Rosto cortado");
    if (isTilted) return QStringLiteral("Horizonte torto");
    if (hasProfile) return QStringLiteral("Perfil");
    if (expression == PhotoExpression::smiling) return QStringLiteral("Sorrindo");
    if (expression == PhotoExpression::unwanted) return QStringLiteral("Expressão indesejada");
    if (!analysis) return QStringLiteral("OK");
    return QStringLiteral("OK · %1 rosto(s)").arg(analysis->faces.size());
}

namespace {

QImage makePlaceholder() {
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    QColor fill(142, 142, 147);
    fill.setAlphaF(0.35f);
    image.fill(fill);

    // A small picture symbol centred in (136, 140, 48 × 40): frame, sun, hills.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(99, 99, 102, 200);
    painter.setPen(QPen(ink, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(137.5, 141.5, 45, 37), 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(170, 153), 4, 4);
    QPainterPath hills;
    hills.moveTo(141, 175);
    hills.lineTo(155, 158);
    hills.lineTo(164, 168);
    hills.lineTo(169, 163);
    hills.lineTo(179, 175);
    hills.closeSubpath();
    painter.drawPath(hills);
    painter.end();
    return image;
}

}  // namespace

QImage PhotoItem::placeholderImage() {
    static const QImage shared = makePlaceholder();
    return shared;
}
