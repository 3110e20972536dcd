#pragma once

// One compact line with a photo's marks, 4 px apart, at text size 13: the flag
// mark (a rejection wins over a pick), the stars when rated, the colour label
// when set. An unmarked photo gives an empty badge.

#include <QWidget>
#include <optional>

#include "analysis/color_label.h"
#include "analysis/photo_item.h"

// What a badge shows, derived from a photo's marks.
struct MarksBadgeContent {
    enum class Flag { none, picked, rejected };

    Flag flag = Flag::none;
    int stars = 0;  // 0 shows no stars
    std::optional<ColorLabel> label;

    bool isEmpty() const { return flag == Flag::none && stars <= 0 && !label; }
    bool operator==(const MarksBadgeContent&) const = default;

    static MarksBadgeContent of(const PhotoItem& item);
};

class MarksBadge : public QWidget {
    Q_OBJECT
  public:
    explicit MarksBadge(const PhotoItem& item, QWidget* parent = nullptr);

    const MarksBadgeContent& content() const { return m_content; }
    void setItem(const PhotoItem& item);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge's size and drawing, for delegates; an empty badge is 0 × 0.
    static QSizeF sizeFor(const MarksBadgeContent& content);
    static void paint(QPainter& painter, const QPointF& topLeft, const MarksBadgeContent& content);
    // The flag mark's tooltip ("Rejeitada (X)", "Pré-seleção (P)"), empty without a flag.
    static QString flagToolTip(MarksBadgeContent::Flag flag);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    MarksBadgeContent m_content;
};
