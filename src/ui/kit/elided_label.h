#pragma once

// A one-line label that cuts its text with an ellipsis when it is narrower
// than the text, and may be made as narrow as its layout wants. The text
// style and tone come from the theme roles, like any label. Main thread.

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text; text() is what fits.
    QString fullText() const { return m_full; }
    void setFullText(const QString& text);
    // The text is cut to fit.
    bool isElided() const { return text() != m_full; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void elide();

    QString m_full;
};
