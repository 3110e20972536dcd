/*
 * Builds the bytes of the folder's CSV report from photo items and their groups. groupMap indexes
 * the groups by id for groupLabel; issueLabels and groupLabel turn a photo's flags and group into
 * text, and csv writes the header and one line per photo, each value passing through field for the
 * formula guard and quoting. The lines are joined with CR LF after a UTF-8 byte-order mark.
 */
#include "commands/csv_report.h"

#include <QLocale>

#include "library/file_url.h"
#include "library/photo_marks.h"
#include "settings/pt_br_number.h"

namespace Report {

QHash<QUuid, PhotoGroup> groupMap(const std::vector<PhotoGroup>& groups) {
    QHash<QUuid, PhotoGroup> map;
    for (const PhotoGroup& group : groups)
        if (!map.contains(group.id)) map.insert(group.id, group);
    return map;
}

QStringList issueLabels(const PhotoItem& p) {
    QStringList labels;
    if (p.isOutOfFocus) labels << QStringLiteral("fora de foco");
    if (p.hasClosedEyes) labels << QStringLiteral("olhos fechados");
    if (p.hasUncertainEyes) labels << QStringLiteral("olhos incertos");
    if (p.isTooDark) labels << QStringLiteral("muito escura");
    if (p.isTooBright) labels << QStringLiteral("estourada");
    if (p.hasLookingAway) labels << QStringLiteral("não olhando");
    if (p.hasCroppedFace) labels << QStringLiteral("rosto cortado");
    if (p.isTilted) labels << QStringLiteral("horizonte torto");
    if (p.hasUnwantedExpression()) labels << QStringLiteral("expressão");
    // Either a photo's own duplicate match or membership in a duplicate group gives the label, and
    // it is written once even when both hold.
    if (p.duplicateMatch || p.groupKind == PhotoGroupKind::duplicate) labels << QStringLiteral("duplicata");
    return labels;
}

std::optional<QString> groupLabel(const PhotoItem& photo, const QHash<QUuid, PhotoGroup>& groups) {
    if (!photo.groupID) return std::nullopt;
    const auto it = groups.constFind(*photo.groupID);
    // A group id missing from the map gives no label rather than a guessed kind or count.
    if (it == groups.cend()) return std::nullopt;
    const QString kind =
        it->kind == PhotoGroupKind::duplicate ? QStringLiteral("Duplicata") : QStringLiteral("Rajada");
    // The count is the number of photo ids in the group: a duplicate group of three photos gives
    // "Duplicata (3)".
    return kind + QStringLiteral(" (") + QString::number(it->photoIDs.size()) + QLatin1Char(')');
}

QString field(const QString& value) {
    QString text = value;
    // A spreadsheet also takes a formula after a leading TAB or CR.
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front())) text.prepend(QLatin1Char('\''));
    // The guard runs before quoting, so the added apostrophe ends up inside the quotes: "=A;B"
    // becomes "'=A;B" and is then written as "\"'=A;B\"".
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Inner quotes are doubled: a"b is written as "a""b".
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

namespace {

QString yes(bool value) {
    // A false flag leaves the field empty rather than writing a "no".
    return value ? QStringLiteral("sim") : QString();
}

QString line(const QStringList& values) {
    QStringList fields;
    fields.reserve(values.size());
    for (const QString& value : values) fields.append(field(value));
    return fields.join(QLatin1Char(';'));
}

}  // namespace

QByteArray csv(const std::vector<PhotoItem>& photos, const QHash<QUuid, PhotoGroup>& groups) {
    // The C locale keeps the date digits and separators independent of the machine's locale;
    // toLocalTime moves the instant into the machine's time zone first.
    const QLocale c = QLocale::c();
    QStringList lines;
    // One slot more than the photos, for the header line.
    lines.reserve(static_cast<qsizetype>(photos.size()) + 1);
    lines << line({QStringLiteral("Arquivo"), QStringLiteral("Data"), QStringLiteral("Score"),
                   QStringLiteral("Estrelas"), QStringLiteral("Cor"), QStringLiteral("Pré-seleção"),
                   QStringLiteral("Rejeitada"), QStringLiteral("IA"), QStringLiteral("Rostos"),
                   QStringLiteral("Expressão"), QStringLiteral("Problemas"), QStringLiteral("Grupo"),
                   QStringLiteral("Melhor do grupo"), QStringLiteral("Caminho")});
    for (const PhotoItem& p : photos) {
        const QString date =
            p.capturedAt ? c.toString(p.capturedAt->toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : QString();
        // The score is written only for an analysed photo, with two decimals in PtBrNumber's
        // format.
        const QString score = p.analysis ? PtBrNumber::fixed(p.combinedScore, 2) : QString();
        lines << line(
            {FileUrl::lastPathComponent(p.url), date, score,
             p.rating >= 1 ? QString::number(p.rating) : QString(),
             p.colorLabel ? colorLabelName(*p.colorLabel) : QString(), yes(p.isPicked), yes(p.isRejected),
             yes(p.isAIPicked), p.analysis ? QString::number(p.analysis->faces.size()) : QString(),
             expressionText(p.expression).value_or(QString()), issueLabels(p).join(QStringLiteral(", ")),
             groupLabel(p, groups).value_or(QString()), yes(p.isKeyPhoto), FileUrl::path(p.url)});
    }
    // The trailing CR LF makes the last line end like the others; with no photos the file holds
    // the mark and the header line only.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + QByteArray("\r\n");
}

}  // namespace Report
