#include "platform/Files.h"
#include "platform/FilesWin32.h"
#include "platform/Win32Text.h"

#include "platform/Win32Api.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace qmv {

namespace {

std::atomic<ReadObserver> readObserver{nullptr};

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
    return text.empty() ? "system error " + std::to_string(error) : text;
}

// What a failed create means to a player: a missing path is a missing
// folder here, since the file itself is about to be made.
std::string CreateReason(DWORD error) {
    return error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? kNoSuchFolder : Reason(error);
}

[[noreturn]] void CannotOpen(const std::string& name, const std::string& why) { ThrowCannotOpen(name, why); }
[[noreturn]] void CannotCreate(const std::string& name, const std::string& why) { ThrowCannotCreate(name, why); }
[[noreturn]] void CannotWrite(const std::string& name, DWORD error) { ThrowCannotWrite(name, Reason(error)); }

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
    std::wstring finalPath; // where a link leads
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
    if (p.link) {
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

bool WriteAll(HANDLE h, const uint8_t* data, size_t size, DWORD& error) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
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
    if (slash == 0 || (slash == 2 && path[1] == L':'))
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
        const HANDLE h =
            ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

MemoryStream ReadWholeFile(const std::filesystem::path& path) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotOpen(name, "no file name given");
    const std::wstring& wide = path.native();
    // A folder cannot be opened as a file; say what it is rather than
    // the system's "access denied".
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotOpen(name, kNotARegularFile);
    // Share mode 0: no other program may have the file open, nor open it
    // while it is read.
    Handle h(::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!h.Valid())
        CannotOpen(name, Reason(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(h.get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CannotOpen(name, kNotARegularFile);
    if (const ReadObserver observer = readObserver)
        observer(path);

    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > SIZE_MAX)
        throw OutOfMemoryError();
    MemoryStream stream;
    stream.Resize(static_cast<size_t>(size));
    size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(h.get(), stream.Data() + done, chunk, &got, nullptr))
            ThrowCannotRead(name, Reason(::GetLastError()));
        if (got == 0)
            ThrowCannotRead(name, "the file became shorter while it was read");
        done += got;
    }
    stream.SetPosition(0);
    return stream;
}

void ReplaceFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    const std::string name = Utf8FromPath(path);
    if (name.empty())
        CannotCreate(name, "no file name given");

    const Probe old = ProbePath(path.native());
    // A link is followed and the file it leads to replaced; the link stays.
    const std::wstring target = old.link && !old.finalPath.empty() ? old.finalPath : path.native();
    if (old.exists && !IsRegular(old))
        CannotCreate(name, kNotARegularFile);
    if (!old.exists && old.error != ERROR_FILE_NOT_FOUND)
        CannotCreate(name, CreateReason(old.error));
    // Replacing by rename would get round a read-only file: refuse it as
    // writing into it would be refused.
    if (old.exists && (old.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY))
        CannotCreate(name, Reason(ERROR_ACCESS_DENIED));

    const std::wstring folder = FolderOf(target);
    std::wstring temp;
    DWORD error = 0;
    Handle h(CreateTemporary(folder, temp, error));
    if (!h.Valid())
        CannotCreate(name, CreateReason(error));
    struct TempGuard {
        const std::wstring& path;
        bool keep = false;
        ~TempGuard() {
            if (!keep)
                ::DeleteFileW(path.c_str());
        }
    } guard{temp};

    if (!WriteAll(h.get(), data, size, error))
        CannotWrite(name, error);
    if (!::FlushFileBuffers(h.get()))
        CannotWrite(name, ::GetLastError());
    if (!h.Close())
        CannotWrite(name, ::GetLastError());

    if (!old.exists) {
        if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CannotCreate(name, CreateReason(::GetLastError()));
        guard.keep = true;
        return;
    }

    // A target that turned into something else meanwhile is left alone.
    const Probe now = ProbePath(target);
    if (now.exists && !IsRegular(now))
        CannotCreate(name, kNotARegularFile);
    // ReplaceFileW carries the old attributes over on Windows, Wine does
    // not: give them to the new file first.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (old.info.dwFileAttributes & kKept)
        ::SetFileAttributesW(temp.c_str(), old.info.dwFileAttributes & kKept);
    // The old file goes to a backup name first, so that a replace that
    // fails half way can put it back; on success the backup goes.
    const std::wstring backup = temp.substr(0, temp.size() - 4) + L".old";
    if (!::ReplaceFileW(target.c_str(), temp.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                        nullptr)) {
        const DWORD failure = ::GetLastError();
        // The old file was moved away and the new one not moved in: put
        // the old one back.
        if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
            ::GetFileAttributesW(backup.c_str()) != INVALID_FILE_ATTRIBUTES)
            ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        CannotCreate(name, Reason(failure));
    }
    guard.keep = true;
    ::DeleteFileW(backup.c_str());
}

} // namespace qmv
