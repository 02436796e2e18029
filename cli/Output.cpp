#include "cli/Output.h"

#include "cli/Command.h"
#include "platform/Errors.h"
#ifdef _WIN32
#include "platform/FilesWin32.h"
#endif

namespace qmv::cli {

OutputPolicy::OutputPolicy(const std::vector<std::string>& inputs, bool force, bool offersInPlace)
    : force_(force), offersInPlace_(offersInPlace) {
    for (const std::string& file : inputs) {
        ids_.push_back(file.empty() ? std::nullopt : IdentityOf(PathFromUtf8(file)));
        if (ids_.back())
            inputs_.insert(*ids_.back());
    }
}

void OutputPolicy::Check(const std::string& target) const {
    const std::filesystem::path path = PathFromUtf8(target);
    const std::optional<FileIdentity> id = IdentityOf(path);
    if (id && written_.count(*id))
        throw FileError("an earlier input was already written to " + target + "; skipped");
    if (id && inputs_.count(*id))
        throw FileError(offersInPlace_ ? target + " is an input file; use --in-place to replace an input"
                                       : target + " is the input file; name another output");
    switch (KindOf(path)) {
    case PathKind::Missing:
        return;
    case PathKind::RegularFile:
        break;
    case PathKind::Directory:
        ThrowCannotCreate(target, kNotARegularFile);
    case PathKind::Other:
#ifdef _WIN32
        // A device (NUL, CON, COM1, and "nul.txt" as Windows reads it) has
        // no identity here, but is no less a device. A link to nothing is
        // a name that exists, as anywhere.
        if (IsDeviceName(path))
            ThrowCannotCreate(target, kNotARegularFile);
#else
        // A symbolic link to nothing yet is written through, as a link to a
        // file is; anything else is a device, a FIFO or a socket.
        if (id)
            ThrowCannotCreate(target, kNotARegularFile);
#endif
        break;
    }
    if (!force_)
        throw FileError(target + " exists; add --force to replace it");
}

void OutputPolicy::Written(const std::string& target) {
    if (const auto id = IdentityOf(PathFromUtf8(target)))
        written_.insert(*id);
}

std::filesystem::path InputPath(const std::string& file) {
    if (file.empty())
        throw FileError("the file name is empty");
    return PathFromUtf8(file);
}

MemoryStream ReadInput(const std::string& path) { return ReadWholeFile(InputPath(path)); }

void WriteOutput(const std::string& path, const uint8_t* data, size_t size) {
    ReplaceFile(PathFromUtf8(path), data, size);
}

} // namespace qmv::cli
