#pragma once

#include <windows.h>

#include <string>

namespace qmv {

// A dialog form: made once from an empty template, its controls created in
// code at their designed pixel places, scaled for the monitor's dpi; shown
// modally any number of times and only hidden in between. The first showing
// centres it on the screen; later ones keep where the user left it.
class TDialog {
public:
    TDialog() = default;
    TDialog(const TDialog&) = delete;
    TDialog& operator=(const TDialog&) = delete;
    virtual ~TDialog();

    HWND Handle = nullptr;

    // 1 for OK; 2 for Cancel, Escape on a cancel button and the close box.
    int ShowModal();

protected:
    // Makes the window: caption, client area at 96 dpi. Runs CreateControls
    // and then Layout.
    void CreateForm(HWND owner, const std::wstring& caption, int clientWidth, int clientHeight);
    virtual void CreateControls() = 0;
    // Places every control for the current dpi.
    virtual void Layout() = 0;
    // Handles IDOK, IDCANCEL and the controls' notifications.
    virtual void Command(int id, int code) = 0;
    // Messages the form wants besides the common ones; true when handled.
    virtual bool Message(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

    // Ends the modal showing with this result.
    void Close(int result) { result_ = result; }

    HWND AddControl(const wchar_t* windowClass, const std::wstring& text, DWORD style, int id, DWORD exStyle = 0,
                    HWND parent = nullptr);
    // A control at its designed place within its parent, scaled.
    void Place(HWND control, int left, int top, int width, int height);
    int S(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
    UINT Dpi() const { return dpi_; }

private:
    static INT_PTR CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
    void FitClientArea();

    UINT dpi_ = 96;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int result_ = 0;
    bool placed_ = false;
};

} // namespace qmv
