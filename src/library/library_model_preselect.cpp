// The AI pre-selection run and the move of AI picks into the pre-selection.

#include <algorithm>

#include "library/ai_preselection.h"
#include "library/library_model.h"

// applyAIPicks gets every id as its scope, so every row is marked against the new picks. The
// selection moves to the first AI-picked row in table order, not in the visible list, and stays
// where it was when nothing was picked.
void LibraryModel::runAIPreselect(const AIPreselectOptions& options) {
    const QSet<QUuid> picks = AIPreselect::select(m_table.rows(), m_groups, options);
    QSet<QUuid> every;
    every.reserve(static_cast<qsizetype>(m_table.size()));
    for (const PhotoItem& p : m_table.rows()) every.insert(p.id);
    applyAIPicks(every, picks, options);
    AIPreselectOptions::save(options);
    setFilter(PhotoFilter::aiPicked);
    const auto& rows = m_table.rows();
    const auto first =
        std::find_if(rows.begin(), rows.end(), [](const PhotoItem& p) { return p.isAIPicked; });
    if (first != rows.end()) setSelection(first->id);
    if (picks.isEmpty())
        setPreselectStatus(QStringLiteral("A IA não marcou nenhuma foto com esses critérios."));
    else
        setPreselectStatus(QStringLiteral("IA marcou ") + QString::number(picks.size()) +
                           QStringLiteral(" foto(s). Nada foi copiado para pasta — revise nesta lista."));
    setExportStatus(std::nullopt);
}

void LibraryModel::promoteAIPicks() {
    QSet<QUuid> ids;
    for (const PhotoItem& p : m_table.rows())
        if (p.isAIPicked) ids.insert(p.id);
    // Marks every AI-picked row as picked; the count below is read after this call.
    setPicked(ids, true);
    setFilter(PhotoFilter::picked);
    setPreselectStatus(
        QString::number(filterCounts().aiPicked) +
        QStringLiteral(" foto(s) da IA foram para a pré-seleção. Ainda nada foi copiado para pasta."));
}
