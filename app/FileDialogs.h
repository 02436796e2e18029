#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <filesystem>

class QUrl;

#include "description/FileTypes.h"

namespace qmv {

// The Save dialog. A name that no Save ever replaces (a device, a FIFO) is
// refused at once, before the dialog asks whether to replace it: the dialog
// closes and RunFileDialog throws the refusal.
class TSaveDialog : public QFileDialog {
public:
    explicit TSaveDialog(QWidget* parent);
    void accept() override;
    // The name refused by the last accept, until RunFileDialog reports it.
    QString Refused;
};

// Sets up a file dialog with the file types, the default one selected. The same dialog works on every desktop: "*.*"
// lists every file, names match their patterns in any case, and changing
// the type leaves the typed name alone. A Save dialog adds the extension of
// the selected type ("*.SV4") to a name the player typed without one, never
// to the name it was shown with; with all files selected it adds none.
void SetUpFileDialog(QFileDialog* dialog, const FileDialogTypes& types);

// Shows the dialog modally with startPath in its name field (when not
// empty). Returns the chosen full path, or an empty string on Cancel.
// Throws the refusal of a TSaveDialog.
QString RunFileDialog(QFileDialog* dialog, const QString& startPath);

// A local file's path as its name's bytes on disk, also where they are no
// UTF-8: the toolkit's text would turn such bytes into U+FFFD, and then
// name another file.
std::filesystem::path LocalPathOf(const QUrl& url);

// Paths cross between the file dialogs' text and the document here, every
// byte kept: a byte that is no part of UTF-8 travels as the lone surrogate
// U+DC80 to U+DCFF, which no valid name holds. The dialogs list such files
// too, named with U+FFFD in place of those bytes.
QString DialogPathOf(const std::filesystem::path& path);
std::filesystem::path PathOfDialog(const QString& text);

} // namespace qmv
