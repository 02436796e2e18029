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
constexpr int kPanelHeight = 129;
// The least room between two labels, and under the lowest one.
constexpr int kLabelGap = 2;
constexpr int kLabelMargin = 4;
constexpr int kClientWidth = 298, kClientHeight = 280;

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

TAboutBox::TAboutBox(HWND owner) { CreateForm(owner, Widen(About().caption), kClientWidth, kClientHeight); }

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
// place; one too wide for the column beside the picture wraps around the
// middle of that place, below the label above it (lowest: the lowest top
// it may take). Returns its bottom edge.
int TAboutBox::PlaceLabel(HWND label, int left, int top, int width, int height, int lowest) {
    const int columnLeft = S(kColumnLeft);
    const int columnWidth = S(kColumnRight) - columnLeft;
    const SIZE one = TextSize(label, 0);
    if (one.cx <= columnWidth) {
        const int x = std::clamp(S(left) + (S(width) - static_cast<int>(one.cx)) / 2, columnLeft,
                                 columnLeft + columnWidth - static_cast<int>(one.cx));
        const int y = std::max(S(top), lowest);
        const int h = std::max<int>(S(height), one.cy);
        SetWindowPos(label, nullptr, x, y, one.cx, h, SWP_NOZORDER);
        return y + h;
    }
    const SIZE wrapped = TextSize(label, columnWidth);
    const int y = std::max(S(top) + S(height) / 2 - static_cast<int>(wrapped.cy) / 2, lowest);
    SetWindowPos(label, nullptr, columnLeft, y, columnWidth, wrapped.cy, SWP_NOZORDER);
    return y + static_cast<int>(wrapped.cy);
}

void TAboutBox::Layout() {
    HBITMAP picture = DrawAboutPicture(Dpi() / 96.0);
    SendMessageW(ProgramIcon, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    if (picture_)
        DeleteObject(picture_);
    picture_ = picture;
    SetWindowPos(ProgramIcon, nullptr, S(8), S(8), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    int bottom = 0;
    bottom = PlaceLabel(ProductName, 152, 16, 121, 13, bottom);
    bottom = PlaceLabel(Version, 176, 40, 59, 13, bottom + S(kLabelGap));
    bottom = PlaceLabel(Copyright, 168, 64, 71, 13, bottom + S(kLabelGap));
    bottom = PlaceLabel(Author, 168, 104, 81, 13, bottom + S(kLabelGap));
    // Labels that wrapped onto more lines than there is room for make the
    // panel taller, and move what is below it down.
    const int lower = std::max(0, bottom + S(kLabelMargin) - S(kPanelHeight));
    SetWindowPos(Panel1, nullptr, S(8), S(8), S(281), S(kPanelHeight) + lower, SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Memo1, nullptr, S(8), S(160) + lower, S(281), S(81), SWP_NOZORDER | SWP_NOACTIVATE);
    // OK as designed, or wider about the same centre for a longer caption.
    const int ok = std::max(S(65), WidthForText(OKButton, Dpi()));
    SetWindowPos(OKButton, nullptr, S(120) - (ok - S(65)) / 2, S(250) + lower, ok, S(23),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    const SIZE outer = OuterSize(S(kClientWidth), S(kClientHeight) + lower,
                                 static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_STYLE)),
                                 static_cast<DWORD>(GetWindowLongPtrW(Handle, GWL_EXSTYLE)), false, Dpi());
    SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TAboutBox::Command(int id, int) {
    // IDCANCEL (Escape) is not answered: the box has no cancel button.
    if (id == IDOK)
        Close(1);
}

} // namespace qmv
