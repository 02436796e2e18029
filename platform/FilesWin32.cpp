#include "platform/Files.h"
#include "platform/FilesWin32.h"
#include "platform/Errors.h"
#include "platform/InterruptsWin32.h"
#include "platform/Language.h"
#include "platform/NameOnDisk.h"
#include "platform/Win32Text.h"

#include "platform/Win32Api.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qmv {

namespace {

std::atomic<ReadObserver> readObserver{nullptr};
std::atomic<WriteObserver> writeObserver{nullptr};

// TRANSLATORS: why a file cannot be opened, after "Cannot open file NAME: ":
// the name has "*" or "?" in it.
const char* NoFileMatches() { return Tr("no file matches this pattern"); }

// The system's own words for an error, without the line break and full
// stop it ends with: the error report adds its own full stop.
std::string Reason(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n > 0 && buffer ? Utf8FromWide(std::wstring_view(buffer, n)) : std::string();
    if (buffer)
        ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // TRANSLATORS: an error the system has no words for; %s is its number.
    return text.empty() ? Format(Tr("system error %s"), error) : text;
}

// What a failed create means to a player: a missing path is a missing
// folder here, since the file itself is about to be made.
std::string CreateReason(DWORD error) {
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? NoSuchFolder() : Reason(error);
}

[[noreturn]] void CannotOpen(const std::string& name, const std::string& why) { ThrowCannotOpen(name, why); }
[[noreturn]] void CannotCreate(const std::string& name, const std::string& why) { ThrowCannotCreate(name, why); }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (Valid())
            ::CloseHandle(h_);
    }
    bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    HANDLE Release() {
        const HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }
    // Closes now, so that a failure of close can be reported.
    bool Close() {
        const BOOL ok = ::CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
        return ok != 0;
    }

private:
    HANDLE h_;
};

// What is at a path, looked at through a handle that follows links and
// asks for no access, so that it neither blocks nor is blocked by anyone.
struct Probe {
    bool exists = false;
    DWORD error = 0; // why not, when it does not exist
    DWORD type = FILE_TYPE_UNKNOWN;
    BY_HANDLE_FILE_INFORMATION info{};
    bool haveInfo = false;
    bool link = false;      // the name itself is a symbolic link or junction
    std::wstring finalPath; // the file's own full name, links resolved
};

Probe ProbePath(const std::wstring& path) {
    Probe p;
    const DWORD own = ::GetFileAttributesW(path.c_str());
    p.link = own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    Handle h(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.Valid()) {
        p.error = ::GetLastError();
        // Something is there that cannot even be looked at.
        p.exists = own != INVALID_FILE_ATTRIBUTES;
        if (p.exists) {
            p.info.dwFileAttributes = own;
            p.type = p.link ? FILE_TYPE_UNKNOWN : FILE_TYPE_DISK;
        }
        return p;
    }
    p.exists = true;
    p.type = ::GetFileType(h.get());
    p.haveInfo = p.type == FILE_TYPE_DISK && ::GetFileInformationByHandle(h.get(), &p.info) != 0;
    // Always: a link may look like a plain file (Wine shows a symbolic link
    // so), and the name of the file itself is what gets replaced.
    if (p.haveInfo) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (int tries = 0; tries < 2; ++tries) {
            const DWORD n = ::GetFinalPathNameByHandleW(h.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (n == 0)
                break;
            if (n < buffer.size()) {
                buffer.resize(n);
                p.finalPath = buffer;
                break;
            }
            buffer.assign(n + 1, L'\0');
        }
    }
    return p;
}

bool IsRegular(const Probe& p) {
    return p.exists && p.type == FILE_TYPE_DISK && (p.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// In chunks small enough that an interrupt is seen at once.
bool WriteAll(HANDLE h, const std::wstring& temp, const uint8_t* data, size_t size, TemporaryInProgress& progress,
              DWORD& error) {
    uint64_t done = 0;
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        DWORD wrote = 0;
        if (!::WriteFile(h, data, chunk, &wrote, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (wrote == 0) {
            error = ERROR_DISK_FULL;
            return false;
        }
        data += wrote;
        size -= wrote;
        done += wrote;
        if (const WriteObserver observer = writeObserver)
            if (const DWORD injected = observer(std::filesystem::path(temp), done)) {
                error = injected;
                return false;
            }
        progress.Checkpoint();
    }
    return true;
}

std::wstring FolderOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        // "C:name" lives in drive C's current folder.
        if (path.size() >= 2 && path[1] == L':')
            return path.substr(0, 2);
        return L".";
    }
    // A root keeps its separator: C:\ and \\?\C:\ are the root, C: is drive
    // C's current folder and \\?\C: is no folder at all.
    const size_t driveRoot = path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0 ? 6 : 2;
    if (slash == 0 || (slash == driveRoot && path[slash - 1] == L':'))
        return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/' || folder.back() == L':'))
        return folder + name;
    return folder + L"\\" + name;
}

// A fresh, unused name in the target's folder, created exclusively.
HANDLE CreateTemporary(const std::wstring& folder, std::wstring& temp, DWORD& error) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned serial = counter.fetch_add(1);
        temp = Join(folder, L".qmv-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(::GetTickCount64() & 0xFFFFFF) + L"-" + std::to_wstring(serial) +
                                L".tmp");
        // DELETE: so that an interrupt can remove it even while it is open.
        const HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

void SetReadObserverForTesting(ReadObserver observer) { readObserver = observer; }
void SetWriteObserverForTesting(WriteObserver observer) { writeObserver = observer; }

bool IsDeviceName(const std::filesystem::path& name) {
    const std::wstring& path = name.native();
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return false;
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring base = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base = base.substr(0, base.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device)
            return true;
    const bool numbered = base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0);
    return numbered && ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
                        base[3] == L'\u00B3');
}

std::wstring WideFromUtf8(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8FromWide(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::filesystem::path PathFromUtf8(const std::string& text) { return std::filesystem::path(WideFromUtf8(text)); }

std::string Utf8FromPath(const std::filesystem::path& path) { return Utf8FromWide(path.native()); }

PathKind KindOf(const std::filesystem::path& path) {
    if (IsDeviceName(path))
        return PathKind::Other;
    const Probe p = ProbePath(path.native());
    if (!p.exists)
        return PathKind::Missing;
    if (p.type != FILE_TYPE_DISK)
        return PathKind::Other;
    return (p.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Directory : PathKind::RegularFile;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    const Probe p = ProbePath(path.native());
    if (!p.haveInfo)
        return std::nullopt;
    return FileIdentity{p.info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(p.info.nFileIndexHigh) << 32) | p.info.nFileIndexLow};
}

std::filesystem::path LinkedFile(const std::filesystem::path& path) {
    const Probe p = ProbePath(path.native());
    if (!p.link || p.finalPath.empty())
        return {};
    // The system's long form is no name a player typed.
    const std::wstring& full = p.finalPath;
    if (full.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return std::filesystem::path(L"\\\\" + full.substr(8));
    if (full.rfind(L"\\\\?\\", 0) == 0)
        return std::filesystem::path(full.substr(4));
    return std::filesystem::path(full);
}

uint64_t NamesOf(const std::filesystem::path& path) {
    const Probe p = ProbePath(path.native());
    return p.haveInfo ? p.info.nNumberOfLinks : 0;
}

namespace {

FileIdentity IdentityFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    return FileIdentity{info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

int64_t ModifiedFrom(const BY_HANDLE_FILE_INFORMATION& info) {
    return static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime);
}

// Opens an existing regular file for reading, refusing anything else before
// a byte is read.
HANDLE OpenForReading(const std::filesystem::path& path, DWORD access, DWORD share, BY_HANDLE_FILE_INFORMATION& info) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotOpen(name, NoFileName());
    // Opening a device could wait for it, or for the console's input.
    if (IsDeviceName(path))
        CannotOpen(name, NotARegularFile());
    const std::wstring& wide = path.native();
    // A folder cannot be opened as a file; say what it is rather than
    // the system's "access denied".
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotOpen(name, NotARegularFile());
    Handle h(::CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid()) {
        const DWORD error = ::GetLastError();
        // No file can have "*" or "?" in its name: this is a pattern the
        // command line left as it was, because nothing matched it.
        const size_t partStart = wide.find_last_of(L"\\/:") + 1; // npos + 1 is 0
        if (wide.rfind(L"\\\\?\\", 0) != 0 && wide.find_first_of(L"*?", partStart) != std::wstring::npos)
            CannotOpen(name, NoFileMatches());
        CannotOpen(name, Reason(error));
    }
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotOpen(name, NotARegularFile());
    return h.Release();
}

// Reads all of an open file from its first byte.
MemoryStream ReadThrough(HANDLE h, const std::string& name, const BY_HANDLE_FILE_INFORMATION& info,
                         FileStamp* stamp, uint64_t largest = kAnySize) {
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > largest)
        throw FileSizeError(size);
    if (size > SIZE_MAX)
        throw OutOfMemoryError();
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(h, start, nullptr, FILE_BEGIN))
        ThrowCannotRead(name, Reason(::GetLastError()));
    MemoryStream stream;
    stream.Resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(h, stream.Data() + done, chunk, &got, nullptr))
            ThrowCannotRead(name, Reason(::GetLastError()));
        if (got == 0)
            ThrowCannotRead(name, BecameShorter());
        done += got;
    }
    stream.SetPosition(0);
    if (stamp)
        *stamp = FileStamp{IdentityFrom(info), size, ModifiedFrom(info), DigestOf(stream.Data(), done)};
    return stream;
}

// The files HeldFile objects hold, by serial (a file's index may be given
// to a new file once it is gone), so that ReplaceFile knows a held file by
// its identity: no other handle may read it meanwhile.
struct Held {
    HANDLE handle;
    FileStamp stamp;
};
std::mutex heldLock;
std::map<intptr_t, Held> held;
intptr_t heldSerial = 0;

// Share modes keep a file from being held twice, so the first match is the
// only one. Called with heldLock held.
std::map<intptr_t, Held>::iterator HeldWithIdentity(const FileIdentity& id) {
    return std::find_if(held.begin(), held.end(), [&](const auto& entry) { return entry.second.stamp.identity == id; });
}

} // namespace

MemoryStream ReadWholeFile(const std::filesystem::path& path, FileStamp* stamp, uint64_t largest) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Share mode 0: no other program may have the file open, nor open it
    // while it is read.
    Handle h(OpenForReading(path, GENERIC_READ, 0, info));
    if (const ReadObserver observer = readObserver)
        observer(path);
    return ReadThrough(h.get(), Utf8FromPath(path), info, stamp, largest);
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
    try {
        const std::optional<FileIdentity> id = IdentityOf(path);
        if (!id)
            return std::nullopt;
        {
            std::lock_guard<std::mutex> lock(heldLock);
            if (const auto it = HeldWithIdentity(*id); it != held.end())
                return it->second.stamp;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        // Only a look: whoever else has the file open is not disturbed.
        Handle h(OpenForReading(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, info));
        FileStamp stamp;
        ReadThrough(h.get(), Utf8FromPath(path), info, &stamp);
        return stamp;
    } catch (const PlatformError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

HeldFile::HeldFile(const std::filesystem::path& path, uint64_t largest) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Nobody else may read or write it meanwhile; sharing delete lets the
    // new file be renamed over it while this handle is open.
    Handle h(OpenForReading(path, GENERIC_READ, FILE_SHARE_DELETE, info));
    if (const ReadObserver observer = readObserver)
        observer(path);
    Data = ReadThrough(h.get(), Utf8FromPath(path), info, &Stamp, largest);
    std::lock_guard<std::mutex> lock(heldLock);
    handle_ = ++heldSerial;
    held[handle_] = Held{h.Release(), Stamp};
}

HeldFile::~HeldFile() {
    std::lock_guard<std::mutex> lock(heldLock);
    const auto it = held.find(handle_);
    if (it != held.end()) {
        ::CloseHandle(it->second.handle);
        held.erase(it);
    }
}

namespace {

// The system's own form of a full path, for a rename through a handle.
std::wstring NtPathOf(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0)
        return L"\\??\\" + path.substr(4);
    std::wstring full(32768, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size())
        return path;
    full.resize(n);
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\??\\UNC\\" + full.substr(2);
    return L"\\??\\" + full;
}

#ifndef FILE_RENAME_FLAG_REPLACE_IF_EXISTS
#define FILE_RENAME_FLAG_REPLACE_IF_EXISTS 0x00000001
#define FILE_RENAME_FLAG_POSIX_SEMANTICS 0x00000002
#endif
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// FILE_RENAME_INFO as both classes read it: the older reads its first byte
// as ReplaceIfExists, the newer its first four as flags.
struct RenameInfo {
    DWORD flags;
    HANDLE rootDirectory;
    DWORD fileNameLength;
    WCHAR fileName[1];
};

// Renames the open file over path in one step, so that path always names
// either file. posix: also while path is open (by handles that share
// delete; the old file lives on until they close); this needs a newer
// system and file system.
bool RenameOver(HANDLE h, const std::wstring& path, bool posix) {
    const std::wstring nt = NtPathOf(path);
    const size_t bytes = sizeof(RenameInfo) + nt.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto* info = reinterpret_cast<RenameInfo*>(buffer.data());
    info->flags = posix ? FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS : TRUE;
    info->rootDirectory = nullptr;
    info->fileNameLength = static_cast<DWORD>(nt.size() * sizeof(wchar_t));
    std::copy(nt.begin(), nt.end(), info->fileName);
    return ::SetFileInformationByHandle(h, posix ? kRenameInfoEx : FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

// The system or the file system cannot rename with POSIX semantics.
bool NoPosixRename(DWORD error) {
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_CALL_NOT_IMPLEMENTED;
}

// The temporary file of one replace, open from its creation until it has
// the target's name. The interrupt handler knows of it all that time.
struct Temporary {
    TemporaryInProgress progress;
    std::wstring path;
    bool created = false;
    bool named = false; // it is the target now
    ~Temporary() {
        if (created && !named)
            progress.Remove();
    }
    // Removes it; what a failure message adds when it cannot.
    std::string Discard() {
        if (!created || named)
            return {};
        created = false;
        if (progress.Remove())
            return {};
        return "; the temporary file " + Utf8FromWide(path) + " could not be removed";
    }
};

} // namespace

FileStamp ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size,
                      const FileStamp* unchangedSince) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotCreate(name, NoFileName());
    if (IsDeviceName(path))
        CannotCreate(name, NotARegularFile());

    const Probe old = ProbePath(path.native());
    if (old.exists && !IsRegular(old))
        CannotCreate(name, NotARegularFile());
    if (!old.exists && old.error != ERROR_FILE_NOT_FOUND)
        CannotCreate(name, CreateReason(old.error));
    // Replacing by rename would get round a read-only file: refuse it as
    // writing into it would be refused.
    if (old.exists && (old.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        CannotCreate(name, Reason(ERROR_ACCESS_DENIED));
    if (!old.exists && unchangedSince)
        throw FileChangedError(name);
    // The file itself is replaced, under its own name: a link to it stays a
    // link. A new file gets the name the system will give it.
    const std::wstring target =
        old.exists ? (old.finalPath.empty() ? path.native() : old.finalPath) : PathFromUtf8(NameOnDisk(name)).native();

    // The old file is opened now and kept from writers until it is replaced;
    // a file this process holds is already kept so by its holder.
    intptr_t heldKey = 0;
    HANDLE oldHandle = INVALID_HANDLE_VALUE;
    if (old.exists && old.haveInfo) {
        std::lock_guard<std::mutex> lock(heldLock);
        if (const auto it = HeldWithIdentity(IdentityFrom(old.info)); it != held.end()) {
            heldKey = it->first;
            oldHandle = it->second.handle;
        }
    }
    Handle own(old.exists && heldKey == 0
                   ? ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                   : INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION oldInfo = old.info;
    if (old.exists && heldKey == 0) {
        if (!own.Valid())
            CannotCreate(name, Reason(::GetLastError()));
        oldHandle = own.get();
        if (::GetFileType(oldHandle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(oldHandle, &oldInfo) ||
            (oldInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            CannotCreate(name, NotARegularFile());
    }
    if (unchangedSince && old.exists) {
        FileStamp now;
        if (heldKey != 0) {
            std::lock_guard<std::mutex> lock(heldLock);
            now = held.at(heldKey).stamp;
        } else {
            ReadThrough(oldHandle, name, oldInfo, &now);
        }
        if (now != *unchangedSince)
            throw FileChangedError(name);
    }
    // Lets the old file go: after the replace, or before it where the system
    // cannot rename over an open file.
    const auto releaseOld = [&] {
        if (oldHandle == INVALID_HANDLE_VALUE)
            return;
        if (heldKey != 0) {
            std::lock_guard<std::mutex> lock(heldLock);
            ::CloseHandle(oldHandle);
            held.erase(heldKey);
        } else {
            own.Close();
        }
        oldHandle = INVALID_HANDLE_VALUE;
    };
    // Sharing delete lets another program move the old file away while it is
    // open here; what then has its name must not be replaced unseen.
    const auto stillThere = [&] {
        if (!unchangedSince || !old.exists)
            return true;
        const Probe now = ProbePath(target);
        return now.haveInfo && IdentityFrom(now.info) == IdentityFrom(oldInfo) &&
               now.info.nFileSizeHigh == oldInfo.nFileSizeHigh && now.info.nFileSizeLow == oldInfo.nFileSizeLow &&
               ModifiedFrom(now.info) == ModifiedFrom(oldInfo);
    };

    Temporary temp;
    HANDLE tempHandle = INVALID_HANDLE_VALUE;
    {
        DWORD error = 0;
        const std::wstring folder = FolderOf(target);
        tempHandle = CreateTemporary(folder, temp.path, error);
        // A new file that the folder refuses cannot be created at all; beside
        // an existing file only the temporary one is refused, and that is said.
        if (tempHandle == INVALID_HANDLE_VALUE && !old.exists)
            CannotCreate(name, CreateReason(error));
        if (tempHandle == INVALID_HANDLE_VALUE)
            CannotCreate(name, NoTemporaryFile(Utf8FromWide(folder), Reason(error)));
        temp.created = true;
        temp.progress.Created(tempHandle, temp.path);
        if (!WriteAll(tempHandle, temp.path, data, size, temp.progress, error))
            ThrowCannotWrite(name, Reason(error) + temp.Discard());
    }
    if (!::FlushFileBuffers(tempHandle)) {
        const DWORD error = ::GetLastError();
        ThrowCannotWrite(name, Reason(error) + temp.Discard());
    }
    // ReplaceFileW would carry the old attributes over; this replace does
    // it itself.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old.exists && (oldInfo.dwFileAttributes & kKept)) {
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = oldInfo.dwFileAttributes & kKept;
        if (!::SetFileInformationByHandle(tempHandle, FileBasicInfo, &basic, sizeof basic)) {
            const DWORD error = ::GetLastError();
            ThrowCannotWrite(name, Reason(error) + temp.Discard());
        }
    }

    // The rename is one step that no interrupt comes between. The new file
    // takes the name over the old one, so that the name is never missing,
    // not even to a program that looks at that very moment.
    {
        std::unique_lock<std::mutex> turn = temp.progress.Turn();
        bool renamed = false;
        DWORD error = 0;
        bool changed = !stillThere();
        if (!changed) {
            renamed = !old.exists ? RenameOver(tempHandle, target, false) : RenameOver(tempHandle, target, true);
            error = renamed ? 0 : ::GetLastError();
            if (!renamed && old.exists && NoPosixRename(error)) {
                // Without POSIX semantics the old file must be closed first;
                // what comes in between is looked for once more.
                releaseOld();
                changed = !stillThere();
                if (!changed) {
                    renamed = RenameOver(tempHandle, target, false);
                    error = renamed ? 0 : ::GetLastError();
                }
            }
        }
        if (renamed) {
            temp.named = true;
            temp.progress.Renamed(turn);
        } else {
            turn.unlock();
            const std::string left = temp.Discard();
            if (changed)
                throw FileChangedError(name);
            CannotCreate(name, CreateReason(error) + (old.exists ? "; the park was not changed" : "") + left);
        }
    }
    releaseOld();

    const Probe written = ProbePath(target);
    return FileStamp{IdentityFrom(written.info), static_cast<uint64_t>(size), ModifiedFrom(written.info),
                     DigestOf(data, size)};
}

} // namespace qmv
