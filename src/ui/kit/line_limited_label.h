#pragma once

// A word-wrapped plain text of at most a given number of lines: when the text
// needs more at the label's width, the last line shown ends in "…" and the
// label's tooltip holds the whole text. The label is as tall as the lines it
// shows, so no line is ever cut in half. Main thread.

#include <QLabel>

class LineLimitedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    // The whole text; text() is what is shown.
    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text);
    // The text is cut to fit its lines.
    bool isCut() const { return text() != m_full; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void fit();

    const int m_maxLines;
    QString m_full;
};
