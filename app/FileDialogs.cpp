#include "app/FileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <algorithm>

#include "platform/Errors.h"
#include "platform/Files.h"

namespace qmv {

namespace {

const char* const kTypesProperty = "qmvFileTypes";
// The file name the dialog was shown with, which gets no extension added.
const char* const kFilledNameProperty = "qmvFilledName";

// A dialog's file types as the toolkit holds text.
struct DialogType {
    QString Text;
    QStringList Patterns;
};

QList<DialogType> TypesOf(const QFileDialog* dialog) {
    QList<DialogType> types;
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

// The extension a Save adds to a name typed without one.
QString SuffixOf(const QStringList& patterns) {
    FileType type;
    for (const QString& pattern : patterns)
        type.patterns.push_back(pattern.toStdString());
    return QString::fromStdString(AddedExtension(type));
}

// The dialog's own file model, which it hands to its proxy.
QFileSystemModel* FileModel(QFileDialog* dialog) {
    QAbstractProxyModel* proxy = dialog->proxyModel();
    return proxy ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
}

QLineEdit* NameField(QFileDialog* dialog) { return dialog->findChild<QLineEdit*>("fileNameEdit"); }

// The selected type's extension, unless the name field still holds the
// name the program filled in: that one names the file as it is.
void UpdateSuffix(QFileDialog* dialog) {
    if (dialog->acceptMode() != QFileDialog::AcceptSave)
        return;
    const QString filled = dialog->property(kFilledNameProperty).toString();
    const QLineEdit* field = NameField(dialog);
    if (!filled.isEmpty() && field && field->text() == filled) {
        dialog->setDefaultSuffix({});
        return;
    }
    const QString selected = dialog->selectedNameFilter();
    for (const DialogType& type : TypesOf(dialog))
        if (type.Text == selected)
            dialog->setDefaultSuffix(SuffixOf(type.Patterns));
}

void ApplyFileType(QFileDialog* dialog, const QString& text) {
    for (const DialogType& type : TypesOf(dialog)) {
        if (type.Text != text)
            continue;
        if (QFileSystemModel* model = FileModel(dialog)) {
            model->setNameFilterDisables(false);
            model->setNameFilters(ModelPatterns(type.Patterns));
        }
        UpdateSuffix(dialog);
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

TSaveDialog::TSaveDialog(QWidget* parent) : QFileDialog(parent) { setAcceptMode(AcceptSave); }

void TSaveDialog::accept() {
    // The name as it will be saved, and as typed before the extension was
    // added: either may be a device the player meant.
    const QString chosen = selectedFiles().value(0);
    QStringList names{chosen};
    const QString suffix = defaultSuffix().isEmpty() ? QString() : "." + defaultSuffix();
    if (!suffix.isEmpty() && chosen.endsWith(suffix))
        names.prepend(chosen.chopped(suffix.size()));
    for (const QString& name : names) {
        if (!name.isEmpty() && KindOf(PathFromUtf8(name.toStdString())) == PathKind::Other) {
            Refused = name;
            done(Rejected);
            return;
        }
    }
    QFileDialog::accept();
}

void SetUpFileDialog(QFileDialog* dialog, const FileDialogTypes& fileTypes) {
    // The toolkit's own dialog rather than the desktop's: the same on every
    // desktop, and filters and names behave the same way everywhere.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A proxy of our own gives the views the dialog's file model unchanged
    // and lets us set the model's name patterns.
    dialog->setProxyModel(new QIdentityProxyModel(dialog));
    QStringList texts;
    QList<QVariant> stored;
    for (const FileType& type : ParseFilter(fileTypes.filter)) {
        QStringList entry{QString::fromStdString(type.text)};
        for (const std::string& pattern : type.patterns)
            entry.append(QString::fromStdString(pattern));
        texts.append(entry.first());
        stored.append(entry);
    }
    dialog->setProperty(kTypesProperty, stored);
    dialog->setNameFilters(texts);
    if (QLineEdit* field = NameField(dialog))
        QObject::connect(field, &QLineEdit::textChanged, dialog, [dialog] { UpdateSuffix(dialog); });
    // The dialog has set its own patterns by the time it reports the type.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog](const QString& text) { ApplyFileType(dialog, text); });
    if (texts.isEmpty())
        return;
    const QString selected = texts.at(std::clamp(fileTypes.defaultIndex - 1, 0, static_cast<int>(texts.size()) - 1));
    dialog->selectNameFilter(selected);
    ApplyFileType(dialog, selected);
}

std::filesystem::path LocalPathOf(const QUrl& url) {
    // The encoded form keeps every byte of the name as %XX.
    QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!url.host().isEmpty())
        bytes.prepend("//" + url.host(QUrl::FullyEncoded).toLatin1());
    return std::filesystem::path(bytes.toStdString());
}

QString RunFileDialog(QFileDialog* dialog, const QString& startPath) {
    dialog->setProperty(kFilledNameProperty, QFileInfo(startPath).fileName());
    if (!startPath.isEmpty())
        dialog->selectFile(startPath);
    UpdateSuffix(dialog);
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
    if (auto* save = dynamic_cast<TSaveDialog*>(dialog); save && !save->Refused.isEmpty()) {
        const std::string refused = save->Refused.toStdString();
        save->Refused.clear();
        ThrowCannotCreate(refused, kNotARegularFile);
    }
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace qmv
