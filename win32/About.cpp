#include "win32/About.h"

#include <commctrl.h>

#include <algorithm>

#include "description/Program.h"
#include "win32/Application.h"
#include "win32/Pictures.h"

namespace qmv {

TAboutBox* AboutBox = nullptr;

namespace {

enum : int { kPanel1 = 101, kProgramIcon, kMemo1 };

// The room for the labels beside the picture, in Panel1's coordinates.
constexpr int kColumnLeft = 147;
constexpr int kColumnRight = 279;

// A multi-line edit box in a dialog closes the dialog on Escape; this box
// has no cancel button, so Escape does nothing here either.
LRESULT CALLBACK MemoKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if ((message == WM_KEYDOWN || message == WM_CHAR) && wParam == VK_ESCAPE)
        return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

SIZE TextSize(HWND label, int wrapWidth) {
    wchar_t text[256] = {};
    GetWindowTextW(label, text, 256);
    HDC dc = GetDC(label);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 10000, 0};
    DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_CENTER | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(label, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

} // namespace

TAboutBox::TAboutBox(HWND owner) { CreateForm(owner, Widen(About().caption), 298, 280); }

TAboutBox::~TAboutBox() {
    if (picture_)
        DeleteObject(picture_);
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::CreateControls() {
    Panel1 = CreatePanel(Handle, BDR_SUNKENOUTER, kPanel1);
    SendMessageW(Panel1, WM_SETFONT, reinterpret_cast<WPARAM>(LayoutFont(Dpi())), FALSE);
    const AboutTexts& texts = About();
    OKButton = AddControl(L"BUTTON", Widen(texts.ok), WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK);
    ProgramIcon = AddControl(L"STATIC", L"", SS_BITMAP, kProgramIcon, 0, Panel1);
    const DWORD label = SS_CENTER | SS_NOPREFIX;
    ProductName = AddControl(L"STATIC", Widen(texts.productName), label, -1, 0, Panel1);
    Version = AddControl(L"STATIC", Widen(texts.version), label, -1, 0, Panel1);
    Copyright = AddControl(L"STATIC", Widen(texts.copyright), label, -1, 0, Panel1);
    Author = AddControl(L"STATIC", Widen(texts.author), label, -1, 0, Panel1);
    Memo1 = AddControl(L"EDIT", Widen(texts.memoPlaceholder), WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                       kMemo1, WS_EX_CLIENTEDGE);
    SetWindowSubclass(Memo1, MemoKeys, 1, 0);
    FormCreate();
    SetFocus(OKButton);
}

void TAboutBox::FormCreate() {
    SetWindowTextW(Memo1, L"");
    for (const std::string& sentence : About().sentences) {
        const std::wstring text = Widen(sentence);
        const int end = GetWindowTextLengthW(Memo1);
        SendMessageW(Memo1, EM_SETSEL, end, end);
        SendMessageW(Memo1, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    SendMessageW(Memo1, EM_SETSEL, 0, 0);
    SendMessageW(Memo1, EM_EMPTYUNDOBUFFER, 0, 0);
}

// Labels are sized to their text and keep the centre of their designed
// place; one too wide for the column beside the picture wraps onto two
// lines around the middle of that place.
void TAboutBox::PlaceLabel(HWND label, int left, int top, int width, int height) {
    const int columnLeft = S(kColumnLeft);
    const int columnWidth = S(kColumnRight) - columnLeft;
    const SIZE one = TextSize(label, 0);
    if (one.cx <= columnWidth) {
        const int x = std::clamp(S(left) + (S(width) - static_cast<int>(one.cx)) / 2, columnLeft,
                                 columnLeft + columnWidth - static_cast<int>(one.cx));
        SetWindowPos(label, nullptr, x, S(top), one.cx, std::max<int>(S(height), one.cy), SWP_NOZORDER);
        return;
    }
    const SIZE wrapped = TextSize(label, columnWidth);
    SetWindowPos(label, nullptr, columnLeft, S(top) + S(height) / 2 - wrapped.cy / 2, columnWidth, wrapped.cy,
                 SWP_NOZORDER);
}

void TAboutBox::Layout() {
    Place(Panel1, 8, 8, 281, 129);
    // OK as designed, or wider about the same centre for a longer caption.
    const int ok = std::max(S(65), WidthForText(OKButton, Dpi()));
    SetWindowPos(OKButton, nullptr, S(120) - (ok - S(65)) / 2, S(250), ok, S(23), SWP_NOZORDER | SWP_NOACTIVATE);
    Place(Memo1, 8, 160, 281, 81);
    HBITMAP picture = DrawAboutPicture(Dpi() / 96.0);
    SendMessageW(ProgramIcon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    if (picture_)
        DeleteObject(picture_);
    picture_ = picture;
    SetWindowPos(ProgramIcon, nullptr, S(8), S(8), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PlaceLabel(ProductName, 152, 16, 121, 13);
    PlaceLabel(Version, 176, 40, 59, 13);
    PlaceLabel(Copyright, 168, 64, 71, 13);
    PlaceLabel(Author, 168, 104, 81, 13);
}

void TAboutBox::Command(int id, int) {
    // IDCANCEL (Escape) is not answered: the box has no cancel button.
    if (id == IDOK)
        Close(1);
}

} // namespace qmv
