#pragma once

// Text drawn in colours of the standard set (the purple of the duplicate box,
// the red and orange of the analysis panel's warnings, the badges' colours),
// which the theme's text tones do not name. Two shapes:
// - a text: one text in one colour, wrapping at word boundaries;
// - badges: each piece a capsule of its text in its colour on that colour at
//   0.18, 8 apart, in order; a row that does not fit the width goes on below
//   rather than clipping a badge.
// Sized to its text at any width, so it is never clipped. Main thread.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

class PaintedText final : public QWidget {
    Q_OBJECT
  public:
    struct Piece {
        QString text;
        QColor color;
    };

    PaintedText(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    // The badges of `pieces` in `font`.
    static PaintedText* badges(std::vector<Piece> pieces, const QFont& font, QWidget* parent = nullptr);

    const std::vector<Piece>& pieces() const { return m_pieces; }
    bool isBadges() const { return m_isBadges; }
    // Where each badge goes at `width` (empty for a text).
    std::vector<QRectF> badgeLayout(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PaintedText(std::vector<Piece> pieces, const QFont& font, bool isBadges, QWidget* parent);
    QSizeF badgeSize(const Piece& piece) const;

    std::vector<Piece> m_pieces;
    QFont m_font;
    bool m_isBadges;
};
