#include "app/FileDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>

namespace qmv {

namespace {

const char* const kTypesProperty = "qmvFileTypePatterns";

// Patterns for the model: "*.*" means every file, with a dot or without.
QStringList ModelPatterns(const QStringList& patterns) {
    if (patterns.contains("*.*") || patterns.contains("*"))
        return {};
    return patterns;
}

void ApplyFileType(QFileDialog* dialog, int index) {
    const QList<QVariant> types = dialog->property(kTypesProperty).toList();
    if (index < 0 || index >= types.size())
        return;
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
        model->setNameFilterDisables(false);
        model->setNameFilters(ModelPatterns(types.at(index).toStringList()));
    }
}

} // namespace

QList<FileType> ParseFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QList<FileType> types;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        types.append({parts.at(i), parts.at(i + 1).split(';', Qt::SkipEmptyParts)});
    return types;
}

void SetUpFileDialog(QFileDialog* dialog, const QString& filter, int filterIndex) {
    // The toolkit's own dialog rather than the desktop's: the same on every
    // desktop, and filters and names behave the same way everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QList<FileType> types = ParseFilter(filter);
    QStringList texts;
    QList<QVariant> patterns;
    for (const FileType& type : types) {
        texts.append(type.Text);
        patterns.append(type.Patterns);
    }
    dialog->setProperty(kTypesProperty, patterns);
    dialog->setNameFilters(texts);
    const int index = std::clamp(filterIndex - 1, 0, static_cast<int>(texts.size()) - 1);
    if (!texts.isEmpty())
        dialog->selectNameFilter(texts.at(index));

    if (auto* combo = dialog->findChild<QComboBox*>("fileTypeCombo")) {
        // The dialog would otherwise rewrite the extension of the typed name
        // when the type changes ("park.SV4" becoming "park.*").
        QObject::disconnect(combo, SIGNAL(activated(int)), dialog, SLOT(_q_useNameFilter(int)));
        QObject::connect(combo, &QComboBox::activated, dialog, [dialog](int i) { ApplyFileType(dialog, i); });
    }
    ApplyFileType(dialog, index);
}

QString RunFileDialog(QFileDialog* dialog, const QString& startPath) {
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    const int result = dialog->exec();
    // A name typed and accepted with Enter can leave the completion list
    // open after the dialog has gone, where it would swallow the next key.
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"); name && name->completer())
        name->completer()->popup()->hide();
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace qmv
