#include "app/FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <dirent.h>
#include <sys/stat.h>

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


// The length of the valid UTF-8 sequence at p (end excluded), or 0.
size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = p[0];
    size_t n;
    char32_t c;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, c = b & 0x07;
    else
        return 0;
    if (static_cast<size_t>(end - p) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode.
    if ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return n;
}

QString TextOfBytes(const std::string& bytes) {
    QString text;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (const size_t n = Utf8Length(p, end)) {
            text += QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
            p += n;
        } else {
            text += QChar(static_cast<char16_t>(0xDC00 + *p++));
        }
    }
    return text;
}

std::string BytesOfText(const QString& text) {
    std::string bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool escaped = i < text.size() && text[i].unicode() >= 0xDC80 && text[i].unicode() <= 0xDCFF &&
                             (i == 0 || !text[i - 1].isHighSurrogate());
        if (i < text.size() && !escaped)
            continue;
        bytes += text.mid(start, i - start).toStdString();
        if (escaped)
            bytes += static_cast<char>(text[i].unicode() - 0xDC00);
        start = i + 1;
    }
    return bytes;
}

bool IsUtf8(const char* name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name);
    const auto* end = p + std::strlen(name);
    while (p < end) {
        const size_t n = Utf8Length(p, end);
        if (!n)
            return false;
        p += n;
    }
    return true;
}

// The dialog's file list with the files its own model leaves out, those
// whose names are no UTF-8, after its own rows. Their path is the lossless
// text of DialogPathOf; the toolkit's model knows nothing of them.
class TFileListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    struct Entry {
        QString name; // as shown: U+FFFD for each byte that is no UTF-8
        QString path;
        qint64 size = 0;
        QDateTime modified;
    };

    // Reads the folders shown so far again, for the file type now chosen.
    void Refresh() {
        for (auto& [path, folder] : folders_) {
            const QModelIndex parent = ProxyParent(*folder);
            if (!parent.isValid() && !folder->isRoot)
                continue;
            const int own = QIdentityProxyModel::rowCount(parent);
            if (!folder->entries.empty()) {
                beginRemoveRows(parent, own, own + static_cast<int>(folder->entries.size()) - 1);
                folder->entries.clear();
                endRemoveRows();
            }
            std::vector<Entry> found = Scan(path);
            if (!found.empty()) {
                beginInsertRows(parent, own, own + static_cast<int>(found.size()) - 1);
                folder->entries = std::move(found);
                endInsertRows();
            }
        }
    }

    // The entry of an added row, or null for one of the model's own.
    const Entry* EntryOf(const QModelIndex& index) const {
        const Folder* folder = FolderOfAdded(index);
        if (!folder)
            return nullptr;
        const size_t i = static_cast<size_t>(index.row() - QIdentityProxyModel::rowCount(ProxyParent(*folder)));
        return i < folder->entries.size() ? &folder->entries[i] : nullptr;
    }

    int rowCount(const QModelIndex& parent) const override {
        if (FolderOfAdded(parent))
            return 0;
        const Folder* folder = FolderAt(parent);
        return QIdentityProxyModel::rowCount(parent) + (folder ? static_cast<int>(folder->entries.size()) : 0);
    }
    bool hasChildren(const QModelIndex& parent) const override {
        return !FolderOfAdded(parent) && (QIdentityProxyModel::hasChildren(parent) || rowCount(parent) > 0);
    }
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (FolderOfAdded(parent) || row < 0 || column < 0 || column >= columnCount(parent))
            return {};
        const int own = QIdentityProxyModel::rowCount(parent);
        if (row < own)
            return QIdentityProxyModel::index(row, column, parent);
        const Folder* folder = FolderAt(parent);
        if (!folder || row - own >= static_cast<int>(folder->entries.size()))
            return {};
        return createIndex(row, column, const_cast<Folder*>(folder));
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (const Folder* folder = FolderOfAdded(child))
            return ProxyParent(*folder);
        return QIdentityProxyModel::parent(child);
    }
    QModelIndex sibling(int row, int column, const QModelIndex& at) const override {
        return index(row, column, parent(at));
    }
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        return FolderOfAdded(proxy) ? QModelIndex() : QIdentityProxyModel::mapToSource(proxy);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (FolderOfAdded(index))
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        return QIdentityProxyModel::flags(index);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Entry* entry = EntryOf(index);
        if (!FolderOfAdded(index))
            return QIdentityProxyModel::data(index, role);
        if (!entry)
            return {};
        switch (role) {
        case QFileSystemModel::FilePathRole:
            return entry->path;
        case QFileSystemModel::FileNameRole:
            return entry->name;
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(QFileIconProvider().icon(QAbstractFileIconProvider::File))
                                       : QVariant();
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
            case 0:
                return entry->name;
            case 1:
                return QLocale::system().formattedDataSize(entry->size);
            case 3:
                return QLocale::system().toString(entry->modified, QLocale::ShortFormat);
            default:
                return {};
            }
        case Qt::TextAlignmentRole:
            return index.column() == 1 ? QVariant(Qt::AlignTrailing | Qt::AlignVCenter) : QVariant();
        default:
            return {};
        }
    }

private:
    struct Folder {
        QPersistentModelIndex source;
        bool isRoot = false;
        std::vector<Entry> entries;
    };

    QFileSystemModel* Files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

    const Folder* FolderOfAdded(const QModelIndex& index) const {
        if (!index.isValid() || index.model() != this)
            return nullptr;
        const auto* p = static_cast<const Folder*>(index.internalPointer());
        return added_.count(p) ? p : nullptr;
    }

    QModelIndex ProxyParent(const Folder& folder) const { return mapFromSource(folder.source); }

    // The folder a proxy index of the model's own stands for, read on
    // first sight; null for anything but a folder.
    const Folder* FolderAt(const QModelIndex& parent) const {
        QFileSystemModel* files = Files();
        if (!files || !parent.isValid())
            return nullptr;
        const QModelIndex source = QIdentityProxyModel::mapToSource(parent);
        if (!source.isValid() || !files->isDir(source))
            return nullptr;
        const QString path = files->filePath(source);
        auto found = folders_.find(path);
        if (found == folders_.end()) {
            auto folder = std::make_unique<Folder>();
            folder->source = source;
            folder->entries = Scan(path);
            added_.insert(folder.get());
            found = folders_.emplace(path, std::move(folder)).first;
        } else if (found->second->source != source) {
            // The file model was reset and made its folders anew.
            found->second->source = source;
        }
        return found->second.get();
    }

    std::vector<Entry> Scan(const QString& folder) const {
        std::vector<Entry> entries;
        QFileSystemModel* files = Files();
        const std::string dir = QFile::encodeName(folder).toStdString();
        DIR* d = opendir(dir.c_str());
        if (!files || !d)
            return entries;
        QList<QRegularExpression> patterns;
        for (const QString& pattern : files->nameFilters())
            patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern),
                                               QRegularExpression::CaseInsensitiveOption));
        const bool hidden = files->filter() & QDir::Hidden;
        while (const dirent* e = readdir(d)) {
            if (IsUtf8(e->d_name) || (!hidden && e->d_name[0] == '.'))
                continue;
            const std::string full = dir + (dir.empty() || dir.back() != '/' ? "/" : "") + e->d_name;
            struct stat st {};
            if (::stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const QString name = QString::fromUtf8(e->d_name);
            if (!patterns.isEmpty() && std::none_of(patterns.begin(), patterns.end(), [&](const QRegularExpression& r) {
                    return r.match(name).hasMatch();
                }))
                continue;
            entries.push_back({name, TextOfBytes(full), static_cast<qint64>(st.st_size),
                               QDateTime::fromSecsSinceEpoch(st.st_mtime)});
        }
        closedir(d);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
        return entries;
    }

    mutable std::map<QString, std::unique_ptr<Folder>> folders_;
    mutable std::set<const Folder*> added_;
};

TFileListModel* FileListOf(QFileDialog* dialog) { return dynamic_cast<TFileListModel*>(dialog->proxyModel()); }

// The dialog opens its own files on a double click or Enter by asking its
// model, which does not know the added ones: those are chosen here, as the
// dialog would choose its own.
class AddedFileActivation : public QObject {
public:
    AddedFileActivation(QFileDialog* dialog, QAbstractItemView* view) : QObject(view), dialog_(dialog), view_(view) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        QModelIndex at;
        if (event->type() == QEvent::MouseButtonDblClick)
            at = view_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        else if (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                                       static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter))
            at = view_->currentIndex();
        // Other events come while the dialog is being destroyed too, when it
        // is no longer a file dialog.
        if (!at.isValid())
            return false;
        TFileListModel* list = FileListOf(dialog_);
        if (!list || !list->EntryOf(at))
            return false;
        view_->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        static_cast<QDialog*>(dialog_)->accept();
        return true;
    }

private:
    QFileDialog* dialog_;
    QAbstractItemView* view_;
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
        if (!name.isEmpty() && KindOf(PathOfDialog(name)) == PathKind::Other) {
            Refused = name;
            done(Rejected);
            return;
        }
    }
    // The toolkit cannot see a file whose name is no UTF-8, so it would not
    // ask before replacing one: the same question, asked here.
    const std::filesystem::path path = PathOfDialog(chosen);
    if (QString::fromStdString(path.native()) != chosen && KindOf(path) == PathKind::RegularFile) {
        const QString shown = QFileInfo(QString::fromStdString(path.native())).fileName();
        if (QMessageBox::warning(this, windowTitle(),
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(shown),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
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
    dialog->setProxyModel(new TFileListModel(dialog));
    for (const char* view : {"listView", "treeView"})
        if (auto* v = dialog->findChild<QAbstractItemView*>(view))
            new AddedFileActivation(dialog, v);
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
                     [dialog](const QString& text) {
                         ApplyFileType(dialog, text);
                         if (TFileListModel* list = FileListOf(dialog))
                             list->Refresh();
                     });
    if (texts.isEmpty())
        return;
    const QString selected = texts.at(std::clamp(fileTypes.defaultIndex - 1, 0, static_cast<int>(texts.size()) - 1));
    dialog->selectNameFilter(selected);
    ApplyFileType(dialog, selected);
}

QString DialogPathOf(const std::filesystem::path& path) { return TextOfBytes(path.native()); }

std::filesystem::path PathOfDialog(const QString& text) { return std::filesystem::path(BytesOfText(text)); }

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
    // Files may have come or gone since the last showing.
    if (TFileListModel* list = FileListOf(dialog))
        list->Refresh();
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
        ThrowCannotCreate(refused, NotARegularFile());
    }
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace qmv
