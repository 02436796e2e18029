#pragma once

// What sv4tool may write where. No command writes over one of its inputs
// (convert replaces them only with --in-place), over an existing file
// without --force, or onto anything but a regular file (a device, a FIFO, a
// socket or a folder), whatever options are given.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/MemoryStream.h"
#include "savegame/SaveGame.h"

namespace qmv::cli {

// "-" as a file names standard input, as an output standard output.
bool IsStandardStream(const std::string& file);

class OutputPolicy {
public:
    // inputs: the command's input files, whose identities are taken now,
    // before anything is written: a file replaced in place is a new file
    // afterwards, under the same name. convert: the command is convert,
    // whose --in-place and -d a refusal may suggest.
    OutputPolicy(const std::vector<std::string>& inputs, bool force, bool convert);

    // Throws when target must not be written, or could not be: FileError,
    // or the PlatformError a create of it would meet. Standard output
    // ("-") is always fine.
    void Check(const std::string& target) const;
    // Remembers a written target, so that a second input is not written
    // over it.
    void Written(const std::string& target);

    // The identity an input had at the start; empty for a name that named
    // nothing then.
    const std::optional<FileIdentity>& InputIdentity(size_t index) const { return ids_.at(index); }

private:
    std::vector<std::optional<FileIdentity>> ids_;
    std::set<FileIdentity> inputs_, written_;
    bool force_;
    bool convert_;
};

// An input file's path; a plain message for an empty name.
std::filesystem::path InputPath(const std::string& file);
// The whole input file, or all of standard input for "-". Either is
// refused, before it is read where its size is known, when it is larger
// than any saved game can be.
MemoryStream ReadInput(const std::string& path, uint64_t largest = kMaxCodedSize);
// Replaces path atomically with the bytes; "-" writes them to standard
// output. Returns how many names the replaced file had (NamesOf), for
// OtherNamesWarning.
uint64_t WriteOutput(const std::string& path, const uint8_t* data, size_t size);
inline uint64_t WriteOutput(const std::string& path, const MemoryStream& stream) {
    return WriteOutput(path, stream.Data(), static_cast<size_t>(stream.Size()));
}

// An output as the report names it: "standard output" for "-", and a
// symbolic link with the file it leads to, which is the one written.
std::string ShownTarget(const std::string& target);
// For a symbolic link "a link: written to FILE"; empty for anything else.
std::string LinkNote(const std::string& target);
// What to tell the player once target has been replaced, when the old file
// had other names, which keep it: namesBefore is NamesOf(target) taken just
// before the replace. Empty when there is nothing to tell.
std::string OtherNamesWarning(const char* command, const std::string& target, uint64_t namesBefore);

} // namespace qmv::cli
