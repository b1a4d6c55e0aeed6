#include "vcl/core/RegFileStore.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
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
    void Swap(TFd& other) { std::swap(FFd, other.FFd); }
    // Hands the descriptor to the caller, who closes it.
    int Release() { return std::exchange(FFd, -1); }
    // Closes now, reporting whether the close (and so the last write) succeeded.
    bool Reset() {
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

bool WriteAll(int fd, const std::string& text) {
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

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SyncFolder(int folder) {
    TFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) {
        ::fsync(dir.Get()); // best effort: the rename itself is already done
    }
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes the temporary copies that writers killed between making their copy and renaming
// it left behind. Only the holder of the writers' lock replaces the file, and the caller
// holds it, so no copy of a live writer can be among them.
void RemoveStaleCopies(int folder, const std::string& fileName) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(listing >= 0 ? ::fdopendir(listing) : nullptr,
                                                  ::closedir);
    if (!dir) {
        if (listing >= 0) {
            ::close(listing);
        }
        return;
    }
    const unsigned ownUid = ::geteuid();
    while (const dirent* entry = ::readdir(dir.get())) {
        struct stat info {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsLeftoverCopy(fileName, entry->d_name, info, ownUid)) {
            ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
        }
    }
}

// Opens a folder to work in by descriptor: what is made through it lands in that folder
// even if its path is changed meanwhile, and its owner is the one the new entry gets.
int OpenFolder(int at, const char* name, bool followLink) {
    return ::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Opens the folder name inside parent, following a link only where it cannot lead astray: a
// link of this user's own, or one into a folder of the link's owner. Another user's link
// leads only to that user's folders, as for the file itself: a settings folder planted as a
// link into a third user's folder must not make root write there. A folder swapped for a
// link between the look and the open is not followed at all.
int OpenChildFolder(int parent, const char* name) {
    struct stat entry {};
    if (::fstatat(parent, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return -1;
    }
    const bool link = S_ISLNK(entry.st_mode);
    const int fd = OpenFolder(parent, name, link);
    if (fd < 0 || !link || entry.st_uid == ::geteuid()) {
        return fd;
    }
    struct stat target {};
    if (::fstat(fd, &target) == 0 && target.st_uid == entry.st_uid) {
        return fd;
    }
    ::close(fd);
    errno = EACCES;
    return -1;
}

// Walks down path one folder at a time by descriptor, from "/" or, for a relative path, ".":
// next(folder, part) opens the part inside folder (-1 on failure). The last folder, or -1
// (errno set) when a part is missing or refused.
template <class TNext>
int WalkFolders(const std::string& path, TNext next) {
    TFd folder(OpenFolder(AT_FDCWD, path.rfind('/', 0) == 0 ? "/" : ".", true));
    std::size_t start = 0;
    while (folder.Valid() && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        TFd child(next(folder.Get(), part.c_str()));
        folder.Swap(child);
    }
    return folder.Release();
}

// The folder at path, each part opened by OpenChildFolder.
int OpenStoreFolder(const std::string& path) { return WalkFolders(path, OpenChildFolder); }

// An entry a process makes gets the owner and group of the folder it is made in, where they
// differ: root working in a user's home (`ostrelle /c` with the user's HOME) leaves the
// user's folders and files the user's, as if the user had made them. Best effort: a process
// that may not give files away keeps them, as always.
void TakeFolderOwner(int entry, int folder) {
    struct stat made {};
    struct stat owner {};
    if (::fstat(entry, &made) == 0 && ::fstat(folder, &owner) == 0 &&
        (made.st_uid != owner.st_uid || made.st_gid != owner.st_gid)) {
        (void)::fchownat(entry, "", owner.st_uid, owner.st_gid, AT_EMPTY_PATH);
    }
}

// Makes prefix + six random letters or digits in the folder, new and private; the
// descriptor, or -1 with its name left unset.
int MakeTemporaryCopy(int folder, const std::string& prefix, std::string& name) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
            return -1;
        }
        std::string candidate = prefix;
        for (const unsigned char byte : random) {
            candidate += Letters[byte % (sizeof Letters - 1)];
        }
        const int fd = ::openat(folder, candidate.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

// Gives the new copy the owner and group of the file it replaces, where they differ (a
// save run as root into a user's folder must leave the user's file the user's).
bool KeepOwner(int fd, const struct stat& old) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        return false;
    }
    return (made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
           ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

} // namespace

std::string TemporaryCopyPrefix(const std::string& fileName) {
    return "." + fileName + ".ostrelle-tmp-";
}

bool IsLeftoverCopy(const std::string& fileName, const std::string& name, const struct stat& info,
                    unsigned ownUid) {
    const std::string prefix = TemporaryCopyPrefix(fileName);
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
           S_ISREG(info.st_mode) && info.st_uid == ownUid;
}

IRegFileSystem::TReadResult TPosixFileSystem::ReadFile(const std::string& path) {
    TReadResult result;
    const TFd folder(OpenStoreFolder(ParentOf(path)));
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    TFd fd(folder.Valid() ? ::openat(folder.Get(), BaseName(path).c_str(),
                                     O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)
                          : -1);
    if (!fd.Valid()) {
        result.Status =
            (errno == ENOENT || errno == ENOTDIR) ? TReadStatus::Missing : TReadStatus::Failed;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return result;
    }
    if (info.st_size > MaxFileSize) {
        result.Status = TReadStatus::TooLarge;
        return result;
    }
    std::vector<char> buffer(65536);
    while (true) {
        if (result.Text.size() > std::size_t(MaxFileSize)) { // grew while being read
            result.Text.clear();
            result.Status = TReadStatus::TooLarge;
            return result;
        }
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

bool TPosixFileSystem::Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool TPosixFileSystem::IsWritable(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool TPosixFileSystem::MakeDirectories(const std::string& path) {
    // Each new folder takes the owner of the folder it was really made in, and a folder
    // swapped for a link after it was made is not followed.
    const TFd folder(WalkFolders(path, [](int parent, const char* part) {
        const bool made = ::mkdirat(parent, part, 0700) == 0;
        if (!made && errno != EEXIST) {
            return -1;
        }
        const int child = made ? OpenFolder(parent, part, false) : OpenChildFolder(parent, part);
        if (made && child >= 0) {
            TakeFolderOwner(child, parent);
        }
        return child;
    }));
    return folder.Valid();
}

std::string TPosixFileSystem::ResolveLinks(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
        return path;
    }
    const std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr),
                                                          std::free);
    if (!resolved) {
        return {};
    }
    // Another user's link leads only to that user's files: one planted in a user's folder
    // must not make root replace a file of root's (or of a third user's).
    struct stat target {};
    if (link.st_uid != ::geteuid() &&
        (::stat(resolved.get(), &target) != 0 || target.st_uid != link.st_uid)) {
        return {};
    }
    return std::string(resolved.get());
}

std::unique_ptr<IRegFileSystem::TLock>
TPosixFileSystem::LockExclusive(const std::string& lockPath) {
    // Never through a link: one planted there would make a root process create or lock a
    // file of the link's choosing. A link is refused like any lock that cannot be taken.
    const TFd folder(OpenStoreFolder(ParentOf(lockPath)));
    if (!folder.Valid()) {
        return nullptr;
    }
    const std::string name = BaseName(lockPath);
    constexpr int Flags = O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::openat(folder.Get(), name.c_str(), Flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            TakeFolderOwner(fd, folder.Get());
            break;
        }
        if (errno != EEXIST) {
            return nullptr;
        }
        fd = ::openat(folder.Get(), name.c_str(), Flags);
        if (fd < 0 && errno != ENOENT) { // ENOENT: removed meanwhile, make it again
            return nullptr;
        }
    }
    if (fd < 0) {
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        return std::make_unique<TFlock>(fd);
    }
    if (errno != EWOULDBLOCK) {
        ::close(fd);
        return nullptr;
    }
    // Held by another writer. A blocking flock queues us fairly behind it (polling would lose
    // every race against a busy writer), so a helper thread waits in it while this one waits
    // a bounded time for the helper. A helper given up on closes its descriptor once it gets
    // the lock, which lets go of it at once.
    struct TWait {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        bool Locked = false;
        bool Abandoned = false;
    };
    const auto wait = std::make_shared<TWait>();
    try {
        std::thread([wait, fd] {
            int result = 0;
            while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            const std::lock_guard<std::mutex> guard(wait->Mutex);
            wait->Finished = true;
            wait->Locked = result == 0;
            if (wait->Abandoned) {
                ::close(fd);
            }
            wait->Done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        return nullptr;
    }
    std::unique_lock<std::mutex> guard(wait->Mutex);
    if (!wait->Done.wait_for(guard, std::chrono::milliseconds(LockWaitMs),
                             [&] { return wait->Finished; })) {
        wait->Abandoned = true;
        return nullptr;
    }
    if (!wait->Locked) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<TFlock>(fd);
}

bool TPosixFileSystem::ReplaceFile(const std::string& path, const std::string& text) {
    // The copy is made, looked at and renamed in one folder, whatever its path does.
    TFd folder(OpenStoreFolder(ParentOf(path)));
    if (!folder.Valid()) {
        return false;
    }
    std::string name = BaseName(path);
    struct stat entry {};
    if (::fstatat(folder.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(entry.st_mode)) {
        // A symlinked file is replaced at its target.
        const std::string target = ResolveLinks(path);
        if (target.empty()) {
            return false;
        }
        TFd targetFolder(OpenFolder(AT_FDCWD, ParentOf(target).c_str(), true));
        if (!targetFolder.Valid()) {
            return false;
        }
        folder.Swap(targetFolder);
        name = BaseName(target);
    }
    RemoveStaleCopies(folder.Get(), name);
    std::string temporary;
    TFd fd(MakeTemporaryCopy(folder.Get(), TemporaryCopyPrefix(name), temporary));
    if (!fd.Valid()) {
        return false;
    }
    struct stat old {};
    const bool replacing = ::fstatat(folder.Get(), name.c_str(), &old, 0) == 0;
    if (!replacing) {
        TakeFolderOwner(fd.Get(), folder.Get());
    }
    const bool ok = (!replacing ||
                     (KeepOwner(fd.Get(), old) && ::fchmod(fd.Get(), old.st_mode & 07777) == 0)) &&
                    WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0 && fd.Reset() &&
                    ::renameat(folder.Get(), temporary.c_str(), folder.Get(), name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(folder.Get(), temporary.c_str(), 0);
        return false;
    }
    SyncFolder(folder.Get());
    return true;
}

std::string TPosixFileSystem::SetAside(const std::string& path) {
    const TFd folder(OpenStoreFolder(ParentOf(path)));
    if (!folder.Valid()) {
        return {};
    }
    const std::string name = BaseName(path);
    for (int number = 0; number < 1000; ++number) {
        const std::string suffix = ".bad" + (number == 0 ? std::string() : std::to_string(number));
        const std::string aside = path + suffix;
        const std::string asideName = name + suffix;
        if (::renameat2(folder.Get(), name.c_str(), folder.Get(), asideName.c_str(),
                        RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno == EEXIST) {
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return {};
        }
        // A file system without the no-replace rename: a hard link never replaces either.
        if (::linkat(folder.Get(), name.c_str(), folder.Get(), asideName.c_str(), 0) == 0) {
            if (::unlinkat(folder.Get(), name.c_str(), 0) == 0) {
                return aside;
            }
            ::unlinkat(folder.Get(), asideName.c_str(), 0);
            return {};
        }
        if (errno != EEXIST) {
            return {};
        }
    }
    return {};
}

TRegFileStore::TRegFileStore(std::string folder, std::shared_ptr<IRegFileSystem> fileSystem)
    : FFolder(std::move(folder)), FFileSystem(std::move(fileSystem)) {}

std::string TRegFileStore::UserFolder(const std::string& name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/" + name;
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
    return home.empty() ? std::string() : home + "/.config/" + name;
}

TRegFileStore TRegFileStore::ForCurrentUser(const std::string& name) {
    return TRegFileStore(UserFolder(name), std::make_shared<TPosixFileSystem>());
}

std::string TRegFileStore::FilePath() const { return FFolder + "/" + FileName; }

std::string TRegFileStore::LockPath() const { return FFolder + "/" + LockName; }

std::optional<TRegFileDocument> TRegFileStore::Load() const {
    if (FFolder.empty()) {
        return std::nullopt;
    }
    const auto file = FFileSystem->ReadFile(FilePath());
    switch (file.Status) {
    case IRegFileSystem::TReadStatus::Missing: return TRegFileDocument();
    case IRegFileSystem::TReadStatus::Ok: return TRegFileDocument::Parse(file.Text);
    case IRegFileSystem::TReadStatus::Failed:
    case IRegFileSystem::TReadStatus::TooLarge: break;
    }
    return std::nullopt;
}

bool TRegFileStore::IsWritable() const {
    if (FFolder.empty() || !FFileSystem->IsWritable(FFolder)) {
        return false;
    }
    const std::string file = FilePath();
    if (!FFileSystem->Exists(file)) {
        return true;
    }
    const std::string target = FFileSystem->ResolveLinks(file);
    return !target.empty() && FFileSystem->IsWritable(target) &&
           FFileSystem->IsWritable(ParentOf(target));
}

bool TRegFileStore::IsDamaged() const {
    if (FFolder.empty()) {
        return false;
    }
    const auto file = FFileSystem->ReadFile(FilePath());
    return file.Status == IRegFileSystem::TReadStatus::TooLarge ||
           (file.Status == IRegFileSystem::TReadStatus::Ok && !TRegFileDocument::Parse(file.Text));
}

std::string TRegFileStore::SetAsideDamaged() const {
    const auto lock = LockForWriting();
    if (!lock || !IsDamaged()) {
        return {};
    }
    return FFileSystem->SetAside(FilePath());
}

std::shared_ptr<IRegFileSystem::TLock> TRegFileStore::LockForWriting() const {
    if (FFolder.empty() || !FFileSystem->MakeDirectories(FFolder)) {
        return nullptr;
    }
    // The locks this process holds, by lock file: flock belongs to the process, so the table
    // does too. Entries of released locks expire with their last holder. The table's mutex is
    // not held while waiting for the lock itself, which may take seconds (and a test's hook
    // may save from inside that wait).
    static std::mutex heldMutex;
    static std::map<std::string, std::weak_ptr<IRegFileSystem::TLock>> held;
    const std::string path = LockPath();
    {
        const std::lock_guard guard(heldMutex);
        if (auto shared = held[path].lock()) {
            return shared;
        }
    }
    std::shared_ptr<IRegFileSystem::TLock> lock = FFileSystem->LockExclusive(path);
    const std::lock_guard guard(heldMutex);
    if (lock) {
        held[path] = lock;
    } else if (held[path].expired()) {
        held.erase(path);
    }
    return lock;
}

bool TRegFileStore::Store(const TRegFileDocument& document) const {
    return !FFolder.empty() && FFileSystem->ReplaceFile(FilePath(), document.Serialize());
}
