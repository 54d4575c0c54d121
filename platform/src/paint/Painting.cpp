// Update regions, the order of WM_PAINT, window surfaces and DCs, default drawing, pictures.
#include "paint/Painting.h"

#include <algorithm>
#include <mutex>

#include "controls/ScrollBars.h"
#include "gdi/GdiObjects.h"
#include "paint/WindowFrame.h"
#include "paint/WindowGeometry.h"
#include "system/CallFailure.h"
#include "user/MessageQueue.h"
#include "user/WindowTable.h"
#include "errhandlingapi.h"
#include "processthreadsapi.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace {

// An update region holds at most this many rectangles; more become their bounding box.
constexpr std::size_t kMostUpdateRectangles = 16;

using Rects = std::vector<RECT>;

// A copy of the record fields the painting code needs, filled by Read in one table access. It does
// not follow later changes, so code that alters a record and then needs its new state reads again,
// as RefreshOne does after AddUpdate.
struct Node {
    HWND parent = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    DWORD threadId = 0;
    // In the coordinates of the parent's client area for a child window; Invalidate relies on this
    // when it intersects the parent's rectangle with it directly.
    RECT placement{};
    // Measured from the window's own top-left corner, so left and top are the frame's thickness
    // there, and a client equal to the whole window means there is no frame.
    RECT client{};
    // True for an invalid frame as well as for a non-empty update region, so a window with nothing
    // but its frame damaged still gets WM_PAINT.
    bool needsPaint = false;
    HBRUSH background = nullptr;
};

// Returns false and leaves `node` untouched when the table does not know the window; callers take
// that as a window that has gone.
bool Read(HWND window, Node& node) {
    return WindowTable::Instance().With(window, [&](WindowRecord& record) {
        node.parent = record.parent;
        node.style = record.style;
        node.exStyle = record.exStyle;
        node.threadId = record.threadId;
        node.placement = record.placement;
        node.client = record.client;
        node.needsPaint = !record.update.empty() || record.frameInvalid;
        // A record without a class gives a null brush, which DefaultEraseBackground answers with
        // 0.
        node.background = record.windowClass ? record.windowClass->background : nullptr;
    });
}

// Inverted rectangles count as empty too, because that is how Intersect reports no overlap:
// {0,0,10,10} with {20,0,30,10} gives {20,0,10,10}, whose right is less than its left.
bool IsEmpty(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The result can be inverted, so test it with IsEmpty before using it as an area.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

RECT Offset(const RECT& rect, LONG x, LONG y) {
    return RECT{rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

RECT Bounds(const Rects& rects) {
    // The zero rectangle stands for "nothing yet" and is replaced by the first rectangle. Merging
    // with it instead would stretch the box to the origin: {5,5,10,10} would become {0,0,10,10}.
    RECT bounds{};
    for (const RECT& rect : rects) {
        if (IsEmpty(bounds)) {
            bounds = rect;
            continue;
        }
        bounds = RECT{std::min(bounds.left, rect.left), std::min(bounds.top, rect.top),
                      std::max(bounds.right, rect.right), std::max(bounds.bottom, rect.bottom)};
    }
    return bounds;
}

void IntersectAll(Rects& rects, const RECT& with) {
    Rects kept;
    for (const RECT& rect : rects) {
        const RECT part = Intersect(rect, with);
        if (!IsEmpty(part))
            kept.push_back(part);
    }
    rects = std::move(kept);
}

// Takes `hole` out of every rectangle: each that overlaps it leaves up to four pieces.
void SubtractAll(Rects& rects, const RECT& hole) {
    Rects kept;
    for (const RECT& rect : rects) {
        const RECT overlap = Intersect(rect, hole);
        if (IsEmpty(overlap)) {
            kept.push_back(rect);
            continue;
        }
        // The strips above and below take the full width, and the ones at the sides take just the
        // overlap's height, so the pieces never overlap. Taking {3,3,6,6} out of {0,0,10,10}
        // leaves {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}; where the hole reaches an
        // edge, that piece is empty and is dropped.
        const RECT pieces[] = {
            {rect.left, rect.top, rect.right, overlap.top},
            {rect.left, overlap.bottom, rect.right, rect.bottom},
            {rect.left, overlap.top, overlap.left, overlap.bottom},
            {overlap.right, overlap.top, rect.right, overlap.bottom},
        };
        for (const RECT& piece : pieces) {
            if (!IsEmpty(piece))
                kept.push_back(piece);
        }
    }
    rects = std::move(kept);
}

// The same area as `rects`, without overlaps (so that no pixel is drawn twice).
Rects Disjoint(const Rects& rects) {
    Rects result;
    for (const RECT& rect : rects) {
        // Each rectangle loses what the earlier ones already cover. {0,0,10,10} and {5,0,15,10}
        // become {0,0,10,10} and {10,0,15,10}.
        Rects pieces{rect};
        for (const RECT& taken : result)
            SubtractAll(pieces, taken);
        result.insert(result.end(), pieces.begin(), pieces.end());
    }
    return result;
}

// Follows parents, not owners, so an owned pop-up is its own top and has its own surface. Returns
// null when the window or one of its ancestors is not in the table.
HWND TopOf(HWND window) {
    for (;;) {
        HWND parent = nullptr;
        if (!WindowTable::Instance().With(window,
                                          [&](WindowRecord& record) { parent = record.parent; }))
            return nullptr;
        if (parent == nullptr)
            return window;
        window = parent;
    }
}

RECT ClientOnScreen(HWND window, const Node& node) {
    POINT origin{};
    ClientOriginOf(window, origin);
    return RECT{origin.x, origin.y, origin.x + node.client.right - node.client.left,
                origin.y + node.client.bottom - node.client.top};
}

void RefreshOne(HWND window) {
    Node node;
    if (!Read(window, node) || node.threadId == 0)
        return;
    // The queues need their paint source before a window is reported as waiting, so registration
    // comes before SetPaintPending.
    StartPainting();
    // A hidden window, or one with a hidden parent, keeps its update region but is not reported as
    // waiting. That is why a change of visibility must be followed by RefreshPaintPending.
    const bool pending = node.needsPaint && IsWindowVisible(window);
    if (auto queue = MessageQueue::ForThread(node.threadId))
        queue->SetPaintPending(window, pending);
}

// The parts of the window (its client area, or all of it) that are not hidden by its parents'
// edges, by siblings above it where it clips them, or by its children where it clips them; in
// screen coordinates.
Rects VisibleRects(HWND window, bool wholeWindow) {
    Node node;
    if (!Read(window, node) || !IsWindowVisible(window))
        return {};
    RECT base{};
    if (wholeWindow)
        ScreenRectOf(window, base);
    else
        base = ClientOnScreen(window, node);
    Rects rects{base};
    auto& table = WindowTable::Instance();
    if (node.style & WS_CLIPCHILDREN) {
        for (HWND child : table.Children(window)) {
            Node childNode;
            RECT bounds{};
            // Checking the child's own WS_VISIBLE is enough here, as the parents were found
            // visible at the start. The child's whole rectangle is cut out, frame included.
            if (Read(child, childNode) && (childNode.style & WS_VISIBLE) &&
                ScreenRectOf(child, bounds))
                SubtractAll(rects, bounds);
        }
    }
    // Climbs from the window to its top-level window, with `node` describing `current` at each
    // step: first the siblings above are cut out, then the rest is limited to the parent's client
    // area. The walk ends at the top-level window, so other top-level windows cut nothing away;
    // each has a surface of its own.
    for (HWND current = window; node.parent != nullptr;) {
        // This tests the style of the ancestor reached so far, not of the window being drawn, so a
        // sibling above a parent hides the child only if that parent clips its siblings.
        if (node.style & WS_CLIPSIBLINGS) {
            for (HWND sibling : table.Siblings(current)) {
                if (sibling == current)
                    break;  // the rest lie below
                Node siblingNode;
                RECT bounds{};
                if (Read(sibling, siblingNode) && (siblingNode.style & WS_VISIBLE) &&
                    ScreenRectOf(sibling, bounds))
                    SubtractAll(rects, bounds);
            }
        }
        const HWND parent = node.parent;
        if (!Read(parent, node))
            return {};
        IntersectAll(rects, ClientOnScreen(parent, node));
        current = parent;
    }
    return rects;
}

// The top-level window's surface, made when first needed; null with the last error set.
std::shared_ptr<gdi::ColourSurface> SurfaceOf(HWND top) {
    std::shared_ptr<gdi::ColourSurface> surface;
    RECT placement{};
    if (!WindowTable::Instance().With(top, [&](WindowRecord& record) {
            surface = record.surface;
            placement = record.placement;
        }))
        return FailWith<std::shared_ptr<gdi::ColourSurface>>(ERROR_INVALID_WINDOW_HANDLE);
    if (surface)
        return surface;
    surface = gdi::ColourSurface::Create(placement.right - placement.left,
                                         placement.bottom - placement.top);
    if (!surface)
        return FailWith<std::shared_ptr<gdi::ColourSurface>>(ERROR_NOT_ENOUGH_MEMORY);
    // The surface was created outside the table access, so another thread may have stored one
    // meanwhile. The stored one wins and the new one is dropped, so that everyone draws on the
    // same pixels.
    WindowTable::Instance().With(top, [&](WindowRecord& record) {
        if (!record.surface)
            record.surface = surface;
        surface = record.surface;
    });
    return surface;
}

bool NextPaint(DWORD threadId, const MessageFilter& filter, MSG& message);

// Searches depth first and returns the first window that waits. A hidden window ends the search of
// its whole branch, while a window of another thread is passed over but its children are still
// looked at. A null filter accepts every window.
HWND FirstToPaint(HWND window, DWORD threadId, const MessageFilter* filter) {
    Node node;
    if (!Read(window, node) || !(node.style & WS_VISIBLE))
        return nullptr;
    if (node.threadId == threadId && node.needsPaint &&
        (filter == nullptr || filter->Accepts(window, WM_PAINT)))
        return window;
    const auto children = WindowTable::Instance().Children(window);
    // Children are listed topmost first, so going backwards gives bottom to top.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (HWND found = FirstToPaint(*it, threadId, filter))
            return found;
    }
    return nullptr;
}

// Parents before children, siblings bottom to top, top-level windows bottom to top.
bool NextPaint(DWORD threadId, const MessageFilter& filter, MSG& message) {
    const auto tops = WindowTable::Instance().TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (HWND window = FirstToPaint(*it, threadId, &filter)) {
            // Choosing a window does not change its record. The same window is chosen again until
            // its update region and its invalid frame have been cleared.
            message = MSG{window, WM_PAINT, 0, 0, 0, {}};
            return true;
        }
    }
    return false;
}

void AddUpdate(WindowRecord& record, const RECT& rect, bool erase) {
    // Recorded before the early return below, so a rectangle that is already held can still ask
    // for erasing. The flag belongs to the whole region: one call that asks for erasing sets it
    // for everything held.
    record.eraseBackground = record.eraseBackground || erase;
    for (const RECT& held : record.update) {
        if (Contains(held, rect))
            return;
    }
    // Rectangles inside the new one add nothing and would only use up the limit. Partly
    // overlapping ones stay; MakeWindowDc makes its limit disjoint before drawing.
    std::erase_if(record.update, [&](const RECT& held) { return Contains(rect, held); });
    record.update.push_back(rect);
    // The seventeenth rectangle turns the list into one bounding box. This can repaint area that
    // was not invalid, but does not lose any that was.
    if (record.update.size() > kMostUpdateRectangles)
        record.update = {Bounds(record.update)};
}

// Draws a rectangle's outline one pixel wide, in a system colour.
void Outline(HDC dc, RECT rect, int colour) {
    const HBRUSH brush = GetSysColorBrush(colour);
    const RECT sides[] = {{rect.left, rect.top, rect.right, rect.top + 1},
                          {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                          {rect.left, rect.top, rect.left + 1, rect.bottom},
                          {rect.right - 1, rect.top, rect.right, rect.bottom}};
    for (const RECT& side : sides)
        FillRect(dc, &side, brush);
}

// Two lines of a sunken edge: shadow above and left, light below and right.
void SunkenEdge(HDC dc, RECT rect, int shadow, int light) {
    // The shadow lines stop one pixel short, so the top-right and bottom-left corners belong to
    // the light lines. In {0,0,10,10} the top line covers columns 0 to 8 and the right line column
    // 9.
    const RECT top{rect.left, rect.top, rect.right - 1, rect.top + 1};
    const RECT left{rect.left, rect.top, rect.left + 1, rect.bottom - 1};
    const RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
    const RECT right{rect.right - 1, rect.top, rect.right, rect.bottom};
    FillRect(dc, &top, GetSysColorBrush(shadow));
    FillRect(dc, &left, GetSysColorBrush(shadow));
    FillRect(dc, &bottom, GetSysColorBrush(light));
    FillRect(dc, &right, GetSysColorBrush(light));
}

// The close box's cross: two diagonals of eight pixels, two pixels thick.
void DrawCross(HDC dc, const RECT& box, int colour) {
    const HBRUSH brush = GetSysColorBrush(colour);
    // A box {0,0,16,14} gives x 4 and y 3. Row 0 then fills columns 4-5 and 11-12, and the last
    // row the same columns with the diagonals swapped, so the cross is nine pixels wide and eight
    // high.
    const LONG x = (box.left + box.right) / 2 - 4;
    const LONG y = (box.top + box.bottom) / 2 - 4;
    for (LONG i = 0; i < 8; ++i) {
        const RECT down{x + i, y + i, x + i + 2, y + i + 1};
        const RECT up{x + 7 - i, y + i, x + 9 - i, y + i + 1};
        FillRect(dc, &down, brush);
        FillRect(dc, &up, brush);
    }
}

// The help box's question mark, from a pattern of 5 x 8 pixels.
void DrawQuestionMark(HDC dc, const RECT& box, int colour) {
    static constexpr const char* kPattern[] = {".###.", "#...#", "....#", "...#.",
                                               "..#..", "..#..", ".....", "..#.."};
    const HBRUSH brush = GetSysColorBrush(colour);
    const LONG x = (box.left + box.right) / 2 - 2;
    const LONG y = (box.top + box.bottom) / 2 - 4;
    for (LONG row = 0; row < 8; ++row) {
        for (LONG column = 0; column < 5; ++column) {
            if (kPattern[row][column] != '#')
                continue;
            const RECT dot{x + column, y + row, x + column + 1, y + row + 1};
            FillRect(dc, &dot, brush);
        }
    }
}

}  // namespace

void StartPainting() {
    // RefreshOne calls this for each window it handles, so the registration has to be cheap to
    // repeat and must happen once even when several threads arrive together.
    static std::once_flag started;
    std::call_once(started, [] { MessageQueue::SetPaintSource(NextPaint); });
}

void Invalidate(HWND window, const RECT* rect, bool erase) {
    Node node;
    if (!Read(window, node) || window == WindowTable::Instance().Desktop())
        return;
    const RECT client{0, 0, node.client.right - node.client.left,
                      node.client.bottom - node.client.top};
    // Both rectangles are in client coordinates, which start at 0,0. Parts outside the client area
    // are cut off, and if nothing remains neither the erase request nor the children are touched.
    const RECT area = rect != nullptr ? Intersect(*rect, client) : client;
    if (IsEmpty(area))
        return;
    WindowTable::Instance().With(window,
                                 [&](WindowRecord& record) { AddUpdate(record, area, erase); });
    // Must follow AddUpdate, because it reads the record afresh to decide whether the window
    // waits.
    RefreshOne(window);
    if (node.style & WS_CLIPCHILDREN)
        return;
    // The parent paints over its children, so they paint again after it.
    for (HWND child : WindowTable::Instance().Children(window)) {
        Node childNode;
        if (!Read(child, childNode) || !(childNode.style & WS_VISIBLE))
            continue;
        const RECT overlap = Intersect(area, childNode.placement);
        if (IsEmpty(overlap))
            continue;
        // The distance from the parent's client origin to the child's. With placement
        // {10,10,50,50}, client {2,2,38,38} and area {0,0,30,30}, the overlap {10,10,30,30}
        // becomes {-2,-2,18,18} in the child, which the recursive call trims to {0,0,18,18}.
        const LONG dx = childNode.placement.left + childNode.client.left;
        const LONG dy = childNode.placement.top + childNode.client.top;
        const RECT inChild = Offset(overlap, -dx, -dy);
        // Compares in the child's window coordinates: an overlap reaching outside its client area
        // has touched the frame, which the update region cannot express, so the frame is marked
        // separately. In the example above, {0,0,20,20} is not inside {2,2,38,38}.
        if (!Contains(childNode.client,
                      Offset(overlap, -childNode.placement.left, -childNode.placement.top))) {
            WindowTable::Instance().With(child,
                                         [](WindowRecord& record) { record.frameInvalid = true; });
            RefreshOne(child);
        }
        Invalidate(child, &inChild, erase);
    }
}

void InvalidateWhole(HWND window) {
    Node node;
    if (!Read(window, node))
        return;
    // A client area equal to the whole window leaves no frame to mark as invalid.
    const bool framed = node.client.left != 0 || node.client.top != 0 ||
                        node.client.right != node.placement.right - node.placement.left ||
                        node.client.bottom != node.placement.bottom - node.placement.top;
    if (framed)
        WindowTable::Instance().With(window,
                                     [](WindowRecord& record) { record.frameInvalid = true; });
    Invalidate(window, nullptr, true);
    // Invalidate returns before its own refresh when the client area is empty, and the invalid
    // frame must still be reported then.
    RefreshOne(window);
    // Done for each child here because Invalidate stops at a window with WS_CLIPCHILDREN, and
    // because the children's frames must be marked whole. Hidden children are marked too and wait
    // until they are shown.
    for (HWND child : WindowTable::Instance().Children(window))
        InvalidateWhole(child);
}

void Validate(HWND window, const RECT* rect) {
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        if (rect == nullptr) {
            record.update.clear();
        } else {
            // What is left may be more than kMostUpdateRectangles pieces, since the limit is
            // applied only when a rectangle is added.
            SubtractAll(record.update, *rect);
        }
        // While any part remains, the erase request stays for it. An invalid frame is not touched
        // here, so the window can go on waiting after its region is empty.
        if (record.update.empty())
            record.eraseBackground = false;
    });
    RefreshOne(window);
}

void RefreshPaintPending(HWND window) {
    RefreshOne(window);
    // A descendant's visibility depends on its ancestors, so a change in this window can alter
    // whether any of them waits.
    for (HWND member : WindowTable::Instance().Descendants(window))
        RefreshOne(member);
}

HDC MakeWindowDc(HWND window, bool wholeWindow, const std::vector<RECT>* limit) {
    if (window == nullptr || window == WindowTable::Instance().Desktop()) {
        // The screen: there is none to draw on, so nothing drawn on it shows.
        static const auto screen = gdi::ColourSurface::Create(1, 1);
        return gdi::MakeWindowSurface(screen, POINT{0, 0}, {});
    }
    Node node;
    if (!Read(window, node))
        return FailWith<HDC>(ERROR_INVALID_WINDOW_HANDLE);
    // Child windows have no surface of their own: they draw on that of their top-level window, at
    // an offset and within a clip.
    const HWND top = TopOf(window);
    auto surface = SurfaceOf(top);
    if (!surface)
        return nullptr;
    RECT topRect{};
    RECT windowRect{};
    ScreenRectOf(top, topRect);
    ScreenRectOf(window, windowRect);
    const RECT client = ClientOnScreen(window, node);
    Rects clip = VisibleRects(window, wholeWindow);
    if (limit != nullptr) {
        Rects allowed;
        // `limit` comes in the DC's own coordinates and the visible parts are in screen
        // coordinates, so the limit is moved to the screen before the two are compared.
        const POINT base =
            wholeWindow ? POINT{windowRect.left, windowRect.top} : POINT{client.left, client.top};
        for (const RECT& rect : *limit)
            allowed.push_back(Offset(rect, base.x, base.y));
        // Update rectangles may overlap. The visible parts do not, so once the limit is disjoint
        // no two intersections overlap, and drawing that depends on the old pixels, such as
        // inverting, happens once per pixel.
        allowed = Disjoint(allowed);
        Rects limited;
        for (const RECT& visible : clip) {
            for (const RECT& permitted : allowed) {
                const RECT part = Intersect(visible, permitted);
                if (!IsEmpty(part))
                    limited.push_back(part);
            }
        }
        clip = std::move(limited);
    }
    LONG width = 0;
    LONG height = 0;
    {
        // ResizeSurface changes the size under the same lock, so width and height are read
        // together.
        std::lock_guard lock(surface->lock);
        width = surface->Width();
        height = surface->Height();
    }
    // The surface's pixel 0,0 is the top-left corner of the top-level window. With that window at
    // 100,100 on the screen, a client area at 130,140 gets the origin 30,40.
    for (RECT& rect : clip)
        rect = Offset(rect, -topRect.left, -topRect.top);
    // The window's placement and the surface's size are read at different moments, so the clip is
    // held to the pixels that exist.
    IntersectAll(clip, RECT{0, 0, width, height});
    const POINT origin = wholeWindow
                             ? POINT{windowRect.left - topRect.left, windowRect.top - topRect.top}
                             : POINT{client.left - topRect.left, client.top - topRect.top};
    return gdi::MakeWindowSurface(std::move(surface), origin, std::move(clip));
}

std::vector<RECT> VisibleScreenRects(HWND window) {
    return VisibleRects(window, true);
}

void ResizeSurface(HWND window) {
    std::shared_ptr<gdi::ColourSurface> surface;
    RECT placement{};
    bool topLevel = false;
    WindowTable::Instance().With(window, [&](WindowRecord& record) {
        surface = record.surface;
        placement = record.placement;
        topLevel = record.parent == nullptr;
    });
    // A child has no surface to resize, and a top-level window not yet drawn on gets one of the
    // right size from SurfaceOf when it needs it.
    if (!topLevel || !surface)
        return;
    bool kept = false;
    {
        std::lock_guard lock(surface->lock);
        // Resized in place, so whoever shares this surface sees the new size instead of keeping an
        // old copy.
        kept = surface->Resize(placement.right - placement.left, placement.bottom - placement.top);
    }
    if (!kept)  // too large now: made again, if it can be, when next drawn on
        WindowTable::Instance().With(window, [](WindowRecord& record) { record.surface.reset(); });
}

void PaintNow(HWND window) {
    Node node;
    if (!Read(window, node) || !(node.style & WS_VISIBLE))
        return;
    // One message per window and call: a handler that leaves its region invalid does not cause a
    // loop.
    if (node.needsPaint && node.threadId == GetCurrentThreadId() && IsWindowVisible(window))
        SendMessageA(window, WM_PAINT, 0, 0);
    // Listed after the message, because the handler may have created or destroyed children. One
    // destroyed later in the loop is skipped when its own Read fails.
    const auto children = WindowTable::Instance().Children(window);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        PaintNow(*it);
}

LRESULT DefaultPaint(HWND window) {
    PAINTSTRUCT paint{};
    // The pair draws nothing itself, but BeginPaint has the background erased where asked and
    // validates the region. Without it the window would be chosen for WM_PAINT again and again.
    if (BeginPaint(window, &paint) != nullptr)
        EndPaint(window, &paint);
    return 0;
}

LRESULT DefaultEraseBackground(HWND window, HDC dc) {
    Node node;
    // Zero tells the sender that the background has not been erased.
    if (!Read(window, node) || node.background == nullptr)
        return 0;
    const RECT client{0, 0, node.client.right - node.client.left,
                      node.client.bottom - node.client.top};
    return FillRect(dc, &client, node.background) ? 1 : 0;
}

void DefaultFramePaint(HWND window) {
    Node node;
    if (!Read(window, node))
        return;
    const LONG width = node.placement.right - node.placement.left;
    const LONG height = node.placement.bottom - node.placement.top;
    const RECT& client = node.client;
    if (client.left == 0 && client.top == 0 && client.right == width && client.bottom == height)
        return;  // no frame
    // The frame is drawn outside the client area only: a DC of the window limited to it.
    std::vector<RECT> frame{RECT{0, 0, width, height}};
    // The client rectangle is already in the window's coordinates, as the DC is. A window of 100 x
    // 80 with client {4,24,96,76} leaves {0,0,100,24}, {0,76,100,80}, {0,24,4,76} and
    // {96,24,100,76}.
    SubtractAll(frame, client);
    const HDC limited = MakeWindowDc(window, true, &frame);
    if (limited == nullptr)
        return;
    const RECT whole = RECT{0, 0, width, height};
    // The face colour goes first over the whole frame, and everything below is drawn on top of it;
    // the DC's clip keeps it off the client area.
    FillRect(limited, &whole, GetSysColorBrush(COLOR_BTNFACE));
    const FrameInsets border = BorderOf(node.style, node.exStyle);
    if (border.left > 0)
        Outline(limited, whole, COLOR_WINDOWFRAME);
    const CaptionLayout caption = CaptionOf(node.style, node.exStyle, width);
    if (!IsEmpty(caption.caption)) {
        // Compared with the top-level window, so a child with a caption shows the active colours
        // along with its top-level window. GetActiveWindow answers for the calling thread.
        const bool active = GetActiveWindow() == TopOf(window);
        const RECT bar = caption.caption;
        FillRect(limited, &bar,
                 GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        // The caption's text, left, in the caption text colour.
        std::string text;
        WindowTable::Instance().With(window, [&](WindowRecord& record) { text = record.text; });
        if (!text.empty()) {
            const HGDIOBJ font = SelectObject(limited, GetStockObject(DEFAULT_GUI_FONT));
            SetBkMode(limited, TRANSPARENT);
            SetTextColor(limited,
                         GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            // The text ends at the leftmost box: at the help box if there is one, else at the
            // close box, else at the end of the bar.
            RECT textRect{bar.left + 6, bar.top,
                          IsEmpty(caption.helpBox)
                              ? (IsEmpty(caption.closeBox) ? bar.right : caption.closeBox.left)
                              : caption.helpBox.left,
                          bar.bottom};
            DrawTextA(limited, text.c_str(), static_cast<int>(text.size()), &textRect,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            // The previous font is selected again before the DC is released; the stock font needs
            // no deletion.
            SelectObject(limited, font);
        }
        if (!IsEmpty(caption.closeBox))
            DrawCross(limited, caption.closeBox,
                      SystemMenuCanClose(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        if (!IsEmpty(caption.helpBox))
            DrawQuestionMark(limited, caption.helpBox, COLOR_BTNTEXT);
    }
    if (node.exStyle & WS_EX_CLIENTEDGE) {
        // Leaving WS_EX_CLIENTEDGE out of the style gives the thickness of what lies outside the
        // edge, which is where its outer ring starts. The second ring lies one pixel further in.
        const FrameInsets inner =
            FrameOf(node.style, node.exStyle & ~WS_EX_CLIENTEDGE, false, false);
        RECT edge = RECT{inner.left, inner.top, width - inner.right, height - inner.bottom};
        SunkenEdge(limited, edge, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        edge = RECT{edge.left + 1, edge.top + 1, edge.right - 1, edge.bottom - 1};
        SunkenEdge(limited, edge, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    // The window's scroll bars, drawn from the scroll bar model (controls/ScrollBars.h).
    const FrameInsets withBars = FrameOf(node.style, node.exStyle, false, true);
    const FrameInsets withoutBars = FrameOf(node.style, node.exStyle, false, false);
    // A bar exists where asking for bars makes the inset larger. It fills the space from the
    // client area to the inset without bars: with width 100, client.right 82 and an inset of 2,
    // columns 82 to 97.
    if (withBars.right != withoutBars.right) {
        const RECT bar = RECT{client.right, client.top, width - withoutBars.right, client.bottom};
        PaintWindowScrollBar(window, limited, bar, SB_VERT);
    }
    if (withBars.bottom != withoutBars.bottom) {
        const RECT bar =
            RECT{client.left, client.bottom, client.right, height - withoutBars.bottom};
        PaintWindowScrollBar(window, limited, bar, SB_HORZ);
    }
    // Each bar ends where the client area does, so with both present the square between their ends
    // belongs to neither and is filled here.
    if (withBars.right != withoutBars.right && withBars.bottom != withoutBars.bottom) {
        const RECT corner = RECT{client.right, client.bottom, width - withoutBars.right,
                                 height - withoutBars.bottom};
        FillRect(limited, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    ReleaseDC(window, limited);
}

bool PictureOf(HWND window, WindowPixels& picture) {
    const HWND top = TopOf(window);
    if (top == nullptr)
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    // The painted state: what waits to be painted on this thread is painted first.
    PaintNow(top);
    auto& table = WindowTable::Instance();
    const auto tops = table.TopLevelWindows();
    std::vector<HWND> popups;
    // Bottom to top, so that the copying below lets higher pop-ups cover lower ones. Only pop-ups
    // owned directly by this top-level window are taken, not those owned by another pop-up.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND owner = nullptr;
        table.With(*it, [&](WindowRecord& record) { owner = record.owner; });
        if (owner == top && IsWindowVisible(*it)) {
            PaintNow(*it);
            popups.push_back(*it);
        }
    }
    auto surface = SurfaceOf(top);
    if (!surface)
        return false;
    {
        // The pixels are copied under the lock, which is released before a pop-up's surface is
        // locked, so two surfaces are not held at once here.
        std::lock_guard lock(surface->lock);
        picture.width = surface->Width();
        picture.height = surface->Height();
        picture.pixels = surface->Pixels();
    }
    RECT topRect{};
    ScreenRectOf(top, topRect);
    for (HWND popup : popups) {
        auto popupSurface = SurfaceOf(popup);
        RECT popupRect{};
        if (!popupSurface || !ScreenRectOf(popup, popupRect))
            continue;
        std::lock_guard lock(popupSurface->lock);
        for (LONG y = 0; y < popupSurface->Height(); ++y) {
            // A pop-up may reach beyond its owner, and those pixels are left out. With the pop-up
            // at left 90 and the owner at 100, its first ten columns have negative targets and are
            // skipped.
            const LONG targetY = popupRect.top - topRect.top + y;
            if (targetY < 0 || targetY >= picture.height)
                continue;
            for (LONG x = 0; x < popupSurface->Width(); ++x) {
                const LONG targetX = popupRect.left - topRect.left + x;
                if (targetX >= 0 && targetX < picture.width)
                    picture.pixels[static_cast<std::size_t>(targetY) *
                                       static_cast<std::size_t>(picture.width) +
                                   static_cast<std::size_t>(targetX)] = popupSurface->At(x, y);
            }
        }
    }
    // A child's pixels are cut out after the pop-ups were laid over, so a pop-up covering the
    // child shows in its picture.
    if (window != top) {
        RECT bounds{};
        ScreenRectOf(window, bounds);
        const RECT part = Intersect(Offset(bounds, -topRect.left, -topRect.top),
                                    RECT{0, 0, picture.width, picture.height});
        WindowPixels cropped;
        // A child wholly outside its top-level window's surface gives a picture of 0 x 0, and the
        // call still succeeds.
        if (!IsEmpty(part)) {
            cropped.width = part.right - part.left;
            cropped.height = part.bottom - part.top;
            for (LONG y = part.top; y < part.bottom; ++y) {
                // Rows lie one after another, so in a picture 200 wide, row 3 from column 10
                // starts at element 610.
                const auto row = picture.pixels.begin() +
                                 static_cast<std::ptrdiff_t>(y) * picture.width + part.left;
                cropped.pixels.insert(cropped.pixels.end(), row, row + cropped.width);
            }
        }
        picture = std::move(cropped);
    }
    return true;
}

}  // namespace tovex::platform::user
