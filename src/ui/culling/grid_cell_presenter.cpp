/*
 * Derives a grid cell's caption, stack, issue dot and accessible label from a photo's data alone,
 * without drawing anything.
 */
#include "ui/culling/grid_cell_presenter.h"

#include <QFileInfo>

#include "analysis/photo_issue.h"
#include "library/file_url.h"

QString GridCellPresenter::shortName(const QString& fileName) {
    const QString base = QFileInfo(fileName).completeBaseName();
    const QList<uint> points = base.toUcs4();
    qsizetype run = 0;
    // Counts the trailing run of characters that QChar::isNumber accepts, by code point; a run
    // shorter than 3 keeps the whole base name.
    for (qsizetype i = points.size() - 1; i >= 0 && QChar::isNumber(char32_t(points[i])); --i) ++run;
    if (run < 3) return base;
    const QList<uint> tail = points.mid(points.size() - run);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(tail.constData()), tail.size());
}

const PhotoGroup* GridCellPresenter::stackOf(const PhotoGroup* group) {
    return group && group->photoIDs.size() >= 2 ? group : nullptr;
}

QString GridCellPresenter::caption(const QString& fileName, const PhotoGroup* stack) {
    const QString name = shortName(fileName);
    // A group of fewer than two photos is ignored here too, so a caller passing any group gets the
    // plain name.
    if (!stack || stack->photoIDs.size() < 2) return name;
    if (stack->kind == PhotoGroupKind::duplicate)
        return name + QStringLiteral(" · ") + QString::number(stack->photoIDs.size()) +
               QStringLiteral(" parecidas");
    return name + QStringLiteral(" · rajada");
}

GridCellPresenter::IssueDot GridCellPresenter::issueDot(const PhotoItem& item) {
    // An analysis in progress shows the spinner before any issue or error is checked.
    if (item.isAnalyzing) return IssueDot::spinner;
    switch (photoIssue(item)) {
        case PhotoIssue::severe:
            return IssueDot::bad;
        case PhotoIssue::warning:
            return IssueDot::warn;
        case PhotoIssue::none:
            break;
    }
    return item.analysisError ? IssueDot::warn : IssueDot::none;
}

QString GridCellPresenter::accessibleLabel(const PhotoItem& item) {
    return FileUrl::lastPathComponent(item.url) + QStringLiteral(", ") + item.verdictText();
}
