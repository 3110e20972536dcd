#pragma once

// The verdict of one photo as the verdict panel and the compare cards show
// it, and its small parts:
//   LevelIcon      the symbol of a level on a faint disc of its colour, 20 × 20;
//   ScoreRing      the score 0…100 inside a ring filled clockwise from the top, 72 × 72;
//   CheckRow       one check: its level, its label and its value on one line;
//   VerdictSummary the ring beside the title and summary, over the list of checks.
// Main thread.

#include <QColor>
#include <QWidget>

#include "analysis/photo_verdict.h"

class LevelIcon final : public QWidget {
    Q_OBJECT
  public:
    explicit LevelIcon(PhotoVerdict::Level level, QWidget* parent = nullptr);
    PhotoVerdict::Level level() const { return m_level; }
    QSize sizeHint() const override { return {kSide, kSide}; }
    static void paint(QPainter& painter, const QRectF& square, PhotoVerdict::Level level);
    // The symbol of a level ("checkmark", "exclamationmark", "xmark", "minus");
    // its colour is Color::forLevel.
    static QString symbol(PhotoVerdict::Level level);
    static constexpr int kSide = 20;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PhotoVerdict::Level m_level;
};

class ScoreRing final : public QWidget {
    Q_OBJECT
  public:
    ScoreRing(std::int64_t score, const QColor& color, QWidget* parent = nullptr);
    std::int64_t score() const { return m_score; }
    QSize sizeHint() const override { return {kSide, kSide}; }
    static constexpr int kSide = 72;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::int64_t m_score;
    QColor m_color;
};

class CheckRow final : public QWidget {
    Q_OBJECT
  public:
    explicit CheckRow(const PhotoVerdict::Check& check, QWidget* parent = nullptr);
};

class VerdictSummary final : public QWidget {
    Q_OBJECT
  public:
    explicit VerdictSummary(const PhotoVerdict& verdict, QWidget* parent = nullptr);

    // A rule follows the check unless it is the last one (compared by id).
    static bool ruleAfter(const PhotoVerdict& verdict, std::size_t index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* m_checks;
};
