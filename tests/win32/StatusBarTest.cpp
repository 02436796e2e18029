// The Windows main window's status bar as a screen reader sees it through
// the system's accessibility (MSAA), as far as Wine shows it: Wine's view
// of a status bar is a plain client object named by its first part, and
// its accessibility runtime takes no extra properties, so the progress
// panel's name and value can be seen only on Windows. Run under Wine.
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <string>

#include "win32/main.h"

namespace qmv {
namespace {

std::wstring AccessibleName(HWND window) {
    IAccessible* accessible = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible))) ||
        !accessible)
        return L"(no accessible object)";
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT got = accessible->get_accName(self, &name);
    accessible->Release();
    // An empty first panel gives no name at all.
    std::wstring text = SUCCEEDED(got) && name ? std::wstring(name, SysStringLen(name)) : L"";
    SysFreeString(name);
    return text;
}

TEST(Win32StatusBar, ScreenReadersHearTheHintAndThePhase) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    auto* form = new TMainForm;
    ASSERT_TRUE(form->StatusBar);
    EXPECT_EQ(AccessibleName(form->StatusBar), L"");
    for (const char* phase : {"Decoding", "Modifying", "Encoding", "Done"}) {
        form->SetStatusText(phase);
        EXPECT_EQ(AccessibleName(form->StatusBar), Widen(phase));
    }
    // Painting the bar, which also gives the progress panel its value, does
    // not disturb what is heard of the first panel.
    form->PaintProgress();
    EXPECT_EQ(AccessibleName(form->StatusBar), L"Done");
    delete form;
}

} // namespace
} // namespace qmv
