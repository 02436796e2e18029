#pragma once

#include <QMainWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/StatusBar.h"
#include "description/Program.h"
#include "document/Commands.h"
#include "document/Document.h"

class QAction;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QToolButton;

namespace qmv {

// The main window: menu, four tool buttons, a summary of the document, a
// status bar whose second panel is the progress bar, and the two file
// dialogs. It shows dialogs, hands the chosen paths to the document and
// copies the document's title, command availability and summary to its
// caption, actions and client area.
//
// Each command is one QAction, shared by its menu item and its tool button:
// OpenItem, SaveItem, ExitItem, EditSceneryItem and About1 are the actions,
// and each *Btn shows one of them, so enabling an action covers both. The
// menus, actions and buttons are built from a program description.
class TMainForm : public QMainWindow, public MainCommands {
public:
    explicit TMainForm(QWidget* parent = nullptr, const ProgramDescription& program = Program());
    ~TMainForm() override;

    QMenuBar* MainMenu;
    QMenu* FileMenu;
    QAction* OpenItem;
    QAction* SaveItem;
    QAction* ExitItem;
    QAction* N1;
    QFileDialog* OpenDialog;
    QFileDialog* SaveDialog;
    QMenu* Help1;
    QAction* About1;
    QFrame* SpeedPanel;
    QToolButton* OpenBtn;
    QToolButton* SaveBtn;
    QToolButton* ExitBtn;
    TStatusBar* StatusBar;
    QMenu* Edit1;
    QAction* EditSceneryItem;
    QToolButton* EditBtn;
    // Between the tool buttons and the status bar: what the file holds and
    // what the last command did.
    QLabel* SummaryLabel;

    // The document state: WorkStream, CurrentFileName, BaseCaption.
    Document Doc;

    void ShowHint();
    void ExitItemClick() override;
    void OpenItemClick() override;
    void SaveItemClick() override;
    void About1Click() override;
    void FormCreate();
    void EditSceneryItemClick() override;
    void StatusBarDrawPanel(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect);

    // A command's action by its id, or null.
    QAction* CommandAction(const std::string& id) const;

    // Draws the progress bar at once; installed behind RedrawProgress.
    void PaintProgress();

    // Open with a path that did not come from the Open dialog (a file
    // dropped onto the window, or named on the command line); everything
    // else is as in Open. The path's bytes are the file's name as it is on
    // disk, also where they are no UTF-8.
    void OpenDroppedFile(const QString& path);
    void OpenGivenFile(const std::filesystem::path& path);

    // The window's side of Edit scenery's phases.
    void ProcessPendingEvents();
    void SetStatusText(const std::string& text);

protected:
    void setVisible(bool visible) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createCommands(const ProgramDescription& program);
    void createFileDialogs();
    void createSpeedPanel(QWidget* client, const ProgramDescription& program);
    void createSummary(QWidget* client);
    void createStatusBar(QWidget* client);
    // Widens what a longer translation needs wider.
    void fitToTexts(const ProgramDescription& program);
    void growSummary(int pixels);

    // Runs a command inside the default error report, then shows the
    // document's title and command availability, also after a failure.
    void RunCommand(const std::function<void()>& command);
    void ShowDocumentState();

    std::map<std::string, QAction*> actions_;
    QString lastOpenPath_;
};

// The one main window, set as soon as it starts being built.
extern TMainForm* MainForm;

} // namespace qmv
