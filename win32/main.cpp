/*
 * Runs the main window. Its menu bar, accelerators and tool buttons are all built from the
 * ProgramDescription, and a menu item and its button share the command id kFirstCommand plus the
 * command's index, so WM_COMMAND from either reaches Command and RunHandler. Commands run through
 * RunCommand, which passes them to AttemptCommand, refreshes title, enabled states and summary
 * from Doc, and only then shows any failure. The status bar's first panel shows hints and phase
 * names; its second is an owner-drawn progress bar that PaintProgress also draws at once during
 * long work. The constructor builds menus and dialogs and creates the window, whose WM_CREATE
 * makes, sizes and lays out the controls before FormCreate.
 */
#include "win32/main.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <exception>
#include <new>
#include <vector>

#include "description/EditScenery.h"
#include "description/FileTypes.h"
#include "platform/Errors.h"
#include "platform/FileNames.h"
#include "platform/Files.h"
#include "platform/Language.h"
#include "platform/UserLanguage.h"
#include "savegame/Progress.h"
#include "win32/About.h"
#include "win32/Application.h"
#include "win32/EditScenery.h"
#include "win32/Pictures.h"

namespace qmv {

// Set by the constructor and cleared by the destructor; RunProgram creates the form with new and
// reaches it only through this.
TMainForm* MainForm = nullptr;

namespace {

constexpr wchar_t kMainFormClass[] = L"QmvMainForm";
// Single border: not resizable by its edges; minimise and maximise boxes.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
// The client area at 96 dpi, widened by FitClientArea when the first status panel needs more room.
constexpr int kClientWidth = 328;
constexpr int kClientHeight = 139;
constexpr int kSpeedPanelHeight = 30;
constexpr int kStatusBarHeight = 19;
// Room in the first status panel beside its text, at 96 dpi.
constexpr int kStatusTextMargin = 8;

// Menu items and their tool buttons share a command id, and so a handler:
// entry i of the description is command kFirstCommand + i; separators
// follow the commands.
enum : UINT {
    kSpeedPanelId = 2001,
    kStatusBarId,
    kSummaryId,
};

// MF_BYCOMMAND finds the item by its command id, not its position, so separators do not shift it.
UINT ItemState(bool enabled) { return MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED); }

// The caption with its shortcut, as a Windows menu shows it.
std::wstring MenuCaption(const CommandEntry& c) {
    std::wstring caption = Widen(c.caption);
    // A zero key means no shortcut; the tab puts the shortcut text in the menu's right-hand
    // column.
    if (c.shortcut.key)
        caption += L"\t" + Widen(ShortcutText(c.shortcut));
    return caption;
}

ACCEL Accelerator(const Shortcut& s, UINT id) {
    BYTE flags = FVIRTKEY;
    if (s.alt)
        flags |= FALT;
    if (s.ctrl)
        flags |= FCONTROL;
    if (s.shift)
        flags |= FSHIFT;
    // The key goes through unsigned char, so a char of -56 becomes 200, not a sign-extended 65480.
    return ACCEL{flags, static_cast<WORD>(static_cast<unsigned char>(s.key)), static_cast<WORD>(id)};
}

std::wstring FromPath(const std::filesystem::path& path) { return Widen(Utf8FromPath(path)); }
std::filesystem::path ToPath(const std::wstring& path) { return PathFromUtf8(Narrow(path)); }

// "\n" of the document's text as the window's controls want it.
std::wstring WindowsLines(const std::string& text) {
    // Each \n gains a \r before it: a\nb becomes a\r\nb.
    std::wstring lines;
    for (wchar_t c : Widen(text)) {
        if (c == L'\n')
            lines += L'\r';
        lines += c;
    }
    return lines;
}

} // namespace

// --- File dialogs ---------------------------------------------------------

bool TFileDialog::Execute(HWND owner) {
    // The filter as the dialog wants it: text and pattern pairs, each ended
    // by a null, the list by a second one.
    std::wstring filter = Filter;
    // Text|*.txt becomes Text\0*.txt\0\0, with c_str adding one more null.
    for (wchar_t& c : filter)
        if (c == L'|')
            c = L'\0';
    filter.append(2, L'\0');

    // Repeats only when the user declines to replace an existing file; the dialog then opens again
    // on that name.
    for (;;) {
        std::vector<wchar_t> buffer(32768, L'\0');
        // At most 32767 characters are copied, so the buffer always keeps a terminating null.
        FileName.copy(buffer.data(), std::min(FileName.size(), buffer.size() - 1));
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = FilterIndex;
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        // The program keeps its own current folder whatever the dialog
        // browses. A save dialog asks about replacing a file itself, once
        // it knows the name it returns and that it may be saved at all.
        const DWORD options = ForSaving ? Options & ~static_cast<DWORD>(OFN_OVERWRITEPROMPT) : Options;
        ofn.Flags = options | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
        const BOOL chosen = ForSaving ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        if (!chosen)
            return false;
        std::wstring path(buffer.data());
        // The chosen type is kept, so the next showing selects it again.
        FilterIndex = ofn.nFilterIndex;
        if (ForSaving) {
            // A name typed without an extension gets the selected type's own.
            const std::wstring named = Widen(SavedName(Narrow(Filter), static_cast<int>(FilterIndex), Narrow(FileName),
                                                       Narrow(path)));
            // Both the name the dialog returned and the one with the added extension go through
            // RefuseUnsavableTarget before anything is asked.
            RefuseUnsavableTarget(ToPath(path));
            RefuseUnsavableTarget(ToPath(named));
            path = named;
            // Asks only when the caller wanted the prompt, which was taken out of the dialog's own
            // flags, and only when a file of that name exists.
            if ((Options & OFN_OVERWRITEPROMPT) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
                const std::wstring question = Widen(ReplaceQuestion(std::string(DisplayFileName(Narrow(path)))));
                // No is the default button, so Enter does not replace a file; any answer but Yes
                // reopens the dialog with the name filled in.
                if (MessageBoxW(owner, question.c_str(), Widen(ReplaceQuestionTitle()).c_str(),
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) !=
                    IDYES) {
                    FileName = path;
                    continue;
                }
            }
        }
        FileName = path;
        return true;
    }
}

void DrawProgressBar(HDC canvas, const RECT& rect, float progress, HBRUSH blue) {
    // Everything left of x is filled blue and the rest button face, so a lower progress than
    // before leaves no blue behind.
    const int x = rect.left + ProgressPixels(rect.right - rect.left, progress);
    const RECT filled{rect.left, rect.top, x, rect.bottom};
    FillRect(canvas, &filled, blue);
    const RECT face{x, rect.top, rect.right, rect.bottom};
    FillRect(canvas, &face, GetSysColorBrush(COLOR_BTNFACE));
}

// --- The main window -------------------------------------------------------

TMainForm::TMainForm(const ProgramDescription& program) : program_(program) {
    MainForm = this;
    blue_ = CreateSolidBrush(RGB(0, 0, 255));

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = Instance();
    wc.hIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                             GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    wc.hIconSm = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                               LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kMainFormClass;
    RegisterClassExW(&wc);

    CreateMenus();

    OpenDialog.Filter = Widen(OpenDialogTypes().filter);
    OpenDialog.FilterIndex = static_cast<DWORD>(OpenDialogTypes().defaultIndex);
    // As designed; an open dialog never asks about replacing a file.
    OpenDialog.Options = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    SaveDialog.Filter = Widen(SaveDialogTypes().filter);
    SaveDialog.FilterIndex = static_cast<DWORD>(SaveDialogTypes().defaultIndex);
    SaveDialog.Options = OFN_OVERWRITEPROMPT;
    SaveDialog.ForSaving = true;

    // Created at zero size with this as the creation parameter; WM_CREATE runs inside this call,
    // so the controls exist and the window is sized when it returns.
    CreateWindowExW(0, kMainFormClass, Widen(program_.title).c_str(), kMainStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                    nullptr, MainMenu, Instance(), this);
    SetMainWindow(Handle, shortcuts_);
}

TMainForm::~TMainForm() {
    // The painter and hint callbacks capture this, so they are cleared before anything else is
    // torn down.
    SetRedrawProgressPainter({});
    ApplicationHints().OnHint = nullptr;
    ApplicationHints().Suspended = nullptr;
    // Handle is null after WM_NCDESTROY, so a window already destroyed through WM_CLOSE is not
    // destroyed twice.
    if (Handle && IsWindow(Handle))
        DestroyWindow(Handle);
    SetMainWindow(nullptr, nullptr);
    if (shortcuts_)
        DestroyAcceleratorTable(shortcuts_);
    DeleteObject(blue_);
    if (MainForm == this)
        MainForm = nullptr;
}

TMenuBar BuildMenuBar(const ProgramDescription& program) {
    TMenuBar bar;
    bar.Bar = CreateMenu();
    for (const MenuEntry& entry : program.menus)
        bar.Menus[entry.name] = CreatePopupMenu();
    // Separator ids follow the last command's: with five commands the first separator is
    // kFirstCommand + 5, the next kFirstCommand + 6.
    UINT separatorId = kFirstCommand + static_cast<UINT>(program.commands.size());
    for (size_t i = 0; i < program.commands.size(); ++i) {
        const CommandEntry& c = program.commands[i];
        const UINT id = kFirstCommand + static_cast<UINT>(i);
        // Every command gets an entry, and its accelerator if it has a shortcut, even when its
        // menu is not found; Menu then stays null, so ShowDocumentState leaves the item alone.
        bar.Items[c.id] = TMenuItem{nullptr, id};
        if (c.shortcut.key)
            bar.Shortcuts.push_back(Accelerator(c.shortcut, id));
        const auto menu = bar.Menus.find(c.menu);
        if (menu == bar.Menus.end())
            continue;
        if (!c.separatorBefore.empty()) {
            AppendMenuW(menu->second, MF_SEPARATOR, separatorId, nullptr);
            bar.Separators[c.separatorBefore] = TMenuItem{menu->second, separatorId++};
        }
        AppendMenuW(menu->second, MF_STRING, id, MenuCaption(c).c_str());
        SetMenuHint(id, Widen(c.hint));
        if (!c.enabledAtStart)
            EnableMenuItem(menu->second, id, ItemState(false));
        bar.Items[c.id].Menu = menu->second;
    }
    // Popups join the bar in the description's menu order, after all their items are in.
    for (const MenuEntry& entry : program.menus)
        AppendMenuW(bar.Bar, MF_POPUP, reinterpret_cast<UINT_PTR>(bar.Menus[entry.name]), Widen(entry.caption).c_str());
    return bar;
}

void TMainForm::CreateMenus() {
    TMenuBar bar = BuildMenuBar(program_);
    MainMenu = bar.Bar;
    auto menuNamed = [&](const char* name) { return bar.Menus.count(name) ? bar.Menus[name] : nullptr; };
    FileMenu = menuNamed("FileMenu");
    Edit1 = menuNamed("Edit1");
    Help1 = menuNamed("Help1");
    items_ = bar.Items;
    OpenItem = CommandItem(command::Open);
    SaveItem = CommandItem(command::Save);
    ExitItem = CommandItem(command::Exit);
    EditSceneryItem = CommandItem(command::EditScenery);
    About1 = CommandItem(command::About);
    if (bar.Separators.count("N1"))
        N1 = bar.Separators["N1"];
    if (!bar.Shortcuts.empty())
        shortcuts_ = CreateAcceleratorTableW(bar.Shortcuts.data(), static_cast<int>(bar.Shortcuts.size()));
}

TMenuItem TMainForm::CommandItem(const std::string& id) const {
    const auto found = items_.find(id);
    return found == items_.end() ? TMenuItem{} : found->second;
}

HWND TMainForm::ButtonOf(const std::string& id) const {
    const auto found = buttons_.find(id);
    return found == buttons_.end() ? nullptr : found->second;
}

void TMainForm::CreateControls() {
    // dpi_ is read first, since ApplyLayoutFont and FitClientArea use it.
    dpi_ = DpiOf(Handle);
    SpeedPanel = CreatePanel(Handle, BDR_RAISEDINNER, kSpeedPanelId);
    for (size_t i = 0; i < program_.commands.size(); ++i) {
        const CommandEntry& c = program_.commands[i];
        if (c.button.empty())
            continue;
        // The caption is not drawn; screen readers say it, as the tool tip does.
        const std::wstring caption = Widen(ShortHint(c.buttonHint));
        // The button's control id is the same kFirstCommand + i as its menu item's, so a click
        // runs the same command.
        HWND b = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0,
                                 SpeedPanel, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstCommand + i)),
                                 Instance(), nullptr);
        SetHint(b, Widen(c.buttonHint));
        if (!c.enabledAtStart)
            EnableWindow(b, FALSE);
        buttons_[c.id] = b;
        // DrawToolButton finds the picture by the button's handle; a button missing from this map
        // is not drawn.
        buttonPictures_[b] = c.picture;
    }
    OpenBtn = ButtonOf(command::Open);
    SaveBtn = ButtonOf(command::Save);
    ExitBtn = ButtonOf(command::Exit);
    EditBtn = ButtonOf(command::EditScenery);

    // The panel shows tool tips for its buttons; the window shows none.
    toolTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, Handle, nullptr, Instance(),
                                nullptr);
    for (const CommandEntry& c : program_.commands) {
        if (c.button.empty())
            continue;
        const std::wstring tip = Widen(ShortHint(c.buttonHint));
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        // TTF_IDISHWND makes uId the button's handle; TTF_SUBCLASS lets the tool tip watch the
        // button's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = SpeedPanel;
        tool.uId = reinterpret_cast<UINT_PTR>(ButtonOf(c.id));
        // The control keeps a copy.
        tool.lpszText = const_cast<wchar_t*>(tip.c_str());
        SendMessageW(toolTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }

    // SS_EDITCONTROL wraps like a multiline edit control; ShowSummary measures with DT_EDITCONTROL
    // to match.
    SummaryText = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL,
                                  0, 0, 0, 0, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSummaryId)),
                                  Instance(), nullptr);

    // Placed by Layout, not by the status bar itself; no size grip.
    StatusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                0, 0, 0, 0, Handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                                Instance(), nullptr);
    // The font is set before anything is measured, since StatusTextWidth and ShowSummary read it.
    ApplyLayoutFont(Handle, dpi_);
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Widen(program_.statusPanels[0].text).c_str()));
    // Panel 1 is owner-drawn: the status bar asks the main window to paint it through WM_DRAWITEM.
    SendMessageW(StatusBar, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0);
    progressAccess_.Attach(StatusBar, 1, Widen(program_.statusPanels[1].text));
}

int TMainForm::StatusTextWidth() const {
    // Panel 0 must fit every text it shows, the designed caption, the done text and each phase
    // name, each with its margin, and is never narrower than designed.
    std::vector<std::string> texts{program_.statusPanels[0].text, DoneText()};
    for (EditPhase phase : {EditPhase::Decoding, EditPhase::Modifying, EditPhase::Encoding})
        texts.push_back(PhaseName(phase));
    int width = S(program_.statusPanels[0].width);
    for (const std::string& text : texts)
        width = std::max(width, static_cast<int>(TextExtent(StatusBar, Widen(text)).cx) + S(kStatusTextMargin));
    return width;
}

void TMainForm::FitClientArea() {
    // A wider first panel widens the window; the progress bar keeps its width.
    statusWidth_ = StatusTextWidth();
    // A first panel 20 pixels wider than designed makes the client area 20 pixels wider.
    const int width = S(kClientWidth) + statusWidth_ - S(program_.statusPanels[0].width);
    const SIZE outer = OuterSize(width, S(kClientHeight), kMainStyle, 0, true, dpi_);
    SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A menu bar that wraps onto a second line takes from the client area:
    // give it back.
    RECT client{};
    GetClientRect(Handle, &client);
    // If the menu bar wraps and the client area comes out 120 pixels high where 139 are wanted,
    // the window grows by 19.
    const int missing = S(kClientHeight) - (client.bottom - client.top);
    if (missing > 0)
        SetWindowPos(Handle, nullptr, 0, 0, outer.cx, outer.cy + missing, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainForm::Layout() {
    RECT client{};
    GetClientRect(Handle, &client);
    const int width = client.right;
    const int height = client.bottom;
    // The panel along the top, the status bar along the bottom, both across
    // the whole width.
    SetWindowPos(SpeedPanel, nullptr, 0, 0, width, S(kSpeedPanelHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    // Each tool button is 25 by 25, 2 down from the panel's top, at the buttonLeft its command
    // gives.
    auto place = [this](HWND b, int left) {
        SetWindowPos(b, nullptr, S(left), S(2), S(25), S(25), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    for (const CommandEntry& c : program_.commands)
        if (HWND b = ButtonOf(c.id))
            place(b, c.buttonLeft);
    const int barTop = height - S(kStatusBarHeight);
    SetWindowPos(StatusBar, nullptr, 0, barTop, width, S(kStatusBarHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    // Panel 0 ends at statusWidth_; -1 stretches panel 1 to the bar's right edge.
    const int parts[] = {statusWidth_, -1};
    SendMessageW(StatusBar, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    const int top = S(kSpeedPanelHeight) + S(6);
    // Between the panel and the status bar, with margins on each side; std::max keeps the size
    // from going negative in a tiny window.
    SetWindowPos(SummaryText, nullptr, S(8), top, std::max(0, width - S(16)), std::max(0, barTop - S(4) - top),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Another size or font may cut the name elsewhere.
    ShowSummary();
}

void TMainForm::Show() {
    CentreOnScreen(Handle);
    ShowWindow(Handle, SW_SHOWDEFAULT);
    UpdateWindow(Handle);
    // The panel takes the focus at once, for the reason given under WM_SETFOCUS.
    SetFocus(SpeedPanel);
}

void TMainForm::FormCreate() {
    // Doc starts from the caption the window really shows, read back into a buffer of 256
    // characters.
    Doc.Initialise(Narrow([this] {
        wchar_t caption[256] = {};
        GetWindowTextW(Handle, caption, 256);
        return std::wstring(caption);
    }()));
    ApplicationHints().OnHint = [this] { ShowHint(); };
    // The phase names of Edit scenery stay while it runs.
    ApplicationHints().Suspended = [this] { return Doc.Busy(); };
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L""));
    ShowDocumentState();
    SetRedrawProgressPainter([this] { PaintProgress(); });
}

void TMainForm::ShowHint() { ShowStatusHint(ApplicationHints().Hint()); }

void TMainForm::ShowStatusHint(const std::wstring& hint) {
    // A hint wider than panel 0 goes to the simple, one-part bar across the whole width instead;
    // panel 0 is then cleared, so nothing stale shows when the parts return.
    const bool whole = TextExtent(StatusBar, hint).cx + S(kStatusTextMargin) > statusWidth_;
    if (whole)
        SendMessageW(StatusBar, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(hint.c_str()));
    ShowWholeBar(whole);
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(whole ? L"" : hint.c_str()));
}

void TMainForm::ShowWholeBar(bool whole) {
    // Switches only when the mode differs, so repeated hints do not toggle the bar.
    if ((SendMessageW(StatusBar, SB_ISSIMPLE, 0, 0) != 0) != whole)
        SendMessageW(StatusBar, SB_SIMPLE, whole, 0);
}

void TMainForm::ShowDocumentState() {
    SetWindowTextW(Handle, Widen(Doc.Title).c_str());
    // A menu item and its tool button show the same command.
    for (const CommandEntry& c : program_.commands) {
        const bool enabled = Doc.Enabled(c.id);
        // A command without a menu item or button is skipped for that part.
        if (const TMenuItem item = CommandItem(c.id); item.Menu)
            EnableMenuItem(item.Menu, item.Id, ItemState(enabled));
        if (HWND button = ButtonOf(c.id))
            EnableWindow(button, enabled);
    }
    ShowSummary();
}

void TMainForm::ShowSummary() {
    if (!SummaryText)
        return;
    // Measured as the text box wraps: like an edit control, long words
    // broken where they must be.
    RECT area{};
    GetClientRect(SummaryText, &area);
    HDC dc = GetDC(SummaryText);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(SummaryText, WM_GETFONT, 0, 0)));
    // FittedSummary is given a test that tells whether a text, wrapped at the control's width,
    // fits inside it in both width and height.
    const std::wstring summary = WindowsLines(Doc.FittedSummary([&](const std::string& text) {
        const std::wstring lines = WindowsLines(text);
        RECT need{0, 0, area.right, 0};
        DrawTextW(dc, lines.c_str(), static_cast<int>(lines.size()), &need,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_LEFT);
        return need.right <= area.right && need.bottom <= area.bottom;
    }));
    SelectObject(dc, old);
    ReleaseDC(SummaryText, dc);
    std::vector<wchar_t> shown(static_cast<size_t>(GetWindowTextLengthW(SummaryText)) + 1, L'\0');
    GetWindowTextW(SummaryText, shown.data(), static_cast<int>(shown.size()));
    // The text is set only when it differs, so a relayout with the same summary does not repaint
    // it.
    if (summary != shown.data())
        SetWindowTextW(SummaryText, summary.c_str());
}

void TMainForm::RunCommand(const std::function<void()>& command) {
    const std::optional<std::string> failure = AttemptCommand(command);
    // The state is refreshed before the error box opens, so menus and buttons already match the
    // document behind it.
    ShowDocumentState();
    if (failure)
        ShowErrorReport(*failure);
}

void TMainForm::ExitItemClick() { SendMessageW(Handle, WM_CLOSE, 0, 0); }

void TMainForm::OpenItemClick() {
    RunCommand([this] {
        if (!OpenDialog.Execute(Handle))
            return;
        Doc.Open(ToPath(OpenDialog.FileName));
    });
}

void TMainForm::OpenDroppedFile(const std::filesystem::path& path) {
    // A dropped or command-line file is ignored while Open may not run.
    if (!Doc.MayRun(command::Open) || path.empty())
        return;
    RunCommand([this, &path] { Doc.Open(path); });
}

void TMainForm::SaveItemClick() {
    RunCommand([this] {
        SaveDialog.FileName = FromPath(Doc.CurrentFileName);
        if (!SaveDialog.Execute(Handle))
            return;
        Doc.Save(ToPath(SaveDialog.FileName), AskQuestion);
    });
}

void TMainForm::About1Click() {
    if (!AboutBox)
        return;
    RunCommand([] { AboutBox->ShowModal(); });
}

void TMainForm::EditSceneryItemClick() {
    if (!EditSceneryDlg)
        return;
    RunCommand([this] {
        // The map is handed over before every showing, so the dialog shows the current document's.
        EditSceneryDlg->ShowMap(Doc.Map, Doc.MapNoticeText);
        if (EditSceneryDlg->ShowModal() != 1)
            return;
        Doc.EditScenery(EditSceneryDlg->Options(), AskQuestion,
                        {[this] { ProcessPendingEvents(); }, [this](const std::string& text) { SetStatusText(text); }});
    });
    // A close asked for during the edit was held back by RequestClose; it is sent again now that
    // the command is over.
    if (Doc.TakePendingClose())
        SendMessageW(Handle, WM_CLOSE, 0, 0);
}

void TMainForm::PaintProgress() {
    if (!StatusBar)
        return;
    RECT bar{};
    GetWindowRect(StatusBar, &bar);
    // Panel 1 in the status bar's own coordinates, from just right of panel 0 to just inside the
    // bar's right and bottom edges.
    const RECT rect{statusWidth_ + S(3), S(3), (bar.right - bar.left) - S(2), (bar.bottom - bar.top) - S(1)};
    HDC dc = GetDC(StatusBar);
    // canvas_ points StatusBarDrawPanel at this DC only for the call, as WM_DRAWITEM does with its
    // own.
    canvas_ = dc;
    StatusBarDrawPanel(StatusBar, 1, rect);
    canvas_ = nullptr;
    ReleaseDC(StatusBar, dc);
    // progressAccess_ is told the same Progress that was just drawn.
    progressAccess_.Report(Progress);
    // On the screen now: the codec does not return to the message loop.
    GdiFlush();
}

void TMainForm::StatusBarDrawPanel(HWND, int, const RECT& rect) {
    // Draws only inside PaintProgress or WM_DRAWITEM, the two places that set canvas_.
    if (canvas_)
        DrawProgressBar(canvas_, rect, Progress, blue_);
}

void TMainForm::ProcessPendingEvents() {
    // Repaints only: clicks and keys stay queued until the command has
    // finished, so none of them starts a command on a buffer that holds
    // decoded data. Bounded, in case a window keeps asking to be painted.
    MSG msg{};
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT); ++i) {
        if (msg.message == WM_QUIT) {
            // A WM_QUIT taken here is posted again, so the main loop still ends.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        DispatchMessageW(&msg);
    }
}

void TMainForm::SetStatusText(const std::string& text) {
    // Leaves simple mode so that panel 0, which gets the text, is visible.
    ShowWholeBar(false);
    SendMessageW(StatusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(Widen(text).c_str()));
    // Shown now: a long phase may follow without a return to the loop.
    UpdateWindow(StatusBar);
}

void TMainForm::DrawToolButton(const DRAWITEMSTRUCT& item) {
    const auto picture = buttonPictures_.find(item.hwndItem);
    if (picture == buttonPictures_.end())
        return;
    RECT r = item.rcItem;
    const bool down = item.itemState & ODS_SELECTED;
    const bool disabled = item.itemState & ODS_DISABLED;
    DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    const int side = S(16);
    const int shift = down ? 1 : 0;
    // Centred, then moved 1 pixel right and down when pressed: a 25-pixel button and a 16-pixel
    // picture give an offset of 4, or 5 pressed.
    const int x = r.left + (r.right - r.left - side) / 2 + shift;
    const int y = r.top + (r.bottom - r.top - side) / 2 + shift;
    DrawToolPicture(item.hDC, x, y, picture->second, disabled, dpi_);
}

void TMainForm::DropFiles(HDROP drop) {
    std::wstring path;
    // One file at a time, and only when no dialog or command is running.
    if (Doc.MayRun(command::Open) && IsWindowEnabled(Handle) && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        // The first call gives the name's length without its null, hence the +1.
        std::vector<wchar_t> name(static_cast<size_t>(DragQueryFileW(drop, 0, nullptr, 0)) + 1, L'\0');
        DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size()));
        path = name.data();
    }
    // The drop's memory is released whether or not the file is taken.
    DragFinish(drop);
    if (!path.empty()) {
        SetForegroundWindow(Handle);
        OpenDroppedFile(ToPath(path));
    }
}

void TMainForm::Command(UINT id) {
    // The first test keeps the unsigned subtraction from wrapping; any id outside the command
    // range, such as a control id, is ignored.
    if (id < kFirstCommand || id - kFirstCommand >= program_.commands.size())
        return;
    RunHandler(*this, Doc, program_.commands[id - kFirstCommand].id);
}

LRESULT CALLBACK TMainForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the creation parameter; storing the pointer
    // and Handle here lets WM_CREATE use them, and earlier messages go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TMainForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->Handle = window;
    }
    auto* self = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Message(message, wParam, lParam);
}

LRESULT TMainForm::Message(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = Handle;
    switch (message) {
    case WM_CREATE:
        // Controls come first because FitClientArea measures with their font; then size, layout,
        // and finally FormCreate, which fills them from the document.
        CreateControls();
        FitClientArea();
        Layout();
        DragAcceptFiles(Handle, TRUE);
        FormCreate();
        return 0;
    case WM_SIZE:
        // Layout needs the controls, so a WM_SIZE before they exist is ignored.
        if (SpeedPanel)
            Layout();
        return 0;
    case WM_DPICHANGED: {
        // The new dpi is in HIWORD; the window takes its position from the suggested rectangle but
        // its size from FitClientArea.
        dpi_ = HIWORD(wParam);
        ApplyLayoutFont(Handle, dpi_);
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(Handle, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        FitClientArea();
        Layout();
        InvalidateRect(Handle, nullptr, TRUE);
        return 0;
    }
    case WM_SETFOCUS:
        // The panel holds the focus, so keys reach the window's menu and
        // shortcuts wherever the pointer is.
        if (SpeedPanel)
            SetFocus(SpeedPanel);
        return 0;
    case WM_COMMAND:
        // lParam is a control's handle for a button click and 0 for a menu item or accelerator;
        // other control notifications run nothing.
        if (lParam && HIWORD(wParam) == BN_CLICKED)
            SetFocus(SpeedPanel); // tool buttons keep no focus
        if (lParam == 0 || HIWORD(wParam) == BN_CLICKED)
            Command(LOWORD(wParam));
        return 0;
    case WM_MENUSELECT:
        ApplicationHints().MenuSelect(wParam, lParam);
        return 0;
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // The status bar's owner-drawn panel and the tool buttons share this message.
        if (item.hwndItem == StatusBar) {
            canvas_ = item.hDC;
            StatusBarDrawPanel(StatusBar, static_cast<int>(item.itemID), item.rcItem);
            canvas_ = nullptr;
        } else {
            DrawToolButton(item);
        }
        return TRUE;
    }
    case WM_DROPFILES:
        DropFiles(reinterpret_cast<HDROP>(wParam));
        return 0;
    case WM_CLOSE:
        // A close that arrives while Edit scenery runs takes effect once the
        // command has finished.
        if (Doc.RequestClose())
            DestroyWindow(Handle);
        return 0;
    case WM_DESTROY:
        SetRedrawProgressPainter({});
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // Handles cleared here tell the destructor and PaintProgress that the windows no longer
        // exist.
        Handle = nullptr;
        StatusBar = nullptr;
        SpeedPanel = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunProgram(const std::filesystem::path& fileToOpen) {
    // Before any text is made. The system's own dialogs and buttons follow
    // Windows' language themselves.
    SetLanguage(UserLanguages());
    // Registers the common control classes, the status bar and tool tips among them, before the
    // main window creates them.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    new TMainForm;
    // Both dialogs are owned by the main window, so it must exist first.
    AboutBox = new TAboutBox(MainForm->Handle);
    EditSceneryDlg = new TEditSceneryDlg(MainForm->Handle);
    MainForm->Show();
    // A file from the command line is opened once the window is visible, as a dropped file would
    // be.
    if (!fileToOpen.empty())
        MainForm->OpenDroppedFile(fileToOpen);
    RunMessageLoop();
    // Deleted in the reverse order of creation, after the loop ends.
    delete EditSceneryDlg;
    delete AboutBox;
    delete MainForm;
    return 0;
}

} // namespace qmv
