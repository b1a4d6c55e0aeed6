#pragma once
// Where the per-user registry file lives and how it is changed safely:
// ${XDG_CONFIG_HOME:-$HOME/.config}/ostrelle/user.reg, replaced as a whole (temporary file in
// the same folder, fsync, rename) by a writer holding flock on user.reg.lock, so that two
// processes never mix their writes and a reader sees either the old file or the new one.
// A file that cannot be read or parsed is never written.

#include "RegFile.h"

#include <memory>
#include <optional>
#include <string>

// The file-system operations the store needs, as one table so that tests can put failures
// in (running as root, permission bits alone cannot make a write fail).
class IRegFileSystem {
public:
    enum class TReadStatus { Ok, Missing, Failed };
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
    // Missing when the file or a folder on its path does not exist.
    virtual TReadResult ReadFile(const std::string& path) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsWritable(const std::string& path) = 0;
    // Creates the folder and any missing folders above it.
    virtual bool MakeDirectories(const std::string& path) = 0;
    // Waits for the exclusive lock on the lock file, creating the file; nullptr on failure.
    virtual std::unique_ptr<TLock> LockExclusive(const std::string& lockPath) = 0;
    // Puts text in place of the file in one step: a reader never sees a partial file.
    virtual bool ReplaceFile(const std::string& path, const std::string& text) = 0;
};

// The real file system.
class TPosixFileSystem : public IRegFileSystem {
public:
    TReadResult ReadFile(const std::string& path) override;
    bool Exists(const std::string& path) override;
    bool IsWritable(const std::string& path) override;
    bool MakeDirectories(const std::string& path) override;
    std::unique_ptr<TLock> LockExclusive(const std::string& lockPath) override;
    bool ReplaceFile(const std::string& path, const std::string& text) override;
};

class TRegFileStore {
public:
    TRegFileStore(std::string folder, std::shared_ptr<IRegFileSystem> fileSystem);

    // "${XDG_CONFIG_HOME:-$HOME/.config}/ostrelle" as the environment says now (a relative
    // XDG_CONFIG_HOME is ignored); "" when there is no home folder at all.
    static std::string UserFolder();
    // The current user's store on the real file system.
    static TRegFileStore ForCurrentUser();

    const std::string& Folder() const { return FFolder; }
    std::string FilePath() const;
    std::string LockPath() const;

    // The document as stored now: an empty one when there is no file yet; nullopt when the
    // file cannot be read or is not a registry file.
    std::optional<TRegFileDocument> Load() const;
    // The folder and the file, if there is one, accept changes.
    bool IsWritable() const;
    // Creates the folder and takes the writers' lock; nullptr when either fails.
    std::unique_ptr<IRegFileSystem::TLock> LockForWriting() const;
    // Replaces the file with the document; the caller holds the writers' lock.
    bool Store(const TRegFileDocument& document) const;

private:
    std::string FFolder;
    std::shared_ptr<IRegFileSystem> FFileSystem;
};
