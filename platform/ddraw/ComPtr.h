#pragma once
// One owned reference to a reference-counted display object (IDirectDraw, a surface, the
// gamma control): the holder releases it when it is reset, reassigned or ends. Copies add
// a reference; moves hand the one reference on.

#include <cstddef>
#include <utility>

template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(std::nullptr_t) {}
    TComPtr(const TComPtr& other) : FObject(other.FObject) {
        if (FObject) FObject->AddRef();
    }
    TComPtr(TComPtr&& other) noexcept : FObject(other.FObject) { other.FObject = nullptr; }
    ~TComPtr() { Reset(); }

    TComPtr& operator=(TComPtr other) noexcept {
        std::swap(FObject, other.FObject);
        return *this; // other releases what this held
    }

    // Takes over a reference the caller already holds (a freshly made object).
    [[nodiscard]] static TComPtr Adopt(T* object) {
        TComPtr held;
        held.FObject = object;
        return held;
    }

    T* Get() const { return FObject; }
    T* operator->() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }

    // Releases the object, if one is held, and leaves the holder empty.
    void Reset() {
        if (T* object = std::exchange(FObject, nullptr)) object->Release();
    }

    // Gives up the object without releasing it: for a reference whose object ends with
    // its owner, or one handed on to someone else.
    [[nodiscard]] T* Detach() { return std::exchange(FObject, nullptr); }

    // For the calls that hand back a new reference through an out-parameter: whatever
    // was held is released first, so the call can never overwrite a held reference.
    T** operator&() {
        Reset();
        return &FObject;
    }

    friend bool operator==(const TComPtr& held, std::nullptr_t) { return held.FObject == nullptr; }
    friend bool operator==(const TComPtr& held, const T* object) { return held.FObject == object; }

private:
    T* FObject = nullptr;
};
