/*
 * Tests SystemDesktop's dialogs and its two launcher calls. confirm, chooseFolder and
 * chooseSaveFile block in a modal loop, so each test first arms whenShown. Its timer polls every
 * 10 ms for an active modal widget of the wanted type, then runs the test's action on it,
 * clicking, accepting or rejecting so that the blocking call returns. The launcher tests swap PATH
 * for a temporary folder holding a shell-script xdg-open. They then process events until the
 * callback reports whether an application opened the file or folder.
 */
#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <optional>

#include "platform/desktop/system_desktop.h"

namespace {

// Runs `act` on the first modal dialog of type T once it is shown.
template <class T>
void whenShown(std::function<void(T*)> act) {
    // The timer has no parent; once the dialog is found it removes itself through deleteLater.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Until the dialog is up, the active modal widget is null or of another type and
        // qobject_cast yields null, so the timer simply fires again.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopping before act matters: act may spin the event loop (detailsOf does), and a
            // still-running timer would then call act a second time on the same dialog.
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Finds a button by its visible text and returns null when no button has that text or it is not a
// QPushButton; the callers dereference the result without checking.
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
    // Armed before confirm, since confirm does not return until the box is closed.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        seen = box->text() + '|' + box->informativeText();
        // The first button is expected to be the default one, so pressing Enter answers with it.
        firstIsDefault = box->defaultButton() == buttonTitled(box, alert.firstButton);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        buttonTitled(box, alert.firstButton)->click();
    });
    // Clicking the first button makes confirm return true; the second button and Esc (reject) are
    // both expected to give false.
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
    folder.directory = dir.path();
    QString title;
    QString openedAt;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        // canonicalPath resolves symlinks, so a temporary path reached through a link still
        // compares equal.
        openedAt = dialog->directory().canonicalPath();
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Copiar"));
        // Selecting the folder itself and then accepting stands for the user confirming that
        // folder.
        dialog->selectFile(dir.path());
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const std::optional<QString> chosen = desktop.chooseFolder(folder);
    EXPECT_EQ(title, folder.message);
    EXPECT_EQ(openedAt, QDir(dir.path()).canonicalPath());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QDir(*chosen).canonicalPath(), QDir(dir.path()).canonicalPath());

    // A rejected panel yields no path.
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(desktop.chooseFolder(folder));

    SavePanel save;
    save.suggestedName = QStringLiteral("Casamento - triagem.csv");
    save.nameFilter = QStringLiteral("CSV (*.csv)");
    save.defaultSuffix = QStringLiteral("csv");
    save.directory = dir.path();
    openedAt.clear();
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        openedAt = dialog->directory().canonicalPath();
        QMetaObject::invokeMethod(dialog, "accept");  // the suggested name, where the panel opened
    });
    // The saved path is expected to join the folder the panel opened in with the suggested name,
    // unchanged.
    const std::optional<QString> saved = desktop.chooseSaveFile(save);
    EXPECT_EQ(openedAt, QDir(dir.path()).canonicalPath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(*saved).dir().canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_EQ(QFileInfo(*saved).fileName(), QStringLiteral("Casamento - triagem.csv"));
}

// Whatever the process locale, the panels name a file's type and write its
// size and date in pt-BR.
TEST(SystemDesktopTest, PanelsShowTheDetailsOfAFileInPortuguese) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Cerimônia")));
    QFile photo(dir.filePath(QStringLiteral("IMG_0001.jpg")));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    // 1536 × 1024 bytes is exactly 1.5 MiB, which pt-BR writes with a decimal comma as "1,50 MiB".
    photo.write(QByteArray(1536 * 1024, 'x'));
    photo.close();
    // The expected dates are formatted with this locale in short format, the form the date column
    // is expected to show whatever the process locale is.
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);

    // The size, type and date columns of `name` in the dialog's list, once
    // the dialog's own thread has read the folder.
    const auto detailsOf = [](QFileDialog* dialog, const QString& name) {
        QStringList details;
        auto* list = dialog->findChild<QTreeView*>();
        const QDeadlineTimer deadline(60000);
        while (list && details.isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                if (model->index(row, 0, list->rootIndex()).data().toString() != name) continue;
                for (int column = 1; column <= 3; ++column)
                    details << model->index(row, column, list->rootIndex()).data().toString();
            }
        }
        return details;
    };
    const QString folderDate = brazil.toString(
        QFileInfo(dir.filePath(QStringLiteral("Cerimônia"))).lastModified(), QLocale::ShortFormat);
    const QString photoDate =
        brazil.toString(photo.fileTime(QFileDevice::FileModificationTime), QLocale::ShortFormat);

    SystemDesktop desktop;
    QStringList folderRow;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        // FolderPanel{} is passed with no folder set, so the action moves the dialog to the
        // temporary folder before reading its rows.
        dialog->setDirectory(dir.path());
        folderRow = detailsOf(dialog, QStringLiteral("Cerimônia"));
        dialog->reject();
    });
    EXPECT_FALSE(desktop.chooseFolder(FolderPanel{}));
    // A folder row is expected to have an empty size, the type "Pasta" and the pt-BR date.
    EXPECT_EQ(folderRow, QStringList({QString(), QStringLiteral("Pasta"), folderDate}));

    QStringList photoRow;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(dir.path());
        photoRow = detailsOf(dialog, QStringLiteral("IMG_0001.jpg"));
        dialog->reject();
    });
    // The photo's row is read from the save panel, whose list shows plain files.
    EXPECT_FALSE(desktop.chooseSaveFile(SavePanel{}));
    EXPECT_EQ(photoRow, QStringList({QStringLiteral("1,50 MiB"), QStringLiteral("Arquivo JPG"), photoDate}));
}

// Opening with the default application tells whether one opened the file:
// xdg-open exits non-zero when none does, and may be missing altogether.
TEST(SystemDesktopTest, OpeningTellsWhetherAnApplicationOpenedTheFile) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // PATH is saved here and restored at the end. Meanwhile it points only at the still-empty
    // temporary folder, so at first no xdg-open can be found.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()));
    // Each call uses a fresh SystemDesktop and waits up to 30 seconds for the callback. It returns
    // nullopt if the callback never fires, which then fails the comparison with true or false.
    const auto opened = [](const QString& file) {
        std::optional<bool> told;
        SystemDesktop desktop;
        desktop.openWithDefaultApp(file, [&told](bool ok) { told = ok; });
        const QDeadlineTimer deadline(30000);
        while (!told && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return told;
    };
    EXPECT_EQ(opened(QStringLiteral("/tmp/AnalysisConfig.json")), false) << "no xdg-open at all";

    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // Opens only what ends in .txt, as a desktop with a text editor and nothing for JSON.
    opener.write("#!/bin/sh\ncase \"$1\" in *.txt) exit 0 ;; esac\nexit 3\n");
    opener.close();
    // The owner's execute bit lets the script be run as a program.
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script's non-zero exit for JSON is expected to become false, and its exit 0 for
    // notas.txt true.
    EXPECT_EQ(opened(QStringLiteral("/tmp/AnalysisConfig.json")), false);
    EXPECT_EQ(opened(QStringLiteral("/tmp/notas.txt")), true);
    qputenv("PATH", path);
}

// Without a file manager on the session bus, showing files opens their folder
// through xdg-open, and tells whether that worked.
TEST(SystemDesktopTest, RevealingTellsWhetherTheFolderWasShown) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The bus address names a socket that does not exist inside the temporary folder, so no file
    // manager can answer over the session bus and revealing has to fall back to xdg-open.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            QFile::encodeName(QStringLiteral("unix:path=") + bin.filePath("no-bus")));
    qputenv("PATH", QFile::encodeName(bin.path()));
    const auto shown = [](const QString& file) {
        std::optional<bool> told;
        SystemDesktop desktop;
        desktop.revealItems({file}, [&told](bool ok) { told = ok; });
        const QDeadlineTimer deadline(30000);
        while (!told && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return told;
    };
    EXPECT_EQ(shown(QStringLiteral("/tmp/Entrega/IMG_1.jpg")), false) << "no file manager, no xdg-open";

    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    // A desktop whose file manager opens only the folder "Entrega".
    opener.write("#!/bin/sh\ncase \"$1\" in */Entrega) exit 0 ;; esac\nexit 4\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script accepts only a path ending in /Entrega, so true here shows that the containing
    // folder, not the file itself, is handed to xdg-open.
    EXPECT_EQ(shown(QStringLiteral("/tmp/Entrega/IMG_1.jpg")), true);
    EXPECT_EQ(shown(QStringLiteral("/tmp/Outra/IMG_1.jpg")), false);
    qputenv("PATH", path);
    // isNull tells an unset variable from an empty one, so the original environment is restored
    // exactly.
    if (bus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}
