/*
 * Returns the writable generic data location plus "/Vantelio", or the temporary folder plus
 * "/Vantelio" when Qt reports no location.
 */
#include "settings/data_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace DataFolder {

QString path() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + QStringLiteral("/Vantelio");
}

}  // namespace DataFolder
