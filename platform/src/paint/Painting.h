// Painting windows: update regions (rectangles of the client area), which windows wait for
// WM_PAINT and in which order they get it, the surfaces of top-level windows, the rectangles a
// window's DC may draw in (its visible part, with WS_CLIPCHILDREN and WS_CLIPSIBLINGS), and
// the default drawing of frames and backgrounds.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gdi/ColourSurface.h"
#include "windef.h"
#include "winuser.h"

namespace tovex::platform::user {

// Adds a rectangle of the client area (null: all of it) to the window's update region, and
// to the children under it when the window does not clip its children; `erase` asks
// BeginPaint for WM_ERASEBKGND.
void Invalidate(HWND window, const RECT* rect, bool erase);
// The whole window, frame and children: a window shown, moved or resized.
void InvalidateWhole(HWND window);
// Takes a rectangle of the client area (null: all of it) out of the update region.
void Validate(HWND window, const RECT* rect);
// Works out again whether the window and its descendants wait for WM_PAINT (after a change of
// visibility or of the tree).
void RefreshPaintPending(HWND window);

// A DC on the window's surface: its client area (or, with `wholeWindow`, the window with its
// frame), clipped to the visible part and, when given, to `limit` (rectangles in the DC's own
// coordinates). Null with the last error set when the window is unknown or its surface cannot
// be had.
HDC MakeWindowDc(HWND window, bool wholeWindow, const std::vector<RECT>* limit);

// The visible parts of a window (frame and all) on the screen: none when it or a parent is
// hidden.
std::vector<RECT> VisibleScreenRects(HWND window);

// The window's top-level window changed size: its surface follows, keeping the old pixels at
// the top-left.
void ResizeSurface(HWND window);

// Sends WM_PAINT now to the window and then its descendants (parents first, siblings bottom
// to top) where something is waiting to be painted; only windows of the calling thread.
void PaintNow(HWND window);

// The default window procedure's drawing.
LRESULT DefaultPaint(HWND window);
LRESULT DefaultEraseBackground(HWND window, HDC dc);
void DefaultFramePaint(HWND window);

// The pixels of a window as a person would see it: a top-level window's surface with its
// owned pop-up windows over it, a child window's part of that (0x00RRGGBB, rows top first).
struct WindowPixels {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;
};
bool PictureOf(HWND window, WindowPixels& picture);

// Whether the window's system menu still holds SC_CLOSE (else its close box is grey and does
// nothing).
bool SystemMenuCanClose(HWND window);

// Registers the painting code's choice of the next window to paint with the message queues.
void StartPainting();

}  // namespace tovex::platform::user
