/*
 * Supplies the Win32 side of the program: UTF-8/UTF-16 conversion, dpi scaling and the layout
 * font, measuring control text, a bevelled panel class, hint tracking, message loops, message
 * boxes and accessibility properties. The main loop and RunModal both pass each message through
 * Dispatch, which reads the main window, its shortcuts and the stack of modal dialogs. Those
 * globals are set by SetMainWindow and by RunModal. When the queue is empty, both loops run
 * ApplicationHints().Idle(), and the tracker reports changes of the hint text through OnHint. The
 * hint maps are filled by SetHint and SetMenuHint and read by the tracker.
 */
#include "win32/Application.h"

#include <initguid.h>

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <oleacc.h>

#include "description/Program.h"
#include "platform/Win32Text.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace qmv {

namespace {

// Set only by SetMainWindow; Dispatch uses it to route shortcuts, and ReportOwner falls back to
// it.
HWND g_mainWindow = nullptr;
HACCEL g_shortcuts = nullptr;
// Modal dialogs being shown, innermost last: their keyboard goes through
// IsDialogMessage (Tab, Enter, Escape, mnemonics).
std::vector<HWND> g_modal;

// Function-local statics, so each map is built on first use; keyed by window handle, or by menu
// item id below. Nothing in this file erases an entry, and SetHint replaces an existing one.
std::unordered_map<HWND, std::wstring>& ControlHints() {
    static std::unordered_map<HWND, std::wstring> hints;
    return hints;
}
std::unordered_map<UINT, std::wstring>& MenuHints() {
    static std::unordered_map<UINT, std::wstring> hints;
    return hints;
}

// Functions of newer Windows versions, looked up so that the program still
// starts where they are missing.
template <typename F>
F User32(const char* name) {
    // Yields null when user32 lacks the export, so each caller tests the pointer before calling
    // it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// GetWindowThreadProcessId returns the creating thread's id, so this is true only for a non-null
// window made by the calling thread.
bool IsOurs(HWND window) {
    DWORD process = 0;
    return window && GetWindowThreadProcessId(window, &process) == GetCurrentThreadId();
}

// Handles one message taken from the queue.
void Dispatch(MSG& msg) {
    // Alt+X and the like belong to the main window only, not to a dialog
    // shown over it.
    if (g_shortcuts && g_mainWindow && g_modal.empty() &&
        (msg.hwnd == g_mainWindow || IsChild(g_mainWindow, msg.hwnd)) &&
        TranslateAcceleratorW(g_mainWindow, g_shortcuts, &msg))
        return;
    // IsDialogMessage translates and dispatches the message itself when it uses it, so the message
    // must not be dispatched again below.
    if (!g_modal.empty() && IsDialogMessageW(g_modal.back(), &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

} // namespace

std::wstring Widen(const std::string& utf8) { return WideFromUtf8(utf8); }

std::string Narrow(const std::wstring& utf16) { return Utf8FromWide(utf16); }

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// Resolved once. A zero from the per-window call (for example, for a handle that is no longer
// valid) falls through to the screen's dpi, and 96 is the last resort.
UINT DpiOf(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi)
            return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// Adds the frame and caption to the client size; the dpi variant measures the frame at the given
// dpi, while the older call uses the system dpi.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, bool menu, UINT dpi) {
    using AdjustFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32<AdjustFn>("AdjustWindowRectExForDpi");
    RECT r{0, 0, width, height};
    if (adjustForDpi)
        adjustForDpi(&r, style, menu, exStyle, dpi);
    else
        AdjustWindowRectEx(&r, style, menu, exStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// One font per dpi, created on the first request and never deleted. operator[] inserts a null
// entry first; if CreateFontW fails, the entry stays null and is tried again on the next call. At
// 144 dpi the height is -MulDiv(11,144,96) = -17; the negative value asks for the character height
// rather than the cell height.
HFONT LayoutFont(UINT dpi) {
    static std::map<UINT, HFONT> fonts;
    HFONT& font = fonts[dpi];
    if (!font)
        font = CreateFontW(-Scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           L"MS Shell Dlg");
    return font;
}

void ApplyLayoutFont(HWND window, UINT dpi) {
    HFONT font = LayoutFont(dpi);
    // The window itself is not redrawn here; EnumChildWindows visits every descendant, not only
    // direct children, and each is redrawn with the new font.
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EnumChildWindows(
        window,
        [](HWND child, LPARAM f) -> BOOL {
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font));
}

std::wstring WindowText(HWND window) {
    // One extra slot for the terminating null that GetWindowText writes. The string is then cut to
    // the count actually copied, which can be less than the length reported. Empty text gives an
    // empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

namespace {

// Case-insensitive. A class name longer than the buffer is cut short and then fails to match the
// names compared here.
bool HasClass(HWND window, const wchar_t* name) {
    wchar_t found[32] = {};
    GetClassNameW(window, found, 32);
    return lstrcmpiW(found, name) == 0;
}

// A check box's square, as the system measures it.
int CheckBoxSide() { return GetSystemMetrics(SM_CXMENUCHECK); }

// Room beside a push button's text on either side, and between a check
// box's square and its caption, at 96 dpi.
constexpr int kButtonTextMargin = 8;
constexpr int kBoxCaptionGap = 8;

} // namespace

SIZE TextExtent(HWND control, const std::wstring& text) {
    // Only a static with SS_NOPREFIX shows "&" literally; for every other control the "&" is
    // measured as an access-key marker and takes no width.
    const bool literal = HasClass(control, L"STATIC") && (GetWindowLongPtrW(control, GWL_STYLE) & SS_NOPREFIX);
    HDC dc = GetDC(control);
    // A fresh DC holds the default font, so the control's own font is selected for measuring and
    // the old one is restored before release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_SINGLELINE | (literal ? DT_NOPREFIX : 0));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// For example, at 144 dpi a check box whose caption measures 60 pixels needs the system's check
// side + 12 + 60. A push button with 40 pixels of text at 96 dpi needs 40 + 16 = 56.
int WidthForText(HWND control, UINT dpi) {
    const int text = static_cast<int>(TextExtent(control, WindowText(control)).cx);
    if (!HasClass(control, L"BUTTON"))
        return text;
    switch (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return CheckBoxSide() + Scaled(kBoxCaptionGap, dpi) + text;
    // Push buttons and every other button style take the margin on both sides.
    default:
        return text + 2 * Scaled(kButtonTextMargin, dpi);
    }
}

namespace {

constexpr wchar_t kPanelClass[] = L"QmvPanel";

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        // CreatePanel stores the edge flags in GWLP_USERDATA; a value of 0 draws no bevel.
        if (const UINT edge = static_cast<UINT>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            DrawEdge(dc, &r, edge, BF_RECT);
        EndPaint(window, &ps);
        return 0;
    }
    // Erasing is skipped because WM_PAINT fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    case WM_COMMAND:
    case WM_DRAWITEM:
        // Sends the message on to the top-level window, so a dialog's Command sees notifications
        // from controls placed on panels.
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The system brush returned here paints the background of static text and is not to be
        // deleted.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

HWND CreatePanel(HWND parent, UINT edge, int id) {
    // The class is registered once per run, on the first call. A failed registration is not acted
    // on here.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PanelProc;
        wc.hInstance = Instance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kPanelClass;
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    // WS_EX_CONTROLPARENT lets IsDialogMessage's Tab navigation enter the panel's children. The
    // panel is created at zero size for the caller to place.
    HWND panel = CreateWindowExW(WS_EX_CONTROLPARENT, kPanelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    SetWindowLongPtrW(panel, GWLP_USERDATA, static_cast<LONG_PTR>(edge));
    return panel;
}

void CentreOnScreen(HWND window) {
    RECT frame{};
    GetWindowRect(window, &frame);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& area = info.rcWork;
    const int w = frame.right - frame.left;
    const int h = frame.bottom - frame.top;
    // The max keeps the edge on the work area when the window is larger. For example, with an area
    // spanning 0..1000 and a window 1200 wide, (1000-1200)/2 = -100 becomes 0.
    const int x = std::max(area.left, area.left + (area.right - area.left - w) / 2);
    const int y = std::max(area.top, area.top + (area.bottom - area.top - h) / 2);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ShortHint and LongHint work on UTF-8, so the text makes a round trip through Narrow and Widen.
std::wstring GetShortHint(const std::wstring& hint) { return Widen(ShortHint(Narrow(hint))); }

std::wstring GetLongHint(const std::wstring& hint) { return Widen(LongHint(Narrow(hint))); }

void SetHint(HWND control, const std::wstring& hint) { ControlHints()[control] = hint; }
void SetMenuHint(UINT itemId, const std::wstring& hint) { MenuHints()[itemId] = hint; }

std::wstring HintTracker::HintAtPointer() {
    POINT pt{};
    if (!GetCursorPos(&pt))
        return {};
    HWND window = WindowFromPoint(pt);
    if (!IsOurs(window))
        return {};
    // WindowFromPoint passes over disabled controls; their hints count too.
    for (;;) {
        POINT local = pt;
        ScreenToClient(window, &local);
        // Descends to the deepest visible, non-transparent child under the point. Disabled
        // children are not skipped. The call returns the window itself when no child is there, and
        // null when the point lies outside.
        HWND child = ChildWindowFromPointEx(window, local, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
        if (!child || child == window)
            break;
        window = child;
    }
    const auto& hints = ControlHints();
    // Walks up the parents to the first non-empty hint. The walk stops at the first window without
    // WS_CHILD, after checking that window's own hint, so owners are never consulted.
    for (HWND w = window; w;) {
        const auto found = hints.find(w);
        if (found != hints.end() && !found->second.empty())
            return GetLongHint(found->second);
        if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD))
            break;
        w = GetParent(w);
    }
    return {};
}

void HintTracker::Idle() {
    // With no Suspended callback set, tracking always runs.
    if (Suspended && Suspended())
        return;
    Set(HintAtPointer());
}

void HintTracker::MenuSelect(WPARAM wParam, LPARAM lParam) {
    if (Suspended && Suspended())
        return;
    const UINT flags = HIWORD(wParam);
    // Closed, a submenu's own item, or a separator: no hint.
    if ((flags == 0xFFFF && lParam == 0) || (flags & (MF_POPUP | MF_SEPARATOR))) {
        Set({});
        return;
    }
    const auto& hints = MenuHints();
    // For a command item, the low word of wParam is its id, which is the key SetMenuHint used.
    const auto found = hints.find(LOWORD(wParam));
    Set(found == hints.end() ? std::wstring() : GetLongHint(found->second));
}

void HintTracker::Set(const std::wstring& hint) {
    // Idle calls this on every empty queue, so an unchanged text must not fire OnHint again.
    if (hint == hint_)
        return;
    hint_ = hint;
    if (OnHint)
        OnHint();
}

HintTracker& ApplicationHints() {
    // A single tracker serves the main loop and every modal loop.
    static HintTracker tracker;
    return tracker;
}

void SetMainWindow(HWND window, HACCEL shortcuts) {
    g_mainWindow = window;
    g_shortcuts = shortcuts;
}

int RunMessageLoop() {
    MSG msg{};
    for (;;) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ApplicationHints().Idle();
            // Idle's callbacks may have posted messages; waiting only when nothing is queued keeps
            // the loop from sleeping past them.
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT)
            return static_cast<int>(msg.wParam);
        Dispatch(msg);
    }
}

void RunModal(HWND dialog, const std::function<bool()>& done) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    // Disabling the owner sends mouse and keyboard input only to the dialog until the loop ends.
    if (owner)
        EnableWindow(owner, FALSE);
    // While the stack is non-empty, Dispatch sends keys through IsDialogMessage for the top dialog
    // and does not apply the main window's shortcuts. Nested calls push and pop in LIFO order.
    g_modal.push_back(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    MSG msg{};
    while (!done()) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ApplicationHints().Idle();
            // done() is checked again because Idle's callbacks may have closed the dialog;
            // otherwise the loop could wait for a message that never comes.
            if (!done() && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
                WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            // Posting the quit message again leaves it for the enclosing loop (RunMessageLoop or
            // an outer RunModal), which then ends as well.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Dispatch(msg);
    }
    g_modal.pop_back();
    // The owner first, so that it becomes the active window again.
    if (owner)
        EnableWindow(owner, TRUE);
    // The dialog is hidden, not destroyed, so it can be shown again; the IsWindow check covers a
    // window that no longer exists.
    if (IsWindow(dialog))
        ShowWindow(dialog, SW_HIDE);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
}

namespace {

// A disabled active window is an owner under a modal and cannot take a message box. The result may
// be null when no main window is set, and the box then has no owner.
HWND ReportOwner() {
    HWND active = GetActiveWindow();
    if (IsOurs(active) && IsWindowEnabled(active))
        return active;
    return g_mainWindow;
}

} // namespace

void ShowErrorReport(const std::string& message) {
    const std::wstring text = Widen(ErrorReportText(message));
    MessageBoxW(ReportOwner(), text.c_str(), Widen(ProgramTitle).c_str(), MB_OK | MB_ICONSTOP);
}

bool AskQuestion(const std::string& question) {
    const std::wstring text = Widen(question);
    // MB_DEFBUTTON2 makes No the default, so Enter answers No.
    return MessageBoxW(ReportOwner(), text.c_str(), Widen(ProgramTitle).c_str(), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

namespace {

IAccPropServices* AccessibilityProperties() {
    // Created once, on the first call, after making the thread a COM single-threaded apartment.
    // RPC_E_CHANGED_MODE means COM is already initialised here in another mode and can still be
    // used. On failure, null is kept for the whole run and every caller skips its work.
    static IAccPropServices* services = [] {
        IAccPropServices* s = nullptr;
        const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (FAILED(init) && init != RPC_E_CHANGED_MODE)
            return s;
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                    reinterpret_cast<void**>(&s))))
            s = nullptr;
        return s;
    }();
    return services;
}

} // namespace

// Does nothing when the accessibility service is unavailable.
void SetAccessibleText(HWND window, int child, const GUID& property, const std::wstring& text) {
    if (IAccPropServices* services = AccessibilityProperties())
        services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child), property,
                                 text.c_str());
}

void SetAccessibleRole(HWND window, int child, long role) {
    VARIANT value;
    VariantInit(&value);
    // The role travels as a 4-byte integer VARIANT.
    value.vt = VT_I4;
    value.lVal = role;
    if (IAccPropServices* services = AccessibilityProperties())
        services->SetHwndProp(window, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(child), PROPID_ACC_ROLE,
                              value);
}

void TProgressPanelAccess::Attach(HWND statusBar, int part, const std::wstring& name) {
    bar_ = statusBar;
    // The system's own view of a status bar has a child per part, from 1.
    child_ = part + 1;
    SetAccessibleRole(bar_, child_, ROLE_SYSTEM_PROGRESSBAR);
    SetAccessibleText(bar_, child_, PROPID_ACC_NAME, name);
    // -1 matches no real percent, so the Report(0) that follows always publishes and announces 0%.
    percent_ = -1;
    Report(0.0f);
}

void TProgressPanelAccess::Report(float fraction) {
    if (!bar_)
        return;
    // For example, 0.374 becomes 37, and 1.5 is clamped to 100.
    const int percent = static_cast<int>(std::lround(std::clamp(static_cast<double>(fraction), 0.0, 1.0) * 100));
    // An unchanged percent is neither set nor announced again, so frequent reports cause no
    // repeated events.
    if (percent == percent_)
        return;
    percent_ = percent;
    SetAccessibleText(bar_, child_, PROPID_ACC_VALUE, std::to_wstring(percent) + L"%");
    // The event prompts screen readers to read the new value.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, bar_, OBJID_CLIENT, child_);
}

} // namespace qmv
