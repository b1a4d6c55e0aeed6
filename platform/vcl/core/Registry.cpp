#include "vcl/core/Registry.h"

#include <exception>
#include <utility>

namespace {

constexpr const char* CurrentUserName = "HKEY_CURRENT_USER";

std::string Quoted(const std::string& name) { return "'" + name + "'"; }

} // namespace

TRegistry::TRegistry(TRegFileStore store)
    : FStore(std::move(store)), FUncaughtAtStart(std::uncaught_exceptions()) {}

TRegistry::~TRegistry() {
    if (std::uncaught_exceptions() > FUncaughtAtStart) {
        // The operation that created the key failed: none of the key is stored.
        FPending.clear();
    }
    try {
        CloseKey();
    } catch (const ERegistryException&) {
        // A destructor reports nothing; the file stays as it was.
    }
}

std::optional<TRegFileDocument> TRegistry::LoadWithPending() const {
    auto document = FStore.Load();
    if (document && !ApplyPending(*document, FPending)) {
        return std::nullopt;
    }
    return document;
}

bool TRegistry::ApplyPending(TRegFileDocument& document,
                             const std::vector<TPendingChange>& pending) {
    for (const TPendingChange& change : pending) {
        const bool applied =
            change.Name ? document.SetValue(change.KeyPath, *change.Name, change.Value)
                        : document.KeyExists(change.KeyPath) || document.CreateKey(change.KeyPath);
        if (!applied) {
            return false;
        }
    }
    return true;
}

void TRegistry::SetRootKey(HKEY root) {
    if (root != FRootKey) {
        CloseKey();
        FRootKey = root;
    }
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    if (FRootKey != HKEY_CURRENT_USER) {
        return false;
    }
    std::string path = CurrentUserName;
    if (!key.empty() && key.front() == '\\') {
        path += key;
    } else {
        path = FCurrentKey.value_or(path);
        if (!key.empty()) {
            path += "\\" + key;
        }
    }
    if (!TRegFileDocument::IsValidKeyPath(path)) {
        return false;
    }

    auto document = LoadWithPending();
    if (!document) {
        return false;
    }
    if (!document->KeyExists(path)) {
        if (!canCreate || (FAccess & KEY_CREATE_SUB_KEY) == 0) {
            return false;
        }
        // Create under the writers' lock, from the file as it is now.
        std::shared_ptr<IRegFileSystem::TLock> lock;
        if (!FWriteLock) {
            lock = FStore.LockForWriting();
            if (!lock) {
                return false;
            }
        }
        document = LoadWithPending();
        if (!document || !FStore.IsWritable()) {
            return false;
        }
        // Nothing is written yet: the key goes into the file with its values at CloseKey,
        // so no reader ever finds it without them.
        bool created = false;
        if (!document->KeyExists(path)) {
            if (!document->CreateKey(path)) {
                return false;
            }
            FPending.push_back({path, std::nullopt, {}});
            created = true;
        }
        if (lock) {
            FWriteLock = std::move(lock);
        }
        FKeyCreated = created;
    } else {
        FKeyCreated = false;
    }
    FCurrentKey = std::move(path);
    FKeyAccess = FAccess;
    FDocument = std::move(document);
    return true;
}

void TRegistry::CloseKey() {
    const std::vector<TPendingChange> pending = std::move(FPending);
    FPending.clear();
    // Released on every way out, after the pending changes are stored.
    const std::shared_ptr<IRegFileSystem::TLock> lock = std::move(FWriteLock);
    FWriteLock.reset();
    FCurrentKey.reset();
    FKeyAccess = 0;
    FDocument.reset();
    if (pending.empty()) {
        return;
    }
    // Applied to the file as it is now: another writer of this process shares the lock and
    // may have stored something meanwhile.
    auto document = FStore.Load();
    if (document && ApplyPending(*document, pending) && FStore.Store(*document)) {
        return;
    }
    for (const TPendingChange& change : pending) {
        if (change.Name) {
            SetDataError(*change.Name);
        }
    }
}

std::string TRegistry::CurrentPath() const {
    if (!FCurrentKey) {
        return {};
    }
    const std::string& full = *FCurrentKey;
    const std::size_t rootLength = std::char_traits<char>::length(CurrentUserName);
    return full.size() > rootLength ? full.substr(rootLength + 1) : std::string();
}

void TRegistry::GetDataError(const std::string& name) {
    throw ERegistryException("Failed to get data for " + Quoted(name));
}

void TRegistry::SetDataError(const std::string& name) {
    throw ERegistryException("Failed to set data for " + Quoted(name));
}

int32_t TRegistry::ReadInteger(const std::string& name) {
    if (!FCurrentKey || (FKeyAccess & KEY_QUERY_VALUE) == 0) {
        GetDataError(name);
    }
    if (!FDocument || !FDocument->KeyExists(*FCurrentKey)) {
        GetDataError(name);
    }
    const auto value = FDocument->FindValue(*FCurrentKey, name);
    // The query fills a four-byte buffer: longer data fails before its type is looked at.
    if (!value || value->Data.size() > 4) {
        GetDataError(name);
    }
    if (value->Type != REG_DWORD) {
        throw ERegistryException("Invalid data type for " + Quoted(name));
    }
    uint32_t number = 0;
    for (std::size_t i = 0; i < value->Data.size(); ++i) {
        number |= uint32_t(value->Data[i]) << (8 * i);
    }
    return static_cast<int32_t>(number);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
    if (!FCurrentKey || (FKeyAccess & KEY_SET_VALUE) == 0) {
        SetDataError(name);
    }
    if (!FWriteLock) {
        FWriteLock = FStore.LockForWriting();
        if (!FWriteLock) {
            SetDataError(name);
        }
    }
    if (!FPending.empty()) {
        // A key this object created is open: the value joins it, stored at CloseKey.
        const TRegValue stored = DwordValue(static_cast<uint32_t>(value));
        if (!FDocument || !FDocument->SetValue(*FCurrentKey, name, stored)) {
            SetDataError(name);
        }
        FPending.push_back({*FCurrentKey, name, stored});
        return;
    }
    // Re-read under the lock: another process may have changed other values meanwhile.
    auto document = FStore.Load();
    if (!document || !FStore.IsWritable() ||
        !document->SetValue(*FCurrentKey, name, DwordValue(static_cast<uint32_t>(value))) ||
        !FStore.Store(*document)) {
        SetDataError(name);
    }
    FDocument = std::move(document);
}

void TRegistry::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}
