#pragma once
// The class library's registry object over the per-user registry file (RegFileStore.h).
// Only HKEY_CURRENT_USER has a store; other roots open nothing.
//
// OpenKey reads the file once; the reads of the open key use what it read. Each write
// replaces the file at once, except while a key this object created is open: the new key
// and every value written until CloseKey go into the file together, in one replace at
// CloseKey, so a reader finds either no key or the key with all its first values, and a
// failed replace stores none of them. The writers' lock is taken by the first change
// (creating a key or writing a value) and held until CloseKey, so a whole save of another
// process never mixes with this one's. The lock is shared by every TRegistry of this process
// (TRegFileStore::LockForWriting), so a second one writing while the first holds it goes on
// at once; each write re-reads the file under the lock. Write access is looked at only when
// something is written: a read-only file opens with any access, and its writes fail.

#include "base/WinTypes.h"
#include "vcl/core/RegFileStore.h"
#include "vcl/core/SysUtils.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using HKEY = uintptr_t;
using REGSAM = DWORD;

constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// "Failed to get data for '%s'", "Invalid data type for '%s'", "Failed to set data for '%s'"
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry {
public:
    // The keys of the store (the program's own, TRegFileStore::ForCurrentUser).
    explicit TRegistry(TRegFileStore store);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey() const { return FRootKey; }
    void SetRootKey(HKEY root); // closes the open key
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM access) { FAccess = access; } // applies to the next OpenKey

    // Opens the key, relative to the open key unless it starts with a backslash. Without
    // canCreate: true only if the key exists. With canCreate, a missing key is created under
    // the writers' lock (KeyCreated then tells whether this call made it) when the store can
    // take it; it reaches the file at CloseKey, with the values written into it. A file that
    // cannot be read or parsed opens nothing. On failure the open key stays open.
    bool OpenKey(const std::string& key, bool canCreate);
    // Whether the last successful OpenKey created its key; false when it found it there,
    // also when another process made it while this one waited for the lock.
    bool KeyCreated() const { return FKeyCreated; }
    // Closes the key and lets go of the writers' lock. A created key is stored now, with its
    // values; when that replace fails nothing of it is stored and CloseKey raises "Failed to
    // set data for '%s'" for the first value written since the key was created (nothing at
    // all when none was). Destroying the object closes the key the same way, silently, and
    // stores nothing of a created key while an exception is unwinding the stack.
    void CloseKey();
    // The open key's path below the root ("" when none is open).
    std::string CurrentPath() const;

    int32_t ReadInteger(const std::string& name);
    bool ReadBool(const std::string& name);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteBool(const std::string& name, bool value);

private:
    // A change made while a created key waits for CloseKey: the key's creation (no Name) or
    // one value.
    struct TPendingChange {
        std::string KeyPath;
        std::optional<std::string> Name;
        TRegValue Value;
    };

    // The file as stored with the pending changes laid over it.
    std::optional<TRegFileDocument> LoadWithPending() const;
    static bool ApplyPending(TRegFileDocument& document,
                             const std::vector<TPendingChange>& pending);
    [[noreturn]] static void GetDataError(const std::string& name);
    [[noreturn]] static void SetDataError(const std::string& name);

    TRegFileStore FStore;
    HKEY FRootKey = HKEY_CURRENT_USER;
    REGSAM FAccess = KEY_ALL_ACCESS;
    std::optional<std::string> FCurrentKey;    // full path, root name first
    REGSAM FKeyAccess = 0;                     // the access the open key was opened with
    std::optional<TRegFileDocument> FDocument; // the file as the open key last saw it
    bool FKeyCreated = false;
    std::shared_ptr<IRegFileSystem::TLock> FWriteLock;
    std::vector<TPendingChange> FPending; // empty unless a key this object created is open
    int FUncaughtAtStart = 0;             // exceptions in flight when the object was made
};
