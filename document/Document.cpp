#include "document/Document.h"

#include <QList>

#include "document/FileIO.h"
#include "savegame/SaveGame.h"

namespace qmv {

void Document::Initialise(const QString& caption) {
    WorkStream.Clear();
    CurrentFileName.clear();
    BaseCaption = caption;
    Title = caption;
    SetAvailable(false);
}

void Document::SetAvailable(bool available) {
    SaveItemEnabled = available;
    SaveBtnEnabled = available;
    EditSceneryItemEnabled = available;
    EditBtnEnabled = available;
}

QString Document::TitleFor(const QString& baseCaption, const QString& path) {
    qsizetype sep = -1;
    for (QChar c : {QChar(':'), QChar('\\'), QChar('/')})
        sep = std::max(sep, path.lastIndexOf(c));
    QString name = path.mid(sep + 1);
    // At most 255 characters of the name, counted in code points.
    const QList<uint> points = name.toUcs4();
    if (points.size() > 255)
        name = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 255);
    const qsizetype dot = name.lastIndexOf('.');
    const QString base = dot < 0 ? name : name.left(dot);
    return baseCaption + " - " + base;
}

void Document::Open(const QString& chosenPath) {
    if (chosenPath.isEmpty() || busy_)
        return;
    // Read first: only a file that was read whole becomes the document.
    MemoryStream loaded = LoadFile(chosenPath);
    CurrentFileName = chosenPath;
    Title = TitleFor(BaseCaption, CurrentFileName);
    SetAvailable(true);
    WorkStream.Swap(loaded);
}

void Document::Save(const QString& chosenPath) {
    if (chosenPath.isEmpty() || busy_)
        return;
    SaveFile(chosenPath, WorkStream.Data(), static_cast<size_t>(WorkStream.Size()));
    CurrentFileName = chosenPath;
    Title = TitleFor(BaseCaption, CurrentFileName);
}

void Document::EditScenery(CommandHost& host) {
    if (busy_)
        return;
    if (host.ShowEditSceneryDialog() != 1)
        return;
    struct BusyScope {
        bool& flag;
        explicit BusyScope(bool& f) : flag(f) { flag = true; }
        ~BusyScope() { flag = false; }
    } scope(busy_);

    // The coded bytes as they were, to put back if a phase fails. The
    // decoder hands them over rather than releasing them; a decoder that
    // fails leaves them in WorkStream.
    MemoryStream before;
    bool decoded = false;
    try {
        host.ProcessPendingEvents();
        host.SetStatusText("Decoding");
        DecodeSavedGame(WorkStream, before);
        decoded = true;
        Progress = 0.0f;
        RedrawProgress();

        host.ProcessPendingEvents();
        host.SetStatusText("Modifying");
        const SceneryOptions options = host.SceneryCheckBoxes();
        const SceneryReport report = ConvertScenery(WorkStream, options);
        if (!report.MapComplete)
            throw MapIncompleteError();

        host.ProcessPendingEvents();
        host.SetStatusText("Encoding");
        // The addend follows the name of the file last opened or saved.
        EncodeSavedGame(WorkStream, CurrentFileName.toStdString());
        Progress = 0.0f;
        RedrawProgress();
        host.SetStatusText("Done");
        LastReport = report;
    } catch (...) {
        if (decoded)
            WorkStream.Swap(before);
        WorkStream.SetPosition(0);
        Progress = 0.0f;
        RedrawProgress();
        throw;
    }
}

} // namespace qmv
