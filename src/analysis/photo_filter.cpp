/*
 * Maps each photo filter to the pt-BR label the user sees, for example closedEyes to "Olhos
 * fechados" and bursts to "Rajadas". The switch has no default branch, so a compiler can warn when
 * a new enumerator has no title.
 */
#include "analysis/photo_filter.h"

QString title(PhotoFilter filter) {
    switch (filter) {
        case PhotoFilter::all:
            return QStringLiteral("Todas");
        case PhotoFilter::closedEyes:
            return QStringLiteral("Olhos fechados");
        case PhotoFilter::uncertainEyes:
            return QStringLiteral("Olhos incertos");
        case PhotoFilter::outOfFocus:
            return QStringLiteral("Fora de foco");
        case PhotoFilter::tooDark:
            return QStringLiteral("Muito escuras");
        case PhotoFilter::tooBright:
            return QStringLiteral("Estouradas");
        case PhotoFilter::lookingAway:
            return QStringLiteral("Não olhando");
        case PhotoFilter::cropped:
            return QStringLiteral("Rosto cortado");
        case PhotoFilter::tilted:
            return QStringLiteral("Horizonte torto");
        case PhotoFilter::smiling:
            return QStringLiteral("Sorrisos");
        case PhotoFilter::unwanted:
            return QStringLiteral("Expressões");
        case PhotoFilter::bursts:
            return QStringLiteral("Rajadas");
        case PhotoFilter::duplicates:
            return QStringLiteral("Duplicatas");
        case PhotoFilter::aiPicked:
            return QStringLiteral("Pré-seleção IA");
        case PhotoFilter::picked:
            return QStringLiteral("Pré-seleção");
        case PhotoFilter::rated:
            return QStringLiteral("Com estrelas");
        case PhotoFilter::rejected:
            return QStringLiteral("Rejeitadas");
        case PhotoFilter::unmarked:
            return QStringLiteral("Sem marca");
        case PhotoFilter::people:
            return QStringLiteral("Pessoas");
    }
    // Reached only for a value outside the enumerators, such as an integer cast to PhotoFilter; it
    // yields an empty title.
    return {};
}
