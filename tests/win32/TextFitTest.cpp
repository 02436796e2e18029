// Every text of the Windows window measured against the control that shows
// it, in each language the program has and in a stretched pseudo-language
// made here, at 100, 150 and 200 %: nothing is cut off, no control runs
// into another or out of its window, and English keeps its designed
// places. Run under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "description/Conversions.h"
#include "description/Program.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "platform/Language.h"
#include "testkit/SavedGameBuilder.h"
#include "win32/About.h"
#include "win32/Application.h"
#include "win32/EditScenery.h"
#include "win32/main.h"

namespace qmv {
namespace {

constexpr UINT kDpis[] = {96, 144, 192};
// The pseudo-language: not a code any catalog has.
constexpr const char* kStretched = "stretched";

// Half as long again as the English, short texts twice as long, with
// accents and the access key kept: longer than any translation should be.
std::string Stretched(const std::string& text) {
    auto accented = [](const std::string& from) {
        std::string to;
        for (char c : from) {
            switch (c) {
            case 'a': to += "\u00e4"; break;
            case 'o': to += "\u00f6"; break;
            case 'u': to += "\u00fc"; break;
            case 'e': to += "\u00e9"; break;
            case 'A': to += "\u00c4"; break;
            case '&': break;
            default: to += c;
            }
        }
        return to;
    };
    if (text.empty())
        return text;
    // Short words grow the most in other languages.
    const size_t extra = text.size() < 12 ? text.size() : (text.size() + 1) / 2;
    return text + " " + accented(text.substr(0, extra)) + "\u00c9";
}

std::string Named(const std::string& language, UINT dpi) { return language + " at " + std::to_string(dpi) + " dpi"; }

// Where a control stands in its parent's client area.
RECT PlacedIn(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The window class's name, in capitals.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    CharUpperW(name);
    return name;
}

// What DrawText needs for text in the control's font: on one line, or
// wrapped at width.
SIZE Needed(HWND control, const std::wstring& text, UINT format, int width = 0) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | format);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

// The square of a check box as the system draws it.
int BoxSide() { return GetSystemMetrics(SM_CXMENUCHECK); }

std::vector<HWND> ChildrenOf(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Shown whenever its window is (which these tests leave hidden).
bool Shown(HWND control) { return GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE; }

// Each control of parent, and of the panels in it, shows its text whole,
// lies within its parent and clear of its siblings.
void ExpectTextsFit(HWND parent, UINT dpi) {
    RECT area{};
    GetClientRect(parent, &area);
    const std::vector<HWND> children = ChildrenOf(parent);
    for (size_t i = 0; i < children.size(); ++i) {
        const HWND control = children[i];
        if (!Shown(control))
            continue;
        const std::wstring text = WindowText(control);
        const std::wstring kind = ClassOf(control);
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        SCOPED_TRACE(Narrow(kind + L" \"" + text + L"\""));
        RECT client{};
        GetClientRect(control, &client);
        const RECT placed = PlacedIn(control);
        EXPECT_GE(placed.left, area.left);
        EXPECT_GE(placed.top, area.top);
        EXPECT_LE(placed.right, area.right);
        EXPECT_LE(placed.bottom, area.bottom);
        for (size_t j = i + 1; j < children.size(); ++j) {
            RECT both{};
            const RECT other = PlacedIn(children[j]);
            EXPECT_FALSE(Shown(children[j]) && IntersectRect(&both, &placed, &other))
                << "runs into \"" << Narrow(WindowText(children[j])) << "\"";
        }
        if (kind == L"QMVPANEL")
            ExpectTextsFit(control, dpi);
        if (text.empty())
            continue;
        if (kind == L"BUTTON") {
            const SIZE need = Needed(control, text, DT_SINGLELINE);
            const UINT type = style & BS_TYPEMASK;
            if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) {
                // The square, and a gap before the caption.
                EXPECT_LE(BoxSide() + Scaled(3, dpi) + need.cx, client.right);
                EXPECT_LE(need.cy, client.bottom);
            } else {
                // The edges and the focus rectangle on either side.
                EXPECT_LE(need.cx + 2 * Scaled(4, dpi), client.right);
                EXPECT_LE(need.cy + 2 * Scaled(3, dpi), client.bottom);
            }
        } else if (kind == L"STATIC" && !(style & SS_BITMAP)) {
            const UINT prefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
            const SIZE need = Needed(control, text, DT_WORDBREAK | prefix, client.right);
            EXPECT_LE(need.cx, client.right);
            EXPECT_LE(need.cy, client.bottom) << "cut off at the bottom";
        }
    }
}

void MoveToDpi(HWND window, UINT dpi) {
    RECT suggested{};
    GetWindowRect(window, &suggested);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// Gives each control of window (and of its panels) the pseudo-language's
// text, as a catalog would have.
void StretchTexts(HWND window) {
    for (HWND control : ChildrenOf(window)) {
        const std::wstring text = WindowText(control);
        if (!text.empty())
            SetWindowTextW(control, Widen(Stretched(Narrow(text))).c_str());
        StretchTexts(control);
    }
}

std::vector<std::string> LanguagesToMeasure() {
    std::vector<std::string> languages = AvailableLanguages();
    languages.push_back(kStretched);
    return languages;
}

class TextFit : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { SetLanguage({GetParam() == kStretched ? "en" : GetParam()}); }
    void TearDown() override { SetLanguage({"en"}); }
    bool IsStretched() const { return GetParam() == kStretched; }
};

// A damaged park with work for every box: the longest counts line, and a
// notice under the map.
const FileFacts& DamagedPark() {
    static const FileFacts facts = [] {
        std::vector<uint8_t> bytes = testkit::ParkToConvert(464, 1, 2, 22).Encoded();
        bytes.back() ^= 0x55;
        return Inspect(bytes.data(), bytes.size(), "park.SV4");
    }();
    return facts;
}

TEST_P(TextFit, EditSceneryDialog) {
    TEditSceneryDlg dlg(nullptr);
    ASSERT_TRUE(dlg.Handle);
    ASSERT_TRUE(DamagedPark().map);
    dlg.ShowMap(DamagedPark().map, MapNotice(&DamagedPark()));
    ASSERT_FALSE(WindowText(dlg.ParkMapPanel->Notice).empty());
    for (HWND box : dlg.CheckBoxes) {
        SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(dlg.Handle, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), BN_CLICKED), reinterpret_cast<LPARAM>(box));
    }
    if (IsStretched())
        StretchTexts(dlg.Handle);
    for (const UINT dpi : kDpis) {
        SCOPED_TRACE(Named(GetParam(), dpi));
        MoveToDpi(dlg.Handle, dpi);
        ExpectTextsFit(dlg.Handle, dpi);
        // The map stays right of the boxes and the buttons under them.
        const RECT map = PlacedIn(dlg.ParkMapPanel->Handle);
        for (const HWND control : dlg.CheckBoxes)
            EXPECT_LT(PlacedIn(control).right, map.left);
        EXPECT_LT(PlacedIn(dlg.CancelBtn).right, map.left);
    }
}

TEST_P(TextFit, AboutBox) {
    TAboutBox box(nullptr);
    ASSERT_TRUE(box.Handle);
    if (IsStretched())
        StretchTexts(box.Handle);
    for (const UINT dpi : kDpis) {
        SCOPED_TRACE(Named(GetParam(), dpi));
        MoveToDpi(box.Handle, dpi);
        ExpectTextsFit(box.Handle, dpi);
    }
}

ProgramDescription StretchedProgram() {
    ProgramDescription program = Program();
    for (MenuEntry& menu : program.menus)
        menu.caption = Stretched(menu.caption);
    for (CommandEntry& c : program.commands) {
        c.caption = Stretched(c.caption);
        c.hint = Stretched(c.hint);
        c.buttonHint = Stretched(ShortHint(c.buttonHint)) + "|" + Stretched(LongHint(c.buttonHint));
    }
    for (StatusPanelEntry& panel : program.statusPanels)
        panel.text = Stretched(panel.text);
    return program;
}

// The first status panel shows its texts whole, and every hint whole
// there or across the bar; the menu bar takes nothing from the client area
// and stays within the window.
TEST_P(TextFit, MainWindow) {
    const ProgramDescription program = IsStretched() ? StretchedProgram() : Program();
    std::vector<std::string> texts{program.statusPanels[0].text, DoneText()};
    for (EditPhase phase : {EditPhase::Decoding, EditPhase::Modifying, EditPhase::Encoding})
        texts.push_back(PhaseName(phase));
    std::vector<std::string> hints;
    for (const CommandEntry& c : program.commands)
        for (const std::string& hint : {c.hint, c.buttonHint})
            if (!hint.empty())
                hints.push_back(LongHint(hint));
    TMainForm form(program);
    ASSERT_TRUE(form.Handle);
    ShowWindow(form.Handle, SW_SHOWNOACTIVATE);
    for (const UINT dpi : kDpis) {
        SCOPED_TRACE(Named(GetParam(), dpi));
        MoveToDpi(form.Handle, dpi);
        auto expectShown = [&](const std::string& text) {
            const bool whole = SendMessageW(form.StatusBar, SB_ISSIMPLE, 0, 0) != 0;
            RECT shownIn{};
            if (whole)
                GetClientRect(form.StatusBar, &shownIn);
            else
                SendMessageW(form.StatusBar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&shownIn));
            const SIZE need = Needed(form.StatusBar, Widen(text), DT_SINGLELINE | DT_NOPREFIX);
            EXPECT_LE(need.cx + 2 * Scaled(2, dpi), shownIn.right - shownIn.left) << text;
            EXPECT_LE(need.cy, shownIn.bottom - shownIn.top) << text;
        };
        for (const std::string& text : texts) {
            form.SetStatusText(text);
            EXPECT_FALSE(SendMessageW(form.StatusBar, SB_ISSIMPLE, 0, 0)) << text;
            expectShown(text);
        }
        for (const std::string& hint : hints) {
            form.ShowStatusHint(Widen(hint));
            expectShown(hint);
        }
        form.ShowStatusHint(L"");
        EXPECT_FALSE(SendMessageW(form.StatusBar, SB_ISSIMPLE, 0, 0));
        RECT client{}, frame{};
        GetClientRect(form.Handle, &client);
        GetWindowRect(form.Handle, &frame);
        EXPECT_GE(client.bottom, Scaled(139, dpi));
        for (int i = 0; i < GetMenuItemCount(form.MainMenu); ++i) {
            RECT item{};
            ASSERT_TRUE(GetMenuItemRect(form.Handle, form.MainMenu, static_cast<UINT>(i), &item));
            EXPECT_LE(item.right, frame.right) << "menu " << i;
        }
    }
    ShowWindow(form.Handle, SW_HIDE);
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::ValuesIn(LanguagesToMeasure()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// In English every control keeps its designed place and size.
TEST(TextFitEnglish, KeepsTheDesignedGeometry) {
    SetLanguage({"en"});
    TEditSceneryDlg dlg(nullptr);
    TAboutBox about(nullptr);
    TMainForm form;
    for (const UINT dpi : kDpis) {
        SCOPED_TRACE(dpi);
        MoveToDpi(dlg.Handle, dpi);
        MoveToDpi(about.Handle, dpi);
        MoveToDpi(form.Handle, dpi);
        auto expectAt = [dpi](HWND control, int left, int top, int width, int height) {
            const RECT r = PlacedIn(control);
            EXPECT_EQ(r.left, Scaled(left, dpi)) << Narrow(WindowText(control));
            EXPECT_EQ(r.top, Scaled(top, dpi)) << Narrow(WindowText(control));
            EXPECT_EQ(r.right - r.left, Scaled(width, dpi)) << Narrow(WindowText(control));
            EXPECT_EQ(r.bottom - r.top, Scaled(height, dpi)) << Narrow(WindowText(control));
        };
        // A box whose caption needs a pixel or two more in a face wider than
        // the one it was drawn for takes them, within the designed area.
        for (size_t i = 0; i < Conversions.size(); ++i) {
            const RECT r = PlacedIn(dlg.CheckBoxes[i]);
            EXPECT_EQ(r.left, Scaled(24, dpi));
            EXPECT_EQ(r.top, Scaled(16 + 24 * int(i), dpi));
            EXPECT_EQ(r.bottom - r.top, Scaled(17, dpi));
            EXPECT_GE(r.right - r.left, Scaled(Conversions[i].checkBoxWidth, dpi));
            EXPECT_LE(r.right, Scaled(313 - 16, dpi));
        }
        expectAt(dlg.OKBtn, 79, 180, 75, 25);
        expectAt(dlg.CancelBtn, 159, 180, 75, 25);
        EXPECT_EQ(PlacedIn(dlg.ParkMapPanel->Handle).left, Scaled(313, dpi));
        expectAt(about.OKButton, 120, 250, 65, 23);
        expectAt(about.Panel1, 8, 8, 281, 129);
        expectAt(about.Memo1, 8, 160, 281, 81);
        RECT panel{}, client{};
        SendMessageW(form.StatusBar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&panel));
        EXPECT_EQ(panel.right, Scaled(80, dpi));
        GetClientRect(form.Handle, &client);
        EXPECT_EQ(client.right, Scaled(328, dpi));
    }
}

} // namespace
} // namespace qmv
