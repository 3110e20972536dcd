#include "library/lightroom_handoff.h"

#include <QFileInfo>

namespace LightroomHandoff {

const QSet<QString>& rawExtensions() {
    static const QSet<QString> set{QStringLiteral("arw"), QStringLiteral("cr2"), QStringLiteral("cr3"),
                                   QStringLiteral("dng"), QStringLiteral("nef"), QStringLiteral("orf"),
                                   QStringLiteral("raf"), QStringLiteral("raw"), QStringLiteral("rw2"),
                                   QStringLiteral("srw")};
    return set;
}

bool isRawFile(const QString& path) {
    return rawExtensions().contains(QFileInfo(path).suffix().toLower());
}

}  // namespace LightroomHandoff
