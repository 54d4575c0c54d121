// Owners of the drawing objects one rendering makes, so that each is released on every path:
// a selection is swapped back before the object and its surface go. Declare the surface first,
// then the object, then its selection; they are released in the opposite order.
#pragma once

#include "windows.h"

namespace glyphbits {

class MemorySurface {
public:
    explicit MemorySurface(HDC surface) : surface_(surface) {}
    ~MemorySurface() {
        if (surface_ != nullptr)
            DeleteDC(surface_);
    }
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    HDC Get() const { return surface_; }
    explicit operator bool() const { return surface_ != nullptr; }

private:
    HDC surface_;
};

template <class Handle>
class OwnedObject {
public:
    explicit OwnedObject(Handle object) : object_(object) {}
    ~OwnedObject() {
        if (object_ != nullptr)
            DeleteObject(object_);
    }
    OwnedObject(const OwnedObject&) = delete;
    OwnedObject& operator=(const OwnedObject&) = delete;

    Handle Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Handle object_;
};

// An object selected into a surface, the surface's previous one selected back at the end.
class Selection {
public:
    Selection(HDC surface, HGDIOBJ object)
        : surface_(surface), previous_(SelectObject(surface, object)) {}
    ~Selection() {
        if (previous_ != nullptr)
            SelectObject(surface_, previous_);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    bool Failed() const { return previous_ == nullptr; }

private:
    HDC surface_;
    HGDIOBJ previous_;
};

}  // namespace glyphbits
