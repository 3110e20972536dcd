#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/desktop/system_desktop.h"

namespace {

// Runs `act` on the first modal dialog of type T once it is shown.
template <class T>
void whenShown(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

QPushButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* b : box->buttons())
        if (b->text() == title) return qobject_cast<QPushButton*>(b);
    return nullptr;
}

}  // namespace

TEST(SystemDesktopTest, AlertsShowTheTextsAndAnswerWithTheChosenButton) {
    SystemDesktop desktop;
    Alert alert;
    alert.warning = true;
    alert.message = QStringLiteral("Começar a triagem do zero?");
    alert.informativeText = QStringLiteral("Apaga as marcas de 3 foto(s) desta pasta.");
    alert.firstButton = QStringLiteral("Apagar marcas");
    alert.secondButton = QStringLiteral("Cancelar");
    QString seen;
    bool firstIsDefault = false;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        seen = box->text() + '|' + box->informativeText();
        firstIsDefault = box->defaultButton() == buttonTitled(box, alert.firstButton);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        buttonTitled(box, alert.firstButton)->click();
    });
    EXPECT_TRUE(desktop.confirm(alert));
    EXPECT_EQ(seen, alert.message + '|' + alert.informativeText);
    EXPECT_TRUE(firstIsDefault);

    whenShown<QMessageBox>([&](QMessageBox* box) { buttonTitled(box, alert.secondButton)->click(); });
    EXPECT_FALSE(desktop.confirm(alert));
    whenShown<QMessageBox>([](QMessageBox* box) { box->reject(); });  // Esc
    EXPECT_FALSE(desktop.confirm(alert));
}

TEST(SystemDesktopTest, PanelsReturnTheChosenPathOrNothing) {
    QTemporaryDir dir;
    SystemDesktop desktop;
    FolderPanel folder;
    folder.message = QStringLiteral("Escolha a pasta da pré-seleção. As fotos serão copiadas para lá.");
    folder.prompt = QStringLiteral("Copiar");
    QString title;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Copiar"));
        dialog->setDirectory(dir.path());
        dialog->selectFile(dir.path());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<QString> chosen = desktop.chooseFolder(folder);
    EXPECT_EQ(title, folder.message);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QDir(*chosen).canonicalPath(), QDir(dir.path()).canonicalPath());

    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(desktop.chooseFolder(folder));

    SavePanel save;
    save.suggestedName = QStringLiteral("Casamento - triagem.csv");
    save.nameFilter = QStringLiteral("CSV (*.csv)");
    save.defaultSuffix = QStringLiteral("csv");
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(dir.path());
        dialog->selectFile(dir.filePath(QStringLiteral("Casamento - triagem")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(desktop.chooseSaveFile(save), dir.filePath(QStringLiteral("Casamento - triagem.csv")));
}
