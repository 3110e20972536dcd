#pragma once

// What the benchmarks set on a LibraryModel that only its pipeline and its
// mark routine set otherwise: rows, groups, and a restored session (so that
// every mark also asks for the debounced session save).

#include <QString>
#include <QUrl>
#include <vector>

#include "library/library_model.h"

struct LibraryModelTestAccess {
    static void setItems(LibraryModel& model, std::vector<PhotoItem> rows) {
        model.resetRows(std::move(rows));
    }
    static void setGroups(LibraryModel& model, std::vector<PhotoGroup> groups) {
        model.setGroups(std::move(groups));
    }
    static void restoreSession(LibraryModel& model, const QString& folder) {
        model.setSessionFolder(QUrl::fromLocalFile(folder));
        model.setIsSessionRestored(true);
    }
    static void cancelPendingSave(LibraryModel& model) { model.cancelPendingSave(); }
};
