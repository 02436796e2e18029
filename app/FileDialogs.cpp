#include "app/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace qmv {

namespace {

const char* const kTypesProperty = "qmvFileTypes";

QList<FileType> TypesOf(const QFileDialog* dialog) {
    QList<FileType> types;
    for (const QVariant& v : dialog->property(kTypesProperty).toList()) {
        const QStringList parts = v.toStringList();
        types.append({parts.value(0), parts.mid(1)});
    }
    return types;
}

// Patterns for the model: "*.*" means every file, with a dot or without.
QStringList ModelPatterns(const QStringList& patterns) {
    if (patterns.contains("*.*") || patterns.contains("*"))
        return {};
    return patterns;
}

// The extension a Save adds to a name typed without one: that of a type
// with one plain pattern ("*.SV4"), none for all files.
QString SuffixOf(const QStringList& patterns) {
    if (patterns.size() != 1 || !patterns.first().startsWith("*."))
        return {};
    const QString suffix = patterns.first().mid(2);
    return suffix.contains(QRegularExpression("[*?\\[]")) ? QString() : suffix;
}

// The dialog's own file model, which it hands to its proxy.
QFileSystemModel* FileModel(QFileDialog* dialog) {
    QAbstractProxyModel* proxy = dialog->proxyModel();
    return proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
}

void ApplyFileType(QFileDialog* dialog, const QString& text) {
    for (const FileType& type : TypesOf(dialog)) {
        if (type.Text != text)
            continue;
        if (QFileSystemModel* model = FileModel(dialog)) {
            model->setNameFilterDisables(false);
            model->setNameFilters(ModelPatterns(type.Patterns));
        }
        if (dialog->acceptMode() == QFileDialog::AcceptSave)
            dialog->setDefaultSuffix(SuffixOf(type.Patterns));
        return;
    }
}

// Keeps the name the player typed while the dialog is shown. The dialog
// rewrites its extension when the type changes ("park.SV4" becoming
// "park.*"); the name noted at the player's last key or click, just before
// the change, is put back.
class TypedName : public QObject {
public:
    explicit TypedName(QFileDialog* dialog) : QObject(dialog), dialog_(dialog) {
        qApp->installEventFilter(this);
        connect(dialog, &QFileDialog::filterSelected, this, [this] { Restore(); });
        Note();
    }
    ~TypedName() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            if (Inside(qobject_cast<QWidget*>(watched)))
                Note();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool Inside(const QWidget* w) const {
        for (; w; w = w->parentWidget())
            if (w == dialog_)
                return true;
        return false;
    }
    QString Name() const { return QFileInfo(dialog_->selectedFiles().value(0)).fileName(); }
    void Note() {
        if (dialog_)
            name_ = Name();
    }
    void Restore() {
        if (!dialog_ || dialog_->acceptMode() != QFileDialog::AcceptSave || name_.isEmpty())
            return;
        if (Name() != name_)
            dialog_->selectFile(name_);
    }

    QPointer<QFileDialog> dialog_;
    QString name_;
};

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
    // A proxy of our own gives the views the dialog's file model unchanged
    // and lets us set the model's name patterns.
    dialog->setProxyModel(new QIdentityProxyModel(dialog));
    const QList<FileType> types = ParseFilter(filter);
    QStringList texts;
    QList<QVariant> stored;
    for (const FileType& type : types) {
        texts.append(type.Text);
        stored.append(QStringList{type.Text} + type.Patterns);
    }
    dialog->setProperty(kTypesProperty, stored);
    dialog->setNameFilters(texts);
    // The dialog has set its own patterns by the time it reports the type.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog](const QString& text) { ApplyFileType(dialog, text); });
    if (texts.isEmpty())
        return;
    const QString selected = texts.at(std::clamp(filterIndex - 1, 0, static_cast<int>(texts.size()) - 1));
    dialog->selectNameFilter(selected);
    ApplyFileType(dialog, selected);
}

QString RunFileDialog(QFileDialog* dialog, const QString& startPath) {
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    int result;
    {
        TypedName typed(dialog);
        result = dialog->exec();
    }
    // A name typed and accepted with Enter can leave the completion list
    // open after the dialog has gone, where it would swallow the next key.
    // The dialog was modal, so any popup still open is one of its own.
    for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
        QApplication::activePopupWidget()->hide();
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace qmv
