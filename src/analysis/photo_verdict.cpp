/*
 * Turns one PhotoItem's flags into a PhotoVerdict. It adds check lines in a fixed order (focus,
 * exposure, horizon, eyes, then gaze, framing and expression only when they apply, then duplicate)
 * and collects a list of issue phrases along the way. The score, title, level and summary are then
 * derived from those issues and from the item's score.
 */
#include "analysis/photo_verdict.h"

#include <QLocale>

#include <cmath>

#include "analysis/photo_item.h"
#include "analysis/settings_field.h"

std::int64_t PhotoVerdict::percentScore(double combinedScore) {
    // std::round sends halves away from zero. For example, 1.2 gives 120, which is limited to 100,
    // and -0.3 gives -30, which becomes 0.
    const double v = std::round(combinedScore * 100);
    // A NaN fails every comparison, so the negated test catches it together with zero and negative
    // values.
    if (!(v > 0)) return 0;  // also NaN
    if (v >= 100) return 100;
    return static_cast<std::int64_t>(v);
}

PhotoVerdict::PhotoVerdict(const PhotoItem& item, std::optional<std::int64_t> groupSize) {
    // issues collects the phrases for the summary, and each check keeps its own shorter value.
    std::vector<QString> issues;
    const auto add = [&](const QString& id, const QString& value, Level lineLevel) {
        checks.push_back(Check{id, value, lineLevel});
    };

    const QString focus = QStringLiteral("Foco");
    if (item.isOutOfFocus) {
        add(focus, QStringLiteral("fora de foco"), Level::bad);
        issues.push_back(QStringLiteral("fora de foco"));
    } else {
        add(focus, QStringLiteral("nítida"), Level::good);
    }

    const QString exposureLabel = QStringLiteral("Exposição");
    // A too-dark photo takes precedence over a too-bright one, so exposure gets only one line.
    if (item.isTooDark) {
        add(exposureLabel, QStringLiteral("muito escura"), Level::warn);
        issues.push_back(QStringLiteral("muito escura"));
    } else if (item.isTooBright) {
        add(exposureLabel, QStringLiteral("estourada"), Level::warn);
        issues.push_back(QStringLiteral("estourada"));
    } else {
        add(exposureLabel, QStringLiteral("equilibrada"), Level::good);
    }

    const QString horizon = QStringLiteral("Horizonte");
    // Without an analysis or a measured angle, the line is neutral whatever isTilted says.
    if (!item.analysis || !item.analysis->horizonDegrees) {
        add(horizon, QStringLiteral("não medido"), Level::neutral);
    } else if (item.isTilted) {
        // Point decimal and explicit sign, whatever the process locale.
        QString degrees = QLocale::c().toString(*item.analysis->horizonDegrees, 'f', 1);
        // The C locale already writes a '-' on negative values, so only the others get a '+': 2.34
        // gives "+2.3".
        if (!degrees.startsWith(QLatin1Char('-'))) degrees.prepend(QLatin1Char('+'));
        add(horizon, QStringLiteral("torto (") + degrees + QStringLiteral("°)"), Level::warn);
        issues.push_back(QStringLiteral("horizonte torto"));
    } else {
        add(horizon, QStringLiteral("reto"), Level::good);
    }

    const QString eyes = QStringLiteral("Olhos");
    if (!item.analysis || item.analysis->faces.empty()) {
        add(eyes, QStringLiteral("sem rostos"), Level::neutral);
    } else if (item.hasClosedEyes) {
        // A mixed eye state reads as someone blinking; any other closed-eye state reads as closed
        // eyes.
        const bool blinking = item.photoEyeState == PhotoEyeState::mixed;
        add(eyes, blinking ? QStringLiteral("alguém piscando") : QStringLiteral("fechados"), Level::bad);
        issues.push_back(blinking ? QStringLiteral("alguém piscando") : QStringLiteral("olhos fechados"));
    } else if (item.hasUncertainEyes) {
        add(eyes, QStringLiteral("incertos"), Level::warn);
        issues.push_back(QStringLiteral("olhos incertos"));
    } else if (item.photoEyeState == PhotoEyeState::unknown) {
        // Faces too small, turned, below the confidence gate or in an unreliable photo.
        add(eyes, QStringLiteral("sem leitura"), Level::neutral);
    } else {
        add(eyes, QStringLiteral("abertos"), Level::good);
    }

    if (item.hasLookingAway) {
        add(QStringLiteral("Olhar"), QStringLiteral("não olhando"), Level::warn);
        issues.push_back(QStringLiteral("alguém não olha para a câmera"));
    }
    if (item.hasCroppedFace) {
        add(QStringLiteral("Enquadramento"), QStringLiteral("rosto cortado"), Level::warn);
        issues.push_back(QStringLiteral("rosto cortado"));
    }
    if (item.hasUnwantedExpression()) {
        add(QStringLiteral("Expressão"), QStringLiteral("indesejada"), Level::warn);
        issues.push_back(QStringLiteral("expressão indesejada"));
    } else if (item.expression == PhotoExpression::smiling) {
        add(QStringLiteral("Expressão"), QStringLiteral("sorrindo"), Level::good);
    }

    const QString duplicate = QStringLiteral("Duplicata");
    if (item.duplicateMatch) {
        // The stored match distance is compared against the current identical setting, so a change
        // to that setting can change this label.
        const bool identical = item.duplicateMatch->distance <=
                               static_cast<float>(ANALYSIS_SETTING(duplicate.identicalDistance));
        add(duplicate, identical ? QStringLiteral("idêntica") : QStringLiteral("quase idêntica"),
            Level::warn);
    } else if (item.groupKind == PhotoGroupKind::duplicate) {
        add(duplicate, QStringLiteral("parecida com outra"), Level::warn);
    } else {
        add(duplicate, QStringLiteral("nenhuma"), Level::good);
    }

    score = percentScore(item.combinedScore);

    // Out-of-focus or closed eyes make the verdict bad whatever else applies, and any other issue
    // makes it a warning. With no issues it is good, titled "Ótima" from a score of 75 up.
    if (item.isOutOfFocus || item.hasClosedEyes) {
        title = QStringLiteral("Com problema");
        level = Level::bad;
    } else if (!issues.empty()) {
        title = QStringLiteral("Atenção");
        level = Level::warn;
    } else {
        title = score >= 75 ? QStringLiteral("Ótima") : QStringLiteral("Boa");
        level = Level::good;
    }

    if (!issues.empty()) {
        QString joined;
        for (std::size_t i = 0; i < issues.size(); ++i) {
            if (i > 0) joined += QStringLiteral(", ");
            joined += issues[i];
        }
        // joined cannot be empty here because issues is not empty; only its first character is
        // capitalised.
        joined[0] = joined[0].toUpper();
        summary = joined + QLatin1Char('.');
    } else {
        summary = QStringLiteral("Nítida e bem exposta");
        // The best-of-scene phrase appears only when the caller passed a group size of two or more
        // and this item is the key photo.
        if (groupSize && *groupSize >= 2 && item.isKeyPhoto)
            summary += QStringLiteral(" e a melhor das ") + QString::number(*groupSize) +
                       QStringLiteral(" desta cena");
        summary += QLatin1Char('.');
    }
}
