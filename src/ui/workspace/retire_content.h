#pragma once

#include <QApplication>
#include <QLayout>
#include <QWidget>

// Takes content that new content has replaced out of `layout` and deletes it
// later. A control of it that holds the focus lets go of it first: handed on
// to the next control, the focus would scroll the verdict panel to show that
// one. Main thread.
inline void retireContent(QLayout* layout, QWidget* old) {
    layout->removeWidget(old);
    if (QWidget* focused = QApplication::focusWidget(); focused && old->isAncestorOf(focused))
        focused->clearFocus();
    old->hide();
    old->deleteLater();
}
