#pragma once

#include <windows.h>

#include "win32/Dialog.h"

namespace qmv {

// Names the program and its version, shows a picture and a short text about
// what the program is for. The text is filled once, when the box is made;
// what the player types into it stays for the run.
class TAboutBox : public TDialog {
public:
    explicit TAboutBox(HWND owner);
    ~TAboutBox() override;

    HWND Panel1 = nullptr;
    HWND OKButton = nullptr;
    HWND ProgramIcon = nullptr;
    HWND ProductName = nullptr;
    HWND Version = nullptr;
    HWND Copyright = nullptr;
    HWND Author = nullptr;
    HWND Memo1 = nullptr;

    void FormCreate();

protected:
    void CreateControls() override;
    void Layout() override;
    void Command(int id, int code) override;

private:
    int PlaceLabel(HWND label, int left, int top, int width, int height, int lowest);
    HBITMAP picture_ = nullptr;
};

extern TAboutBox* AboutBox;

} // namespace qmv
