/*
 * Moves whole files between disk and a MemoryStream through Qt. LoadFile sizes the stream once
 * from the file's reported size and reads until that many bytes arrive. SaveFile writes through
 * QSaveFile, so the target is replaced only when commit succeeds. Every failure is reported as a
 * thrown PlatformError.
 */
#include "document/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qmv {

namespace {
// QString::toStdString converts to UTF-8, so paths in messages keep characters outside ASCII.
std::string Utf8(const QString& s) { return s.toStdString(); }
} // namespace

MemoryStream LoadFile(const QString& path) {
    QFile file(path);
    // Unbuffered: the bytes go straight into the stream.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw PlatformError("Cannot open file " + Utf8(path));
    const qint64 size = file.size();
    MemoryStream stream;
    stream.Resize(static_cast<size_t>(size));
    qint64 done = 0;
    // A read that returns 0 or -1 before the expected size arrives throws, rather than handing
    // back a stream with a zeroed tail.
    while (done < size) {
        const qint64 got = file.read(reinterpret_cast<char*>(stream.Data()) + done, size - done);
        if (got <= 0)
            throw PlatformError("Stream read error");
        done += got;
    }
    stream.SetPosition(0);
    return stream;
}

void SaveFile(const QString& path, const uint8_t* data, size_t size) {
    QSaveFile file(path);
    // Never fall back to writing over the target in place.
    file.setDirectWriteFallback(false);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly))
        throw PlatformError("Cannot create file " + Utf8(path));
    size_t done = 0;
    while (done < size) {
        const qint64 wrote = file.write(reinterpret_cast<const char*>(data) + done, static_cast<qint64>(size - done));
        if (wrote <= 0) {
            // cancelWriting discards the temporary file, so the target keeps its old bytes.
            file.cancelWriting();
            throw PlatformError("Stream write error");
        }
        done += static_cast<size_t>(wrote);
    }
    // The temporary file replaces the target only here; if commit fails, the old file stays as it
    // was.
    if (!file.commit())
        throw PlatformError("Stream write error");
}

} // namespace qmv
