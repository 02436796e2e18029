#include "cli/Output.h"

#include <cstdio>

#include "cli/Command.h"
#include "cli/Console.h"
#include "cli/Texts.h"
#include "document/Document.h"
#include "platform/Errors.h"
#include "platform/Language.h"
#ifdef _WIN32
#include "platform/FilesWin32.h"
#endif

namespace qmv::cli {

bool IsStandardStream(const std::string& file) { return file == "-"; }

OutputPolicy::OutputPolicy(const std::vector<std::string>& inputs, bool force, bool convert)
    : force_(force), convert_(convert) {
    for (const std::string& file : inputs) {
        ids_.push_back(file.empty() || IsStandardStream(file) ? std::nullopt : IdentityOf(PathFromUtf8(file)));
        if (ids_.back())
            inputs_.insert(*ids_.back());
    }
}

void OutputPolicy::Check(const std::string& target) const {
    if (IsStandardStream(target))
        return;
    const std::filesystem::path path = PathFromUtf8(target);
    const std::optional<FileIdentity> id = IdentityOf(path);
    if (id && written_.count(*id))
        throw FileError(Format(Tr("an earlier input was already written to %s; skipped"), Shown(target)));
    if (id && inputs_.count(*id))
        throw FileError(Format(convert_ ? Tr("%s is an input file; use --in-place to replace an input")
                                        : Tr("%s is the input file; name another output"),
                               Shown(target)));
    switch (KindOf(path)) {
    case PathKind::Missing: {
        // The write would fail for want of its folder: say so now, before
        // the input is read, and in a dry run too.
        const std::filesystem::path folder = path.parent_path();
        if (!folder.empty() && KindOf(folder) == PathKind::Missing)
            ThrowCannotCreate(Shown(target), NoSuchFolder());
        return;
    }
    case PathKind::RegularFile:
        break;
    case PathKind::Directory:
        if (convert_)
            // TRANSLATORS: %1$s is "not a regular file" as the file errors
            // say it, %2$s the folder.
            ThrowCannotCreate(Shown(target), Format(Tr("%1$s but a folder; use -d %2$s to write into it"),
                                                    NotARegularFile(), Shown(target)));
        ThrowCannotCreate(Shown(target), NotARegularFile());
    case PathKind::Other:
#ifdef _WIN32
        // A device (NUL, CON, COM1, and "nul.txt" as Windows reads it) has
        // no identity here, but is no less a device. A link to nothing is
        // a name that exists, as anywhere.
        if (IsDeviceName(path))
            ThrowCannotCreate(Shown(target), NotARegularFile());
#else
        // A symbolic link to nothing yet is written through, as a link to a
        // file is; anything else is a device, a FIFO or a socket.
        if (id)
            ThrowCannotCreate(Shown(target), NotARegularFile());
#endif
        break;
    }
    if (!force_)
        throw FileError(Format(Tr("%s exists; add --force to replace it"), Shown(target)));
}

void OutputPolicy::Written(const std::string& target) {
    if (IsStandardStream(target))
        return;
    if (const auto id = IdentityOf(PathFromUtf8(target)))
        written_.insert(*id);
}

std::filesystem::path InputPath(const std::string& file) {
    if (file.empty())
        throw FileError(Tr("the file name is empty"));
    return PathFromUtf8(file);
}

namespace {

// All of standard input, which has no size to refuse by before it is read:
// it is refused as soon as it holds more than any saved game.
MemoryStream ReadStandardInput(uint64_t largest) {
    MemoryStream stream;
    std::vector<uint8_t> chunk(size_t(1) << 16);
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), stdin);
        if (got > 0) {
            if (static_cast<uint64_t>(stream.Size()) + got > largest)
                throw FileSizeError(largest, true);
            TranslateOutOfMemory([&] { stream.Write(chunk.data(), static_cast<int64_t>(got)); });
        }
        if (got < chunk.size()) {
            if (std::ferror(stdin))
                ThrowCannotRead(Tr("standard input"), Tr("the read failed"));
            break;
        }
    }
    stream.SetPosition(0);
    return stream;
}

} // namespace

MemoryStream ReadInput(const std::string& path, uint64_t largest) {
    if (IsStandardStream(path))
        return ReadStandardInput(largest);
    return ReadWholeFile(InputPath(path), nullptr, largest);
}

uint64_t WriteOutput(const std::string& path, const uint8_t* data, size_t size) {
    if (IsStandardStream(path)) {
        WriteStandardOutput(data, size);
        return 0;
    }
    const uint64_t namesBefore = NamesOf(PathFromUtf8(path));
    ReplaceFile(PathFromUtf8(path), data, size);
    return namesBefore;
}

std::string LinkNote(const std::string& target) {
    if (IsStandardStream(target))
        return {};
    const std::filesystem::path linked = LinkedFile(PathFromUtf8(target));
    // TRANSLATORS: %s is the file a symbolic link leads to.
    return linked.empty() ? std::string() : Format(Tr("a link: written to %s"), Shown(Utf8FromPath(linked)));
}

std::string ShownTarget(const std::string& target) {
    if (IsStandardStream(target))
        return Tr("standard output");
    const std::string link = LinkNote(target);
    return Shown(target) + (link.empty() ? "" : " (" + link + ")");
}

std::string OtherNamesWarning(const char* command, const std::string& target, uint64_t namesBefore) {
    const std::string note = OtherNamesNote(namesBefore);
    if (note.empty())
        return {};
    return WarningLine(command, Shown(target), note);
}

} // namespace qmv::cli
