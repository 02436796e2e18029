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

namespace qmv::cli {

class OutputPolicy {
public:
    // inputs: the command's input files, whose identities are taken now,
    // before anything is written: a file replaced in place is a new file
    // afterwards, under the same name. inPlace: whether the command offers
    // --in-place, which the refusal then suggests.
    OutputPolicy(const std::vector<std::string>& inputs, bool force, bool offersInPlace);

    // Throws when target must not be written: FileError, or the
    // PlatformError a create of it would meet.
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
    bool offersInPlace_;
};

// An input file's path; a plain message for an empty name.
std::filesystem::path InputPath(const std::string& file);
// The whole input file.
MemoryStream ReadInput(const std::string& path);
// Replaces path atomically with the bytes.
void WriteOutput(const std::string& path, const uint8_t* data, size_t size);
inline void WriteOutput(const std::string& path, const MemoryStream& stream) {
    WriteOutput(path, stream.Data(), static_cast<size_t>(stream.Size()));
}

} // namespace qmv::cli
