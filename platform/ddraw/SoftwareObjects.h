#pragma once
// Bookkeeping shared by the software display's objects: every object lives in the driver's
// store until its final Release (or until the driver ends), so a pointer a caller still
// holds after its owner ended never dangles.

#include "ddraw/DDraw.h"

#include <memory>
#include <utility>
#include <vector>

class TSoftwareObject {
public:
    virtual ~TSoftwareObject() = default;
    // The DirectDraw object that made this one ended: give up memory and links; from now
    // on every call answers DDERR_SURFACELOST.
    virtual void Kill() = 0;
    // References callers still hold.
    virtual ULONG References() const = 0;
};

class TObjectStore {
public:
    template <class T, class... Args>
    T* Make(Args&&... args) {
        auto object = std::make_unique<T>(std::forward<Args>(args)...);
        T* made = object.get();
        FObjects.push_back(std::move(object));
        return made;
    }

    // Deletes the object; it must not be used afterwards.
    void Destroy(TSoftwareObject* object) {
        for (auto it = FObjects.begin(); it != FObjects.end(); ++it) {
            if (it->get() != object) continue;
            std::unique_ptr<TSoftwareObject> doomed = std::move(*it);
            FObjects.erase(it);
            return; // doomed is deleted here, after the store is consistent again
        }
    }

    size_t Count() const { return FObjects.size(); }

private:
    std::vector<std::unique_ptr<TSoftwareObject>> FObjects;
};
