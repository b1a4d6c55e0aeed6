#pragma once
// Where the per-user registry file lives and how it is changed safely:
// ${XDG_CONFIG_HOME:-$HOME/.config}/NAME/user.reg, replaced as a whole (temporary file in
// the folder of the file, fsync, rename) by a writer holding flock on user.reg.lock, so that
// two processes never mix their writes and a reader sees either the old file or the new one.
// A symlinked file is replaced at its target (another user's link only at a file of that
// user's); a replaced file keeps its owner, group and mode. What the store makes (folders,
// the lock, a new file) takes the owner and group of the folder it is made in, so root
// working in a user's home leaves the user's files the user's; the lock is never opened
// through a link.
// A file that cannot be read or parsed, or is far larger than any settings file, is never
// written; only a save asked to may move it aside (SetAsideDamaged). Nothing here blocks
// without bound: a path that is no regular file is refused without waiting for a writer, and
// the writers' lock is waited for a bounded time.

#include "vcl/core/RegFile.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

// The file-system operations the store needs, as one table so that tests can put failures
// in (running as root, permission bits alone cannot make a write fail).
class IRegFileSystem {
public:
    // TooLarge: a regular file beyond MaxFileSize, left unread.
    enum class TReadStatus { Ok, Missing, Failed, TooLarge };
    static constexpr long MaxFileSize = 1 << 20;
    struct TReadResult {
        TReadStatus Status = TReadStatus::Failed;
        std::string Text;
    };
    // Held while it lives.
    class TLock {
    public:
        virtual ~TLock() = default;
    };

    virtual ~IRegFileSystem() = default;
    // Missing when the file or a folder on its path does not exist; Failed for anything that
    // is not a regular file (a FIFO, a device, a folder), without waiting on it.
    virtual TReadResult ReadFile(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsWritable(const std::string& path) = 0;
    // Creates the folder and any missing folders above it.
    virtual bool MakeDirectories(const std::string& path) = 0;
    // The file a symlink leads to (the path itself when it is no symlink); "" for a link
    // that leads nowhere, and for another user's link to a file that is not that user's.
    virtual std::string ResolveLinks(const std::string& path) = 0;
    // Waits a bounded time for the exclusive lock on the lock file, creating the file;
    // nullptr on failure or when the wait runs out.
    virtual std::unique_ptr<TLock> LockExclusive(const std::string& lockPath) = 0;
    // Puts text in place of the file (of its target, for a symlink) in one step: a reader
    // never sees a partial file.
    virtual bool ReplaceFile(const std::string& path, const std::string& text) = 0;
    // Renames the file to the first of "<path>.bad", "<path>.bad1", "<path>.bad2"... that
    // does not exist, never replacing one; the new name, or "" on failure.
    virtual std::string SetAside(const std::string& path) = 0;
};

// The real file system.
class TPosixFileSystem : public IRegFileSystem {
public:
    // How long LockExclusive waits for another writer: a save takes milliseconds, so a lock
    // held longer belongs to something stuck, and the caller goes on without writing.
    int LockWaitMs = 3000;

    TReadResult ReadFile(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsWritable(const std::string& path) override;
    bool MakeDirectories(const std::string& path) override;
    std::string ResolveLinks(const std::string& path) override;
    std::unique_ptr<TLock> LockExclusive(const std::string& lockPath) override;
    bool ReplaceFile(const std::string& path, const std::string& text) override;
    std::string SetAside(const std::string& path) override;
};

// The name of a save's temporary copy of the file name starts with this: hidden, and no
// name a person would give a file. Only such files, regular and owned by this user, are
// ever removed as leftovers of a killed save.
std::string TemporaryCopyPrefix(const std::string& fileName);
// Whether the clean-up may remove the entry name (lstat info) beside fileName.
bool IsLeftoverCopy(const std::string& fileName, const std::string& name, const struct stat& info,
                    unsigned ownUid);

class TRegFileStore {
public:
    TRegFileStore(std::string folder, std::shared_ptr<IRegFileSystem> fileSystem);

    // "${XDG_CONFIG_HOME:-$HOME/.config}/" + name as the environment says now (a relative
    // XDG_CONFIG_HOME is ignored); "" when there is no home folder at all. The name is the
    // program's: the store is every program's alike.
    static std::string UserFolder(const std::string& name);
    // The current user's store of the program name on the real file system.
    static TRegFileStore ForCurrentUser(const std::string& name);

    const std::string& Folder() const { return FFolder; }
    std::string FilePath() const;
    std::string LockPath() const;

    // The document as stored now: an empty one when there is no file yet; nullopt when the
    // file cannot be read or is not a registry file.
    std::optional<TRegFileDocument> Load() const;
    // The folder and the file, if there is one, accept changes (for a symlinked file: the
    // target and its folder).
    bool IsWritable() const;
    // Whether there is a regular file that cannot be parsed or is far too large to be one.
    bool IsDamaged() const;
    // Under the writers' lock: moves a damaged file aside (IRegFileSystem::SetAside) and
    // gives its new path; "" when there was none or it could not be moved.
    std::string SetAsideDamaged() const;
    // Creates the folder and takes the writers' lock; nullptr when either fails. The lock is
    // the process's: while one holder of this process keeps it, another asking for the same
    // lock file shares it instead of waiting for itself (a second flock of the same process
    // would block on the first), so two registry objects writing at once cannot deadlock.
    std::shared_ptr<IRegFileSystem::TLock> LockForWriting() const;
    // Replaces the file with the document; the caller holds the writers' lock.
    bool Store(const TRegFileDocument& document) const;

private:
    std::string FFolder;
    std::shared_ptr<IRegFileSystem> FFileSystem;
};
