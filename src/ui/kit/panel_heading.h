#pragma once

// The small heading above a group of rows: 11 px semibold, letter spacing 1.1,
// in textTertiary. The text is shown as given (callers pass the case they want).

#include <QLabel>

class PanelHeading : public QLabel {
    Q_OBJECT
  public:
    explicit PanelHeading(const QString& text, QWidget* parent = nullptr);

    // The heading's font, for delegates that draw one.
    static QFont headingFont();
};
