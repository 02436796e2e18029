#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "description/Program.h"
#include "document/Commands.h"
#include "document/Document.h"
#include "win32/Application.h"

namespace qmv {

// A menu item: the menu it sits in and its command id.
struct TMenuItem {
    HMENU Menu = nullptr;
    UINT Id = 0;
};

// The menu bar of a program description: entry i of its commands is
// command kFirstCommand + i, for its menu item, its tool button and its
// shortcut; separators take the ids after the commands. Hints go to
// SetMenuHint. The menus belong to Bar.
inline constexpr UINT kFirstCommand = 1001;
struct TMenuBar {
    HMENU Bar = nullptr;
    std::map<std::string, HMENU> Menus;
    // By command id; Menu is null for a command whose menu does not exist.
    std::map<std::string, TMenuItem> Items;
    // By object name.
    std::map<std::string, TMenuItem> Separators;
    std::vector<ACCEL> Shortcuts;
};
TMenuBar BuildMenuBar(const ProgramDescription& program);

// The system's open-file or save-file dialog. One object for the whole run:
// after OK it keeps the chosen path and file type and starts from them the
// next time.
struct TFileDialog {
    // Pairs of "text shown|pattern", separated by "|".
    std::wstring Filter;
    // 1-based, as the filter lists its types.
    DWORD FilterIndex = 1;
    DWORD Options = 0;
    std::wstring FileName;
    bool ForSaving = false;

    // True when the player chose a file; FileName then holds its full path.
    // A save dialog refuses a device (a name no Save replaces) at once, by
    // throwing, and asks the overwrite question itself, afterwards.
    bool Execute(HWND owner);
};

// The main window: menu, four tool buttons, a summary of the document, a
// status bar whose second panel is the progress bar, and the two file
// dialogs. It shows dialogs, hands the chosen paths to the document and
// copies the document's title, command availability and summary to its
// caption, controls and client area.
//
// Its menus, shortcuts and tool buttons are built from a program
// description; a menu item and its tool button share a command id.
class TMainForm : public MainCommands {
public:
    explicit TMainForm(const ProgramDescription& program = Program());
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    HWND Handle = nullptr;

    HMENU MainMenu = nullptr;
    HMENU FileMenu = nullptr;
    TMenuItem OpenItem;
    TMenuItem SaveItem;
    TMenuItem ExitItem;
    TMenuItem N1;
    TFileDialog OpenDialog;
    TFileDialog SaveDialog;
    HMENU Help1 = nullptr;
    TMenuItem About1;
    HWND SpeedPanel = nullptr;
    HWND OpenBtn = nullptr;
    HWND SaveBtn = nullptr;
    HWND ExitBtn = nullptr;
    HWND StatusBar = nullptr;
    HMENU Edit1 = nullptr;
    TMenuItem EditSceneryItem;
    HWND EditBtn = nullptr;
    // The client area between the tool bar and the status bar.
    HWND SummaryText = nullptr;

    // The document state: WorkStream, CurrentFileName, BaseCaption.
    Document Doc;

    void ShowHint();
    // A hint in the first status panel; one too long for it takes the whole
    // bar while it shows (the progress panel is empty whenever hints show).
    void ShowStatusHint(const std::wstring& hint);
    void ExitItemClick() override;
    void OpenItemClick() override;
    void SaveItemClick() override;
    void About1Click() override;
    void FormCreate();
    void EditSceneryItemClick() override;
    // Draws the progress bar into Rect on the status bar's surface.
    void StatusBarDrawPanel(HWND statusBar, int panel, const RECT& rect);

    // Draws the progress bar at once; installed behind RedrawProgress.
    void PaintProgress();

    // Open with a path that did not come from the Open dialog (a file
    // dropped onto the window, or named on the command line); everything
    // else is as in Open.
    void OpenDroppedFile(const std::filesystem::path& path);

    void Show();

    // The menu item of a command by its id; Menu is null when there is none.
    TMenuItem CommandItem(const std::string& id) const;

    // The window's side of Edit scenery's phases.
    void ProcessPendingEvents();
    void SetStatusText(const std::string& text);

private:
    static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    // The first status panel's width: as designed, or as the longest of
    // its own texts needs (the phases of Edit scenery, Done).
    int StatusTextWidth() const;
    // The status bar as one panel, or as its panels.
    void ShowWholeBar(bool whole);
    void FitClientArea();
    void Layout();
    void Command(UINT id);
    void CreateMenus();
    HWND ButtonOf(const std::string& id) const;
    void DrawToolButton(const DRAWITEMSTRUCT& item);
    void DropFiles(HDROP drop);
    // Runs a command inside the default error report, then shows the
    // document's title, command availability and summary, also after a
    // failure.
    void RunCommand(const std::function<void()>& command);
    void ShowDocumentState();
    // The summary, its file name cut as far as the text box needs.
    void ShowSummary();
    int S(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }

    UINT dpi_ = 96;
    int statusWidth_ = 0;
    HWND toolTips_ = nullptr;
    HBRUSH blue_ = nullptr;
    HACCEL shortcuts_ = nullptr;
    // The status bar's surface while a panel is drawn.
    HDC canvas_ = nullptr;
    TProgressPanelAccess progressAccess_;
    ProgramDescription program_;
    std::map<std::string, TMenuItem> items_;
    std::map<HWND, ToolPicture> buttonPictures_;
    std::map<std::string, HWND> buttons_;
};

// The progress bar: rect filled blue from the left for progress (0 to 1) of
// its width, as ProgressPixels counts; the rest button face.
void DrawProgressBar(HDC canvas, const RECT& rect, float progress, HBRUSH blue);

// The one main window, set as soon as it starts being built.
extern TMainForm* MainForm;

// The whole program: start-up in the player's language, the file named on the command line opened
// as File > Open would (nothing when empty), the message loop until the
// main window closes; returns the exit code, 0.
int RunProgram(const std::filesystem::path& fileToOpen = {});

} // namespace qmv
