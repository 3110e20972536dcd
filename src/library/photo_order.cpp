/*
 * Defines the library order as capture date first, then natural file-name order. Names are
 * compared with a per-thread pt-BR collator in numeric, case-insensitive mode, so "img2" sorts
 * before "IMG10".
 */
#include "library/photo_order.h"

#include <QCollator>
#include <QLocale>

#include "library/file_url.h"

int compareFileNames(const QString& a, const QString& b) {
    // QCollator is not safe for concurrent use: one per thread.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

bool byCaptureDateThenName(const PhotoItem& a, const PhotoItem& b) {
    // A date that is present but invalid counts as undated, so it sorts after every valid date.
    const bool aDated = a.capturedAt.has_value() && a.capturedAt->isValid();
    const bool bDated = b.capturedAt.has_value() && b.capturedAt->isValid();
    if (aDated != bDated) return aDated;
    if (aDated && *a.capturedAt != *b.capturedAt) return *a.capturedAt < *b.capturedAt;
    // Equal names compare as 0, so the comparator is false both ways round and a stable sort keeps
    // their earlier order.
    return compareFileNames(FileUrl::lastPathComponent(a.url), FileUrl::lastPathComponent(b.url)) < 0;
}
