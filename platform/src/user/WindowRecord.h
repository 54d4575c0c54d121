// What the window system keeps for one window of this process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gdi/ColourSurface.h"
#include "user/WindowClass.h"
#include "winuser.h"

namespace tovex::platform::user {

struct WindowProperty {
    std::string name;  // "#<number>" for a property named by an atom
    HANDLE value = nullptr;
};

// Every field is guarded by the window table's lock.
struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> windowClass;
    DWORD threadId = 0;          // 0: the desktop, which belongs to no thread
    HWND parent = nullptr;       // child windows
    HWND owner = nullptr;        // top-level windows created with a parent
    std::vector<HWND> children;  // in creation order
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;  // child windows: the id given as the menu
    HINSTANCE instance = nullptr;
    WNDPROC procedure = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extraBytes;
    std::vector<WindowProperty> properties;
    std::string text;
    // Position and size: relative to the parent's client area for a child window, on the
    // screen for a top-level one.
    RECT placement{};
    // The client area inside the window, relative to the window's top-left corner, as the
    // procedure's WM_NCCALCSIZE answered (paint/WindowFrame.h).
    RECT client{};
    DWORD contextHelpId = 0;
    bool needsSize = true;  // WM_SIZE and WM_MOVE not sent yet: they come with the first show
    // Painting (paint/Painting.h): the update region as rectangles of the client area, whether
    // BeginPaint erases it, whether the frame is to be drawn, and a top-level window's
    // surface (made when first drawn on).
    std::vector<RECT> update;
    bool eraseBackground = false;
    bool frameInvalid = false;
    std::shared_ptr<gdi::ColourSurface> surface;
    // The commands left in the system menu (paint/systemmenu.cpp): bits of kSystemMenuCommands.
    unsigned systemMenu = 0x3F;
    bool messageOnly = false;
    bool destroying = false;
    bool published = false;  // announced to other processes
};

}  // namespace tovex::platform::user
