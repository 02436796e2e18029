#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace qmv {

// One file type of a dialog's filter: the text in the type list and the
// patterns of the names listed for it.
struct FileType {
    QString Text;
    QStringList Patterns;
};

// Splits a filter "text|patterns|text|patterns..." (patterns separated by
// ";") into its file types.
QList<FileType> ParseFilter(const QString& filter);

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

// Sets up a file dialog with a filter of that form, file type filterIndex
// (counted from 1) selected. The same dialog works on every desktop: "*.*"
// lists every file, names match their patterns in any case, and changing
// the type leaves the typed name alone. A Save dialog adds the extension of
// the selected type ("*.SV4") to a name the player typed without one, never
// to the name it was shown with; with all files selected it adds none.
void SetUpFileDialog(QFileDialog* dialog, const QString& filter, int filterIndex);

// Shows the dialog modally with startPath in its name field (when not
// empty). Returns the chosen full path, or an empty string on Cancel.
// Throws the refusal of a TSaveDialog.
QString RunFileDialog(QFileDialog* dialog, const QString& startPath);

} // namespace qmv
