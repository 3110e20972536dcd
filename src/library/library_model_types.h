#pragma once

// Small value types of the library model.

#include <QFlags>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

#include "analysis/analysis_records.h"

// The view mode of the photo workspace.
enum class DetailMode { loupe, grid, compare };
VANTELIO_ENUM_CASES(DetailMode, 3, {DetailMode::loupe, "loupe"}, {DetailMode::grid, "grid"},
                    {DetailMode::compare, "compare"})

// The stage of an analysis run: `faces` is stage 1 only; `grouping` covers the
// enrichment stage and the organizing after it.
enum class AnalysisStage { idle, faces, grouping };
VANTELIO_ENUM_CASES(AnalysisStage, 3, {AnalysisStage::idle, "idle"}, {AnalysisStage::faces, "faces"},
                    {AnalysisStage::grouping, "grouping"})

// Whether the main window shows its filter sidebar column.
enum class ColumnVisibility { all, detailOnly };

// Which current photo survives a change of the visible list
// (`LibraryModel::settleSelection`).
enum class SelectionKeep {
    whenSet,      // any selection, even an id that no photo has
    whenVisible,  // only a photo of the visible list
};

// A zoom request for the loupe; every request has a fresh id, so a repeated
// request of the same kind is still a change.
struct LoupeCommand {
    enum class Kind { toggleZoom, zoomIn, zoomOut, fit };
    Kind kind = Kind::fit;
    QUuid id;

    static LoupeCommand make(Kind kind) { return LoupeCommand{kind, QUuid::createUuid()}; }
    bool operator==(const LoupeCommand&) const = default;
};

Q_DECLARE_METATYPE(LoupeCommand)

// What a change of rows touched: the five marks; the analysis and everything
// derived from it (flags, eye state, expression, score, capture date, the
// analysing flag and the error); the organizer's fields (group, key photo,
// people, duplicate match).
enum class RowChange : unsigned { marks = 0x1, analysis = 0x2, organization = 0x4 };
Q_DECLARE_FLAGS(RowChanges, RowChange)
Q_DECLARE_OPERATORS_FOR_FLAGS(RowChanges)
