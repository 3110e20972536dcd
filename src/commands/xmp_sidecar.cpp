/*
 * Writes the star rating into a RAW file's XMP sidecar. write maps the rating and rejection to one
 * value, then reads any existing sidecar through SidecarFile. It either creates a minimal packet
 * or edits only the rating in the decoded text and replaces the file. Invalid UTF-8, and packets
 * where updateRating finds no place for the rating, are refused without writing.
 */
#include "commands/xmp_sidecar.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>

#include "commands/raw_companions.h"
#include "commands/sidecar_file.h"

namespace XMPSidecar {

namespace {

const QString xmpNamespace = QStringLiteral("http://ns.adobe.com/xap/1.0/");

}  // namespace

QString sidecarPath(const QString& rawPath) {
    return LightroomHandoff::sidecarPath(rawPath);
}

int ratingValue(std::int64_t rating, bool isRejected) {
    if (isRejected) return -1;
    // For example, 7 becomes 5 and -3 becomes 0; a rejection gives -1 whatever the rating.
    return static_cast<int>(std::clamp<std::int64_t>(rating, 0, 5));
}

QString newPacket(int value) {
    // The begin attribute holds a U+FEFF byte order mark, which toUtf8 later encodes as UTF-8.
    return QStringLiteral("<?xpacket begin=\"") + QChar(0xFEFF) +
           QStringLiteral(
               "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Vantelio\">\n"
               " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "  <rdf:Description rdf:about=\"\"\n"
               "    xmlns:xmp=\"") +
           xmpNamespace + QStringLiteral("\"\n   xmp:Rating=\"") + QString::number(value) +
           QStringLiteral(
               "\"/>\n"
               " </rdf:RDF>\n"
               "</x:xmpmeta>\n"
               "<?xpacket end=\"w\"?>");
}

std::optional<QString> updateRating(int value, const QString& text) {
    const QString number = QString::number(value);
    // Matches spaces around the equals sign and either quote; replace rewrites every match in
    // double quotes.
    static const QRegularExpression attribute(QStringLiteral(R"(xmp:Rating\s*=\s*("[^"]*"|'[^']*'))"));
    if (text.contains(attribute)) {
        QString result = text;
        return result.replace(attribute, QStringLiteral("xmp:Rating=\"") + number + QLatin1Char('"'));
    }
    static const QRegularExpression element(QStringLiteral("<xmp:Rating>[^<]*</xmp:Rating>"));
    if (text.contains(element)) {
        QString result = text;
        return result.replace(element,
                              QStringLiteral("<xmp:Rating>") + number + QStringLiteral("</xmp:Rating>"));
    }
    // As a last resort, the xmp namespace declaration is searched for in double and then single
    // quotes.
    qsizetype declaration = text.indexOf(QStringLiteral("xmlns:xmp=\"") + xmpNamespace + QLatin1Char('"'));
    if (declaration < 0)
        declaration = text.indexOf(QStringLiteral("xmlns:xmp='") + xmpNamespace + QLatin1Char('\''));
    if (declaration < 0) return std::nullopt;
    const QString description = QStringLiteral("<rdf:Description");
    // The tag must start at least its own length before the declaration, so a declaration closer
    // to the text's start than that finds no tag. The attribute then goes right after
    // "<rdf:Description".
    const qsizetype start = declaration >= description.size()
                                ? text.lastIndexOf(description, declaration - description.size())
                                : -1;
    if (start < 0) return std::nullopt;
    QString result = text;
    result.insert(start + description.size(), QStringLiteral(" xmp:Rating=\"") + number + QLatin1Char('"'));
    return result;
}

Transfer<bool> write(const QString& rawPath, std::int64_t rating, bool isRejected) {
    const int value = ratingValue(rating, isRejected);
    const QString sidecar = sidecarPath(rawPath);
    const QString name = QFileInfo(sidecar).fileName();
    const Transfer<std::optional<QByteArray>> existing = SidecarFile::read(sidecar);
    if (!existing.ok()) return TransferError{existing.error()};
    // With no entry, a new sidecar is created, and creation fails rather than replace anything
    // that appeared meanwhile.
    if (!existing.value()) return SidecarFile::create(sidecar, newPacket(value).toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(*existing.value());
    if (decoder.hasError())
        return TransferError{name + QStringLiteral(": não é um texto UTF-8 válido, não foi alterado.")};
    const std::optional<QString> updated = updateRating(value, text);
    if (!updated)
        return TransferError{name + QStringLiteral(": formato XMP desconhecido, não foi alterado.")};
    // Unchanged text means the sidecar already held the value, so nothing is written and false is
    // returned, as for an update.
    if (*updated == text) return false;
    return SidecarFile::replace(sidecar, updated->toUtf8());
}

}  // namespace XMPSidecar
