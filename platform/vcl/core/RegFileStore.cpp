#include "RegFileStore.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* FileName = "user.reg";
constexpr const char* LockName = "user.reg.lock";

// Closes a descriptor on every way out.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Reset(); }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }
    // Closes now, reporting whether the close (and so the last write) succeeded.
    bool Reset()
    {
        if (FFd < 0) {
            return true;
        }
        const bool ok = ::close(FFd) == 0;
        FFd = -1;
        return ok;
    }

private:
    int FFd;
};

class TFlock : public IRegFileSystem::TLock {
public:
    explicit TFlock(int fd) : FFd(fd) {}
    ~TFlock() override { ::flock(FFd.Get(), LOCK_UN); }

private:
    TFd FFd;
};

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string ParentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SyncFolder(const std::string& folder)
{
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        ::fsync(dir.Get()); // best effort: the rename itself is already done
    }
}

// Removes the temporary copies ("<file>.XXXXXX") that writers killed between making their
// copy and renaming it left behind. Only the holder of the writers' lock replaces the file,
// and the caller holds it, so no copy of a live writer can be among them.
void RemoveStaleCopies(const std::string& path)
{
    const std::string folder = ParentOf(path);
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        bool generated = true;
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            generated = generated && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        }
        if (generated) {
            ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
        }
    }
}

} // namespace

IRegFileSystem::TReadResult TPosixFileSystem::ReadFile(const std::string& path)
{
    TReadResult result;
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        result.Status = (errno == ENOENT || errno == ENOTDIR) ? TReadStatus::Missing
                                                              : TReadStatus::Failed;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return result;
    }
    std::vector<char> buffer(65536);
    while (true) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.Text.clear();
            return result;
        }
        if (n == 0) {
            break;
        }
        result.Text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    result.Status = TReadStatus::Ok;
    return result;
}

bool TPosixFileSystem::Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool TPosixFileSystem::IsWritable(const std::string& path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool TPosixFileSystem::MakeDirectories(const std::string& path)
{
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::unique_ptr<IRegFileSystem::TLock> TPosixFileSystem::LockExclusive(const std::string& lockPath)
{
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return nullptr;
        }
    }
    return std::make_unique<TFlock>(fd);
}

bool TPosixFileSystem::ReplaceFile(const std::string& path, const std::string& text)
{
    const std::string folder = ParentOf(path);
    RemoveStaleCopies(path);
    std::string temporary = path + ".XXXXXX";
    TFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.Valid()) {
        return false;
    }
    struct stat old {};
    const bool ok = (::stat(path.c_str(), &old) != 0 || ::fchmod(fd.Get(), old.st_mode & 07777) == 0) &&
                    WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 && fd.Reset() &&
                    ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

TRegFileStore::TRegFileStore(std::string folder, std::shared_ptr<IRegFileSystem> fileSystem)
    : FFolder(std::move(folder)), FFileSystem(std::move(fileSystem))
{
}

std::string TRegFileStore::UserFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/ostrelle";
    }
    std::string home;
    if (const char* env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        struct passwd entry {};
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            home = found->pw_dir;
        }
    }
    return home.empty() ? std::string() : home + "/.config/ostrelle";
}

TRegFileStore TRegFileStore::ForCurrentUser()
{
    return TRegFileStore(UserFolder(), std::make_shared<TPosixFileSystem>());
}

std::string TRegFileStore::FilePath() const
{
    return FFolder + "/" + FileName;
}

std::string TRegFileStore::LockPath() const
{
    return FFolder + "/" + LockName;
}

std::optional<TRegFileDocument> TRegFileStore::Load() const
{
    if (FFolder.empty()) {
        return std::nullopt;
    }
    const auto file = FFileSystem->ReadFile(FilePath());
    switch (file.Status) {
    case IRegFileSystem::TReadStatus::Missing:
        return TRegFileDocument();
    case IRegFileSystem::TReadStatus::Ok:
        return TRegFileDocument::Parse(file.Text);
    case IRegFileSystem::TReadStatus::Failed:
        break;
    }
    return std::nullopt;
}

bool TRegFileStore::IsWritable() const
{
    if (FFolder.empty() || !FFileSystem->IsWritable(FFolder)) {
        return false;
    }
    const std::string file = FilePath();
    return !FFileSystem->Exists(file) || FFileSystem->IsWritable(file);
}

std::unique_ptr<IRegFileSystem::TLock> TRegFileStore::LockForWriting() const
{
    if (FFolder.empty() || !FFileSystem->MakeDirectories(FFolder)) {
        return nullptr;
    }
    return FFileSystem->LockExclusive(LockPath());
}

bool TRegFileStore::Store(const TRegFileDocument& document) const
{
    return !FFolder.empty() && FFileSystem->ReplaceFile(FilePath(), document.Serialize());
}
