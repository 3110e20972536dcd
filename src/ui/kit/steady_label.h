#pragma once

// A one-line label for a text that changes often while the room it takes
// seldom does: a count, a progress line. It keeps the size of its text as a
// fixed size, so a new text of the same size repaints the label alone; only a
// text, font or style that changes its size asks the layouts for room again.
// (A plain label asks on every new text, and that lays out every layout up to
// the window.) Set the text through SteadyLabel::setText: QLabel::setText
// called through a base pointer does not refit the label. Main thread.

#include <QLabel>

class SteadyLabel : public QLabel {
    Q_OBJECT
  public:
    explicit SteadyLabel(QWidget* parent = nullptr);
    explicit SteadyLabel(const QString& text, QWidget* parent = nullptr);

    // Replaces the text; the same text does nothing.
    void setText(const QString& text);

    // Keeps the room of the widest of `texts` (with this font), so that a
    // label that switches among them keeps one size. None: the room of the
    // text shown.
    void keepRoomFor(const QStringList& texts);

    // The size a plain label of `text` with this font and margins asks for.
    QSize sizeOf(const QString& text) const;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void fit();

    QStringList m_room;
};
