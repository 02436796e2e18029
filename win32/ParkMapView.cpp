/*
 * Shows the park map in a child window that is exactly the map's square. SetMap and SetChosen hand
 * in the map and the ticked options, and a MapLines member turns them into the counts line, the
 * notice and the accessible description. Changes only mark the picture stale and invalidate it;
 * the next WM_PAINT calls Pixels, which makes or resizes the DIB section and redraws it if stale.
 * Mouse and key messages reach Proc through the object pointer kept in the window's user data and
 * become PointAt or MoveMark calls on the lines. The window is created with zero size, so Place
 * sets its size and position.
 */
#include "win32/ParkMapView.h"

#include <algorithm>
#include <oleacc.h>

#include "win32/Application.h"

namespace qmv {

namespace {

constexpr wchar_t kClassName[] = L"QmvParkMap";

// Registers the class once per process: the static local's initialiser runs only on the first
// call, so every later view reuses it, and a failed registration is not tried again.
void RegisterOnce() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW; // replaced per window below
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

HWND MakeLine(HWND parent) {
    HWND line = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                                parent, nullptr, Instance(), nullptr);
    SendMessageW(line, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
    return line;
}

} // namespace

TParkMapView::TParkMapView(HWND parent) : dpi_(DpiOf(parent)) {
    RegisterOnce();
    Handle = CreateWindowExW(0, kClassName, Widen(ParkMapName()).c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                             nullptr, Instance(), nullptr);
    // The object pointer is stored before the procedure is swapped, so Proc finds it on its first
    // message; until the swap, the class's DefWindowProcW handles messages, including those sent
    // during creation.
    SetWindowLongPtrW(Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TParkMapView::Proc));
    SendMessageW(Handle, WM_SETFONT, SendMessageW(parent, WM_GETFONT, 0, 0), FALSE);
    Line = MakeLine(parent);
    Notice = MakeLine(parent);
    SetMap(std::nullopt, MapNotice(nullptr));
}

TParkMapView::~TParkMapView() {
    // Clearing the pointer sends any message to a window that outlives this object through Proc's
    // null check to DefWindowProcW.
    if (Handle && IsWindow(Handle))
        SetWindowLongPtrW(Handle, GWLP_USERDATA, 0);
    if (bitmap_)
        DeleteObject(bitmap_);
}

SIZE TParkMapView::Measure(const std::wstring& text, int width) const {
    HDC dc = GetDC(Line);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Line, WM_GETFONT, 0, 0)));
    RECT box{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &box, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(Line, dc);
    return {box.right - box.left, box.bottom - box.top};
}

int TParkMapView::TwoLines() const {
    HDC dc = GetDC(Line);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Line, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(Line, dc);
    // Room for a line that wraps once.
    return 2 * static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading);
}

void TParkMapView::Place(int left, int top, int lineWidth, UINT dpi) {
    // A new dpi marks the picture stale even when PixelsPerTile, and so the bitmap's side, comes
    // out the same.
    if (dpi != dpi_)
        stale_ = true;
    dpi_ = dpi;
    const int side = Side();
    SetWindowPos(Handle, nullptr, left, top, side, side, SWP_NOZORDER | SWP_NOACTIVATE);
    // With every box ticked the counts take more than two lines.
    countsHeight_ = std::max({TwoLines(), static_cast<int>(Measure(Widen(LongestCountsLine()), lineWidth).cy),
                              static_cast<int>(Measure(WindowText(Line), lineWidth).cy)});
    // The notice also gets at least two lines, plus only what its present text needs, so a longer
    // notice from a later SetMap is fitted only at the next Place.
    noticeHeight_ = std::max(TwoLines(), static_cast<int>(Measure(WindowText(Notice), lineWidth).cy));
    // The lines start Scaled(4) below the square, which is 6 pixels at 144 dpi; PlacedHeight adds
    // up the same gap and heights.
    const int lineTop = top + side + Scaled(4);
    SetWindowPos(Line, nullptr, left, lineTop, lineWidth, countsHeight_, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Notice, nullptr, left, lineTop + countsHeight_, lineWidth, noticeHeight_,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Handle, nullptr, FALSE);
}

void TParkMapView::SetMap(std::optional<ParkMap> map, const std::string& notice) {
    map_ = std::move(map);
    // lines_ gets a pointer into map_, which stays valid until the next SetMap replaces it; null
    // means no map.
    lines_.SetMap(map_ ? &*map_ : nullptr, notice);
    // Without a map there is no tile to choose: Tab passes it by.
    const LONG_PTR style = GetWindowLongPtrW(Handle, GWL_STYLE);
    SetWindowLongPtrW(Handle, GWL_STYLE, map_ ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowTextW(Notice, Widen(lines_.NoticeUnder()).c_str());
    ShowLines();
    Redraw();
}

void TParkMapView::SetChosen(const SceneryOptions& chosen) {
    chosen_ = chosen;
    lines_.SetChosen(chosen);
    ShowLines();
    Redraw();
}

void TParkMapView::Redraw() {
    // Drawing waits: Pixels rebuilds the bitmap during the next WM_PAINT, so several changes in a
    // row cost one redraw.
    stale_ = true;
    InvalidateRect(Handle, nullptr, FALSE);
}

void TParkMapView::SetLine(const std::string& text) { SetWindowTextW(Line, Widen(text).c_str()); }

void TParkMapView::ShowLines() {
    SetLine(lines_.Line());
    std::wstring description = Widen(lines_.Description());
    // The description is compared first, so screen readers are told of a change only when the text
    // really differs, not on every pointer move.
    if (description == description_)
        return;
    description_ = std::move(description);
    SetAccessibleText(Handle, CHILDID_SELF, PROPID_ACC_DESCRIPTION, description_);
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Handle, OBJID_CLIENT, CHILDID_SELF);
}

void TParkMapView::PointAt(std::optional<TilePosition> tile) {
    // lines_.PointAt reports whether pointing changed anything; only the text is then updated, and
    // nothing is redrawn here.
    if (lines_.PointAt(tile))
        ShowLines();
}

void TParkMapView::ShowMark() {
    ShowLines();
    Redraw();
}

bool TParkMapView::Key(WPARAM key) {
    int rows = 0, columns = 0;
    switch (key) {
    case VK_UP: rows = -1; break;
    case VK_DOWN: rows = 1; break;
    case VK_LEFT: columns = -1; break;
    case VK_RIGHT: columns = 1; break;
    // Every arrow counts as handled even when MoveMark leaves the mark where it is, so Proc never
    // passes arrows on to DefWindowProcW.
    default: return false;
    }
    if (lines_.MoveMark(rows, columns))
        ShowMark();
    return true;
}

const uint8_t* TParkMapView::Pixels() {
    if (!map_)
        return nullptr;
    const int side = Side();
    // The DIB section is remade only when it is missing or its side changed, as after a dpi
    // change; a new one is marked stale to force a full draw.
    if (!bitmap_ || bitmapSide_ != side) {
        if (bitmap_)
            DeleteObject(bitmap_);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = side;
        info.bmiHeader.biHeight = -side; // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint8_t*>(bits);
        // On failure the side becomes 0 and bits_ null, so this call returns null and the next one
        // tries again.
        bitmapSide_ = bitmap_ ? side : 0;
        stale_ = true;
    }
    if (!bits_)
        return nullptr;
    if (stale_) {
        // Pending GDI work on the section finishes before the core writes straight into its
        // memory.
        GdiFlush();
        // Each row is side * 4 bytes, needing no padding at 32 bits: a side of 300 gives 1200
        // bytes a row.
        DrawParkMap(*map_, MapView{chosen_, false, true, lines_.Mark()}, PixelsPerTile(), PixelFormat::BGRA, bits_,
                    static_cast<size_t>(side) * 4);
        stale_ = false;
    }
    return bits_;
}

void TParkMapView::Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle, &ps);
    RECT all;
    GetClientRect(Handle, &all);
    if (map_ && Pixels()) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, bitmap_);
        BitBlt(dc, 0, 0, bitmapSide_, bitmapSide_, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
        FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Line, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        const std::wstring text = Widen(lines_.Notice());
        RECT box = all;
        InflateRect(&box, -Scaled(12), -Scaled(12));
        // Centred as a block: measure, then place.
        RECT measured = box;
        DrawTextW(dc, text.c_str(), -1, &measured, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        // Half the spare height goes above the text: a 200-pixel box with 60 pixels of text starts
        // it 70 lower; text taller than the box starts at its top.
        box.top += std::max(0L, (box.bottom - box.top - height) / 2);
        DrawTextW(dc, text.c_str(), -1, &box, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    EndPaint(Handle, &ps);
}

LRESULT CALLBACK TParkMapView::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TParkMapView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        self->Paint();
        return 0;
    case WM_ERASEBKGND:
        // Paint covers every pixel of the client area, so skipping the erase avoids a flash of
        // background.
        return 1;
    case WM_MOUSEMOVE:
        if (!self->tracking_) {
            // WM_MOUSELEAVE is asked for once per entry; tracking_ stops a new request on every
            // move until the leave arrives.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
            self->tracking_ = TrackMouseEvent(&track) != FALSE;
        }
        self->PointAt(TileAtPixel(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                                  self->PixelsPerTile()));
        return 0;
    case WM_MOUSELEAVE:
        self->tracking_ = false;
        self->PointAt(std::nullopt);
        return 0;
    case WM_LBUTTONDOWN:
        // A click takes the focus only when there is a map, matching the tab stop that SetMap
        // sets.
        if (self->map_)
            SetFocus(window);
        return 0;
    case WM_GETDLGCODE:
        // The arrow keys move the mark; Tab, Enter and Escape stay the
        // dialog's.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (self->Key(wParam))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (self->lines_.Focus(message == WM_SETFOCUS))
            self->ShowMark();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace qmv
