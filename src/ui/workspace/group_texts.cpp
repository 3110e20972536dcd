/*
 * Composes the burst and duplicate texts from a group's kind and photo count and the photo's
 * isKeyPhoto flag. Counts always come from the size of photoIDs.
 */
#include "ui/workspace/group_texts.h"

namespace GroupTexts {

namespace {
QString digits(std::size_t n) {
    return QString::number(static_cast<qulonglong>(n));
}
}  // namespace

QString kindName(PhotoGroupKind kind) {
    // Any kind other than duplicate reads as "Rajada".
    return kind == PhotoGroupKind::duplicate ? QStringLiteral("Duplicata") : QStringLiteral("Rajada");
}

std::optional<QString> loupeNote(const PhotoItem& item, const PhotoGroup* group) {
    if (!group) return std::nullopt;
    const QString name = kindName(group->kind);
    // For the key photo the lowercased kind follows "Melhor da", giving "Melhor da rajada · 5
    // fotos".
    const QString head = item.isKeyPhoto ? QStringLiteral("Melhor da ") + name.toLower() : name;
    return head + QStringLiteral(" · ") + digits(group->photoIDs.size()) + QStringLiteral(" fotos");
}

QString panelHeading(const PhotoGroup& group) {
    return kindName(group.kind).toUpper() + QStringLiteral(" · ") + digits(group.photoIDs.size()) +
           QStringLiteral(" FOTOS");
}

QString advice(const PhotoItem& item, const PhotoGroup& group) {
    if (item.isKeyPhoto)
        return QStringLiteral("Esta é a melhor das ") + digits(group.photoIDs.size()) +
               QStringLiteral(" pela análise de foco, olhos e expressão.");
    return QStringLiteral("A análise prefere outra foto desta ") + kindName(group.kind).toLower() +
           QStringLiteral(". Aperte C para comparar lado a lado.");
}

std::optional<QString> nextNote(const PhotoItem& item, const PhotoItem* next, const PhotoGroup* nextGroup) {
    // There is no note at the end of the order, when the next photo has no group, or when it is in
    // this photo's group, so the note appears only where a new group begins.
    if (!next || !next->groupID || next->groupID == item.groupID) return std::nullopt;
    // A group that is missing or has fewer than 2 photos gets no note; a group of 3 reads "Depois
    // desta vêm 3 fotos …".
    if (!nextGroup || nextGroup->photoIDs.size() < 2) return std::nullopt;
    return QStringLiteral("Depois desta vêm ") + digits(nextGroup->photoIDs.size()) +
           QStringLiteral(" fotos muito parecidas. Aperte C nelas para escolher lado a lado.");
}

}  // namespace GroupTexts
