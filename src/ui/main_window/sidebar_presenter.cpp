/*
 * Turns one set of figures and the current filter into the sidebar's rows. Three fixed tables give
 * each filter a title and a symbol name, and makeRow gives each row its count, selection, accent
 * and listed flag. The AI row is built the same way from its own entry with the shared AI symbol.
 * The remaining helpers say whether person rows show, format a person's detail line and count
 * burst groups.
 */
#include "ui/main_window/sidebar_presenter.h"

#include <algorithm>

#include "ui/main_window/strip_presenter.h"

namespace SidebarPresenter {

namespace {

// An `always` row stays listed at a zero count; an `ifCountedOrCurrent` row is listed only with a
// count or while it is the current filter.
enum class Listing { always, ifCountedOrCurrent };

struct RowSpec {
    PhotoFilter filter;
    const char16_t* title;
    const char16_t* symbol;
    Listing listing;
    bool accent;
};

// Three filters take their number from the figures; every other filter reads FilterCounts, and a
// filter with no stored count reads 0.
std::int64_t countOf(PhotoFilter filter, const Figures& f) {
    switch (filter) {
        case PhotoFilter::all:
            return f.photoCount;
        case PhotoFilter::bursts:
            return f.burstGroupCount;
        case PhotoFilter::people:
            return f.peopleCount;
        default:
            return f.counts.count(filter).value_or(0);
    }
}

Row makeRow(const RowSpec& entry, const QString& symbol, const Figures& f, PhotoFilter current) {
    Row row;
    row.filter = entry.filter;
    row.title = QString::fromUtf16(entry.title);
    row.symbol = symbol;
    row.count = countOf(entry.filter, f);
    row.isSelected = entry.filter == current;
    // The accent needs a count, so "Olhos fechados" at 0 is drawn plain.
    row.accent = entry.accent && row.count > 0;
    // The selected row stays listed even at 0, so the current filter never drops out of the list.
    // "Rosto cortado" at 0 is unlisted unless it is current.
    row.listed = entry.listing == Listing::always || row.count > 0 || row.isSelected;
    return row;
}

Row makeRow(const RowSpec& entry, const Figures& f, PhotoFilter current) {
    return makeRow(entry, QString::fromUtf16(entry.symbol), f, current);
}

}  // namespace

std::vector<Section> sections(const Figures& f, PhotoFilter current) {
    using L = Listing;
    // Function-local statics, built once. Table order is the order the rows appear, section by
    // section.
    static const RowSpec see[] = {
        {PhotoFilter::all, u"Todas", u"square.grid.2x2", L::always, false},
        {PhotoFilter::unmarked, u"Sem marca", u"circle.dashed", L::always, false},
        {PhotoFilter::picked, u"Sinalizadas", u"flag", L::always, true},
        {PhotoFilter::rated, u"Com estrelas", u"star", L::always, false},
        {PhotoFilter::rejected, u"Rejeitadas", u"xmark.circle", L::always, false},
    };
    static const RowSpec attention[] = {
        {PhotoFilter::closedEyes, u"Olhos fechados", u"eye.slash", L::always, true},
        {PhotoFilter::uncertainEyes, u"Olhos incertos", u"eye", L::ifCountedOrCurrent, true},
        {PhotoFilter::outOfFocus, u"Fora de foco", u"scope", L::always, true},
        {PhotoFilter::tooDark, u"Muito escuras", u"moon", L::always, true},
        {PhotoFilter::tooBright, u"Estouradas", u"sun.max", L::always, true},
        {PhotoFilter::lookingAway, u"Não olhando", u"arrow.left.and.right", L::always, false},
        {PhotoFilter::cropped, u"Rosto cortado", u"crop", L::ifCountedOrCurrent, false},
        {PhotoFilter::tilted, u"Horizonte torto", u"level", L::ifCountedOrCurrent, false},
        {PhotoFilter::unwanted, u"Expressões", u"face.dashed", L::ifCountedOrCurrent, false},
    };
    static const RowSpec grouped[] = {
        {PhotoFilter::bursts, u"Rajadas", u"square.stack", L::always, false},
        {PhotoFilter::duplicates, u"Duplicatas", u"rectangle.on.rectangle", L::always, false},
        {PhotoFilter::smiling, u"Sorrisos", u"face.smiling", L::ifCountedOrCurrent, false},
        {PhotoFilter::people, u"Pessoas", u"person.2", L::always, false},
    };
    auto section = [&](const char16_t* heading, const auto& entries) {
        Section s{QString::fromUtf16(heading), {}};
        for (const RowSpec& entry : entries) s.rows.push_back(makeRow(entry, f, current));
        return s;
    };
    return {section(u"VER", see), section(u"PRECISA DE ATENÇÃO", attention), section(u"AGRUPADAS", grouped)};
}

Row aiRow(const Figures& f, PhotoFilter current) {
    // The entry carries no symbol name, so the overload that takes an explicit symbol supplies
    // aiSymbol() instead of reading entry.symbol.
    static const RowSpec entry{PhotoFilter::aiPicked, u"Sugestão da IA", nullptr, Listing::always, true};
    return makeRow(entry, StripPresenter::aiSymbol(), f, current);
}

bool showsPeople(PhotoFilter current) {
    return current == PhotoFilter::people;
}

QString personDetail(std::int64_t photoCount, std::int64_t faceCount) {
    return QStringLiteral("%1 fotos · %2 rostos").arg(photoCount).arg(faceCount);
}

// Only groups of the burst kind are counted; duplicate groups and any other kind are skipped.
std::int64_t burstGroupCount(const std::vector<PhotoGroup>& groups) {
    return std::count_if(groups.begin(), groups.end(),
                         [](const PhotoGroup& g) { return g.kind == PhotoGroupKind::burst; });
}

}  // namespace SidebarPresenter
