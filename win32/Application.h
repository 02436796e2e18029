#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace qmv {

// Text crosses between the document layer (UTF-8) and Win32 (UTF-16) here.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

HINSTANCE Instance();

// The windows are laid out in pixels at 96 dpi and scaled for the dpi of
// the monitor they are on.
UINT DpiOf(HWND window);
inline int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }
// The outer size of a window whose client area is width x height at dpi.
SIZE OuterSize(int width, int height, DWORD style, DWORD exStyle, bool menu, UINT dpi);
// The dialog face: "MS Shell Dlg", 11 pixels high at 96 dpi. One per dpi,
// kept for the whole run.
HFONT LayoutFont(UINT dpi);
// Gives a window and all its children the layout font for dpi.
void ApplyLayoutFont(HWND window, UINT dpi);

// A window's text.
std::wstring WindowText(HWND window);
// The width and height of text on one line in a control's font; "&" marks
// an access key unless the control shows it (SS_NOPREFIX).
SIZE TextExtent(HWND control, const std::wstring& text);
// How wide a control must be to show its own text whole at dpi: a push
// button with its margins, a check box or radio button with its box.
int WidthForText(HWND control, UINT dpi);

// A panel: a plain child window with a bevel (DrawEdge's edge flags: 0 for
// none). Commands and owner-draw requests of its children go on to the
// window it belongs to; static text on it is black on the button face.
HWND CreatePanel(HWND parent, UINT edge, int id);

// What screen readers hear of a window or of one of its children (child
// ids from 1, CHILDID_SELF for the window), besides what the system's own
// accessibility says: a property the accessibility runtime serves. Without
// COM or that runtime they hear what the system says.
void SetAccessibleText(HWND window, int child, const GUID& property, const std::wstring& text);
void SetAccessibleRole(HWND window, int child, long role);

// The status bar's owner-drawn progress panel (part index, 0-based) as
// screen readers hear it: a progress bar with that name, whose value, in
// percent, Report keeps and announces when it changes.
class TProgressPanelAccess {
public:
    void Attach(HWND statusBar, int part, const std::wstring& name);
    void Report(float fraction);

private:
    HWND bar_ = nullptr;
    int child_ = 0;
    int percent_ = -1;
};

// Centres a window on the work area of its monitor, never placing its left
// or top edge off it.
void CentreOnScreen(HWND window);

// The parts of a hint "short|long" (ShortHint, LongHint), in UTF-16.
std::wstring GetShortHint(const std::wstring& hint);
std::wstring GetLongHint(const std::wstring& hint);
void SetHint(HWND control, const std::wstring& hint);
void SetMenuHint(UINT itemId, const std::wstring& hint);

// The application's current hint: the long part of the hint of the control
// under the pointer (its parents' when it has none; disabled controls count)
// or of the highlighted menu item. OnHint runs only when the text changes.
class HintTracker {
public:
    std::function<void()> OnHint;
    // While true the hint is left alone.
    std::function<bool()> Suspended;

    const std::wstring& Hint() const { return hint_; }
    // The idle-time work: the hint of the control under the pointer.
    void Idle();
    // WM_MENUSELECT of a window with a menu.
    void MenuSelect(WPARAM wParam, LPARAM lParam);

    static std::wstring HintAtPointer();

private:
    void Set(const std::wstring& hint);
    std::wstring hint_;
};
HintTracker& ApplicationHints();

// The main window, and its keyboard shortcuts, for the message loops.
void SetMainWindow(HWND window, HACCEL shortcuts);

// Runs the message loop until WM_QUIT; returns its exit code. Whenever the
// queue is empty the idle-time work runs, then the loop waits.
int RunMessageLoop();

// Shows a dialog window modally over its owner and runs messages until
// done() turns true. A WM_QUIT that arrives meanwhile ends the wait and is
// passed on to the outer loop.
void RunModal(HWND dialog, const std::function<bool()>& done);

// The default error report: a stop-icon box captioned with the application
// title, ErrorReportText's text.
void ShowErrorReport(const std::string& message);
// A question in the style of the error report, Yes and No, No the default;
// true for Yes.
bool AskQuestion(const std::string& question);

} // namespace qmv
