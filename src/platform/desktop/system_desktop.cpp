/*
 * Implements the real Desktop with Qt widgets. Folder and save panels share firstSelected, which
 * installs a proxy that shows size, type and date in pt-BR, then widens the panel. Alerts are
 * QMessageBoxes. Revealing goes through FileManagerReveal with xdg-open as the folder opener, and
 * opening a file uses xdg-open directly. Every dialog is modal to parentWindow().
 */
#include "platform/desktop/system_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTranslator>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "platform/desktop/file_manager_reveal.h"

namespace {

// Widths and heights in pixels. The alert width feeds the spacer in confirm, and the panel sizes
// are the minimum for file dialogs.
constexpr int alertWidth = 420;
constexpr int panelWidth = 880;
constexpr int panelHeight = 540;
constexpr int sidebarWidth = 170;

// The panel's columns of a file in pt-BR, whatever the process locale: the
// toolkit names the type in English (its translation lacks these names) and
// writes the size and the date in the process locale.
class PortugueseFileDetails final : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display text of valid indexes is rewritten, and only when the source really is a
    // QFileSystemModel. Other roles and models pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
            case sizeColumn:
                // Folders fall through to the toolkit's text for the size column.
                if (files->isDir(source)) break;
                return brazil.formattedDataSize(files->size(source));
            case typeColumn:
                // Empty, as the toolkit's, until the panel's thread has read the entry.
                if (QIdentityProxyModel::data(index, role).toString().isEmpty()) break;
                // Uses the pt-BR type name, for example "photo.jpg" gives "Arquivo JPG" and
                // "README" gives "Arquivo".
                return typeName(files->fileInfo(source));
            case dateColumn:
                // Uses the short date format of pt-BR whatever the process locale is.
                return brazil.toString(files->lastModified(source), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }

  private:
    // The columns of QFileSystemModel.
    static constexpr int sizeColumn = 1;
    static constexpr int typeColumn = 2;
    static constexpr int dateColumn = 3;

    // QFileInfo's isDir and isFile follow symbolic links, so a link to a folder or file takes
    // those branches. "Atalho" is left for links that resolve to neither.
    static QString typeName(const QFileInfo& info) {
        if (info.isDir()) return QStringLiteral("Pasta");
        if (info.isFile())
            return info.suffix().isEmpty() ? QStringLiteral("Arquivo")
                                           : QStringLiteral("Arquivo ") + info.suffix().toUpper();
        if (info.isSymLink()) return QStringLiteral("Atalho");
        return QStringLiteral("Desconhecido");
    }
};

std::optional<QString> firstSelected(QFileDialog& dialog) {
    // The dialog owns the proxy as its parent, so the proxy is freed with the dialog.
    dialog.setProxyModel(new PortugueseFileDetails(&dialog));
    // Room for the pt-BR column titles and the sidebar's names.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(panelWidth, panelHeight)));
    // Either child may be absent, and each layout tweak is then skipped.
    if (auto* list = dialog.findChild<QTreeView*>()) {
        list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Column 0, the name, takes the spare width, while the others fit their contents.
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* splitter = dialog.findChild<QSplitter*>())
        splitter->setSizes({sidebarWidth, panelWidth - sidebarWidth});
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    // A cancelled dialog, no selection or an empty first path all give nullopt.
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    return chosen.front();
}

// xdg-open picks the application and exits non-zero when there is none. It
// may wait for the application to close; the process is the application
// object's child, so quitting ends the wait (not the application it started).
void openWithXdgOpen(const QString& path, std::function<void(bool opened)> done) {
    // Parented to the application object so the process lives on after this function returns.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    // Shared by the two handlers so `done` runs at most once, whichever signal fires first.
    auto told = std::make_shared<bool>(false);
    const auto tell = [opener, told, done = std::move(done)](bool opened) {
        if (*told) return;
        *told = true;
        if (done) done(opened);
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::finished, opener, [tell](int code, QProcess::ExitStatus status) {
        // Counts as opened only on a normal exit with code 0. A crash or a non-zero code reports
        // false.
        tell(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [tell](QProcess::ProcessError error) {
        // Only a failure to start reports here. The other errors leave the answer to the finished
        // handler.
        if (error == QProcess::FailedToStart) tell(false);
    });
    opener->start(QStringLiteral("xdg-open"), {path});
}

}  // namespace

bool SystemDesktop::installToolkitTranslation() {
    // The translator is owned by the application object once installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Looks up qtbase translation files for pt-BR, joined with "_", in Qt's own translations
    // directory.
    if (!translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted when nothing loads, so a failed lookup leaves no translator behind.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

QWidget* SystemDesktop::parentWindow() const {
    // QPointer turns null once the set window is destroyed, so the active window is used then.
    // When that is also null, the dialog has no parent.
    return m_window ? m_window.data() : QApplication::activeWindow();
}

std::optional<QString> SystemDesktop::chooseFolder(const FolderPanel& panel) {
    QFileDialog dialog(parentWindow(), panel.message);
    dialog.setFileMode(QFileDialog::Directory);
    // An empty directory leaves the dialog at its own starting folder.
    if (!panel.directory.isEmpty()) dialog.setDirectory(panel.directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // ReadOnly turns off creating folders, which is the case when the panel does not allow it.
    dialog.setOption(QFileDialog::ReadOnly, !panel.canCreateDirectories);
    dialog.setLabelText(QFileDialog::Accept, panel.prompt.isEmpty() ? QStringLiteral("Abrir") : panel.prompt);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Pasta:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    return firstSelected(dialog);
}

std::optional<QString> SystemDesktop::chooseSaveFile(const SavePanel& panel) {
    QFileDialog dialog(parentWindow(), panel.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!panel.nameFilter.isEmpty()) dialog.setNameFilter(panel.nameFilter);
    if (!panel.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(panel.defaultSuffix);
    if (!panel.directory.isEmpty()) dialog.setDirectory(panel.directory);
    // Called even with an empty name, which leaves the name field empty.
    dialog.selectFile(panel.suggestedName);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Salvar"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Salvar em:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    return firstSelected(dialog);
}

bool SystemDesktop::confirm(const Alert& alert) {
    QMessageBox box(parentWindow());
    box.setIcon(alert.warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(alert.message);
    box.setInformativeText(alert.informativeText);
    QPushButton* first = box.addButton(alert.firstButton, QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(alert.secondButton, QMessageBox::RejectRole);
    // Enter picks the first button, and Escape or closing the box picks the second.
    box.setDefaultButton(first);
    box.setEscapeButton(second);
    // Qt sizes the informative text to a narrow column; a spacer under it gives
    // a long sentence the width of a usual alert.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(alertWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
    // Any answer other than the first button, including closing the box, returns false.
    return box.clickedButton() == first;
}

void SystemDesktop::revealItems(const QStringList& paths, std::function<void(bool shown)> done) {
    FileManagerReveal::reveal(
        paths, QDBusConnection::sessionBus(),
        [](const QUrl& folder, FileManagerReveal::Done opened) {
            // The opener turns the folder URL back into a local path for xdg-open.
            openWithXdgOpen(folder.toLocalFile(), std::move(opened));
        },
        std::move(done));
}

void SystemDesktop::openWithDefaultApp(const QString& path, std::function<void(bool opened)> done) {
    openWithXdgOpen(path, std::move(done));
}

void SystemDesktop::setClipboardText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared before setting, so only the new text is left, as text and image replace each other
    // in FakeDesktop.
    clipboard->clear();
    clipboard->setText(text);
}

void SystemDesktop::setClipboardImage(const QImage& image) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image);
}
