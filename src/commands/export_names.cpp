/*
 * Names a group of exported files with one shared suffix. withSuffix builds a candidate name,
 * freeSuffix tries n from 1 upward until every name of the group is absent from the case-folded
 * taken set, and noFreeName gives the failure text.
 */
#include "commands/export_names.h"

#include "commands/file_transfer.h"

namespace ExportNames {

QByteArray withSuffix(const QByteArray& name, int n) {
    if (n <= 1) return name;
    const qsizetype dot = name.lastIndexOf('.');
    // The dot rules keep hidden and dot-ended names whole: ".profile" becomes ".profile-2" and
    // "a." becomes "a.-2".
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QByteArray number = '-' + QByteArray::number(n);
    return hasExtension ? name.left(dot) + number + name.mid(dot) : name + number;
}

std::optional<int> freeSuffix(const std::vector<QByteArray>& names, const QSet<QString>& taken) {
    // n = 1 leaves the names unchanged, so a group whose names are all free keeps them.
    for (int n = 1; n <= maxSuffix; ++n) {
        bool free = true;
        for (const QByteArray& name : names) {
            if (taken.contains(FileTransfer::foldedName(withSuffix(name, n)))) {
                free = false;
                break;
            }
        }
        if (free) return n;
    }
    return std::nullopt;
}

QString noFreeName() {
    return QStringLiteral("não há nome livre para ela na pasta de destino (tentei até -") +
           QString::number(maxSuffix) + QLatin1Char(')');
}

}  // namespace ExportNames
