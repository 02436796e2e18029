/*
 * Builds dialog windows from an in-memory template that has a caption and a font but no controls.
 * Proc receives the object pointer with WM_INITDIALOG, binds it to the window and runs the
 * subclass's CreateControls, then FitClientArea, then Layout. Later messages go to Message first
 * and then to the common handling of commands, the close box and dpi changes. Sizes are kept in
 * 96-dpi pixels and scaled with S. ShowModal runs RunModal until Close stores a nonzero result.
 */
#include "win32/Dialog.h"

#include <vector>

#include "win32/Application.h"

namespace qmv {

namespace {

// FitClientArea passes the same style to OuterSize, so the computed outer size matches the real
// frame.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

// An empty dialog template: the caption and the dialog face, no controls.
std::vector<WORD> EmptyTemplate(const std::wstring& caption) {
    // Laid out word by word in DLGTEMPLATE order: style, extended style, control count, position
    // and size, menu, class and caption. DS_SETFONT adds the point size and face name after these.
    std::vector<WORD> t;
    auto dword = [&t](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    dword(kDialogStyle);
    dword(0);
    t.push_back(0); // controls
    for (int i = 0; i < 4; ++i)
        t.push_back(0); // x, y, cx, cy: set in pixels later
    t.push_back(0);     // no menu
    t.push_back(0);     // the standard dialog class
    for (wchar_t c : caption)
        t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    // The point size field, which DS_SETFONT requires before the face name.
    t.push_back(8);
    for (wchar_t c : std::wstring(L"MS Shell Dlg"))
        t.push_back(static_cast<WORD>(c));
    t.push_back(0);
    return t;
}

} // namespace

// Handle may refer to a window that no longer exists, hence the IsWindow check.
TDialog::~TDialog() {
    if (Handle && IsWindow(Handle))
        DestroyWindow(Handle);
}

void TDialog::CreateForm(HWND owner, const std::wstring& caption, int clientWidth, int clientHeight) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    const std::vector<WORD> t = EmptyTemplate(caption);
    // WM_INITDIALOG arrives before this call returns, so Proc has already set Handle. The template
    // only has to live for the call. If creation fails, Handle stays null and ShowModal returns 2.
    CreateDialogIndirectParamW(Instance(), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()), owner, Proc,
                               reinterpret_cast<LPARAM>(this));
}

void TDialog::FitClientArea() {
    // The stored size is 96-dpi; for example, 313 at 144 dpi is MulDiv(313,144,96) = 470.
    const SIZE outer = OuterSize(S(clientWidth_), S(clientHeight_), kDialogStyle, WS_EX_DLGMODALFRAME, false, dpi_);
    SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TDialog::ShowModal() {
    // Without a window, the result is the same as Cancel.
    if (!Handle)
        return 2;
    if (!placed_) {
        placed_ = true;
        CentreOnScreen(Handle);
    }
    // Resetting the result keeps a result from the previous showing from ending this one at once.
    result_ = 0;
    RunModal(Handle, [this] { return result_ != 0; });
    // A quit that came meanwhile counts as the close box.
    return result_ ? result_ : 2;
}

HWND TDialog::AddControl(const wchar_t* windowClass, const std::wstring& text, DWORD style, int id, DWORD exStyle,
                         HWND parent) {
    // Created at zero size; Layout places it. The default parent is the dialog itself.
    HWND control = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                   parent ? parent : Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   Instance(), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont(dpi_)), FALSE);
    return control;
}

void TDialog::Place(HWND control, int left, int top, int width, int height) {
    // Position and size are both scaled from 96-dpi pixels; for example, a width of 75 at 144 dpi
    // becomes 113.
    SetWindowPos(control, nullptr, S(left), S(top), S(width), S(height), SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK TDialog::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<TDialog*>(lParam);
        // The pointer is stored before any virtual runs, so messages sent while controls are
        // created find the object.
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->Handle = window;
        self->dpi_ = DpiOf(window);
        // The layout follows the dpi itself; the system is not to scale it
        // a second time.
        using Behaviour = BOOL(WINAPI*)(HWND, int, int);
        if (auto set = reinterpret_cast<Behaviour>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetDialogDpiChangeBehavior"))))
            set(window, 1, 1);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont(self->dpi_)), FALSE);
        self->CreateControls();
        self->FitClientArea();
        self->Layout();
        // CreateControls has put the focus where it belongs.
        return FALSE;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer and get the dialog manager's
    // default handling.
    auto* self = reinterpret_cast<TDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!self)
        return FALSE;
    INT_PTR result = 0;
    if (self->Message(message, wParam, lParam, result)) {
        // A dialog procedure returns its result through DWLP_MSGRESULT; TRUE says the message was
        // handled.
        SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
        return TRUE;
    }
    switch (message) {
    case WM_COMMAND:
        // This includes IDOK and IDCANCEL, which IsDialogMessage generates for Enter and Escape.
        self->Command(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        // The close box.
        self->Close(2);
        return TRUE;
    case WM_DPICHANGED: {
        // The high word of wParam carries the new vertical dpi.
        self->dpi_ = HIWORD(wParam);
        ApplyLayoutFont(window, self->dpi_);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        // Only the suggested position is taken. The size is rebuilt by FitClientArea from the
        // 96-dpi client size at the new dpi.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        self->FitClientArea();
        self->Layout();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace qmv
