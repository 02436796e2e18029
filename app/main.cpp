#include "app/main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <cmath>

#include "app/Application.h"
#include "app/FileDialogs.h"
#include "app/Hints.h"
#include "app/Pictures.h"
#include "platform/Files.h"
#include "description/EditScenery.h"
#include "description/FileTypes.h"
#include "dialogs/About.h"
#include "dialogs/EditScenery.h"
#include "dialogs/Layout.h"
#include "savegame/Progress.h"

namespace qmv {

TMainForm* MainForm = nullptr;

namespace {

constexpr int kClientWidth = 328;
constexpr int kClientHeight = 139;

// A command: its menu caption, the hint of its menu item, and the tool tip
// its tool button shows (the short part of the button's hint).
QAction* MakeAction(QObject* owner, const char* name, const char* caption, const char* hint) {
    auto* action = new QAction(QString::fromUtf8(caption), owner);
    action->setObjectName(name);
    SetHint(action, QString::fromUtf8(hint));
    return action;
}

// A tool button that shows a command. The button keeps a hint of its own
// ("Open|Open a file"), since the status panel and the tool tip read it.
QToolButton* AddToolButton(QWidget* panel, const char* name, QAction* command, const char* hint, int left) {
    auto* button = new QToolButton(panel);
    button->setObjectName(name);
    button->setDefaultAction(command);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setGeometry(left, 2, 25, 25);
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    SetHint(button, QString::fromUtf8(hint));
    return button;
}

// The button's picture goes on the command, which the button shows; the
// menu item shows no picture.
void SetPicture(QAction* command, ToolPicture picture, const char* buttonHint) {
    command->setIcon(ToolIcon(picture));
    command->setIconVisibleInMenu(false);
    command->setToolTip(GetShortHint(QString::fromUtf8(buttonHint)));
}

// The single local file of a drag, or nothing.
std::filesystem::path DroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return LocalPathOf(urls.first());
}

// Paths cross between the file dialogs' text and the document's paths
// here, names that are no UTF-8 included.
std::filesystem::path ToPath(const QString& path) { return PathOfDialog(path); }
QString FromPath(const std::filesystem::path& path) { return DialogPathOf(path); }

} // namespace

TMainForm::TMainForm(QWidget* parent, const ProgramDescription& program) : QMainWindow(parent) {
    MainForm = this;
    setObjectName("MainForm");
    setWindowTitle(QString::fromStdString(program.title));
    setWindowIcon(ProgramIcon());

    createCommands(program);
    createFileDialogs();

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    createSpeedPanel(client, program);
    createSummary(client);
    createStatusBar(client);
    fitToTexts(program);

    // Fixed size: the client area, with the menu bar above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);
    SpeedPanel->setFocus();
    FormCreate();
}

void TMainForm::createCommands(const ProgramDescription& program) {
    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    std::map<std::string, QMenu*> menus;
    for (const MenuEntry& entry : program.menus) {
        QMenu* menu = MainMenu->addMenu(QString::fromStdString(entry.caption));
        menu->setObjectName(QString::fromStdString(entry.name));
        menus[entry.name] = menu;
    }
    for (const CommandEntry& c : program.commands) {
        QAction* action = MakeAction(this, c.id.c_str(), c.caption.c_str(), c.hint.c_str());
        if (c.shortcut.key)
            action->setShortcut(QKeySequence(QString::fromStdString(ShortcutText(c.shortcut))));
        if (!c.button.empty())
            SetPicture(action, c.picture, c.buttonHint.c_str());
        action->setEnabled(c.enabledAtStart);
        connect(action, &QAction::triggered, this, [this, id = c.id] { RunHandler(*this, Doc, id); });
        actions_[c.id] = action;
        const auto menu = menus.find(c.menu);
        if (menu == menus.end())
            continue;
        if (!c.separatorBefore.empty())
            menu->second->addSeparator()->setObjectName(QString::fromStdString(c.separatorBefore));
        menu->second->addAction(action);
    }
    auto menuNamed = [&](const char* name) { return menus.count(name) ? menus[name] : nullptr; };
    FileMenu = menuNamed("FileMenu");
    Edit1 = menuNamed("Edit1");
    Help1 = menuNamed("Help1");
    OpenItem = CommandAction(command::Open);
    SaveItem = CommandAction(command::Save);
    ExitItem = CommandAction(command::Exit);
    EditSceneryItem = CommandAction(command::EditScenery);
    About1 = CommandAction(command::About);
    N1 = FileMenu ? FileMenu->findChild<QAction*>("N1") : nullptr;
}

QAction* TMainForm::CommandAction(const std::string& id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void TMainForm::createFileDialogs() {
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("OpenDialog");
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    SetUpFileDialog(OpenDialog, OpenDialogTypes());
    SaveDialog = new TSaveDialog(this);
    SaveDialog->setObjectName("SaveDialog");
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SetUpFileDialog(SaveDialog, SaveDialogTypes());
}

void TMainForm::createSpeedPanel(QWidget* client, const ProgramDescription& program) {
    SpeedPanel = new QFrame(client);
    SpeedPanel->setObjectName("SpeedPanel");
    SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedPanel->setLineWidth(1);
    SpeedPanel->setGeometry(0, 0, kClientWidth, 30);
    SpeedPanel->setFocusPolicy(Qt::TabFocus);
    for (const CommandEntry& c : program.commands)
        if (!c.button.empty())
            AddToolButton(SpeedPanel, c.button.c_str(), CommandAction(c.id), c.buttonHint.c_str(), c.buttonLeft);
    auto button = [&](const std::string& id) -> QToolButton* {
        const CommandEntry* c = program.Find(id);
        return c && !c->button.empty() ? SpeedPanel->findChild<QToolButton*>(QString::fromStdString(c->button))
                                       : nullptr;
    };
    OpenBtn = button(command::Open);
    SaveBtn = button(command::Save);
    ExitBtn = button(command::Exit);
    EditBtn = button(command::EditScenery);
}

void TMainForm::createSummary(QWidget* client) {
    // The space between the tool buttons and the status bar, which the
    // design leaves empty. Plain text: a file name may hold "<".
    SummaryLabel = new QLabel(client);
    SummaryLabel->setObjectName("SummaryLabel");
    SummaryLabel->setGeometry(0, 30, kClientWidth, kClientHeight - 30 - 19);
    SummaryLabel->setTextFormat(Qt::PlainText);
    SummaryLabel->setWordWrap(true);
    SummaryLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SummaryLabel->setContentsMargins(6, 4, 6, 2);
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SummaryLabel->setAccessibleName("Summary");
}

void TMainForm::createStatusBar(QWidget* client) {
    StatusBar = new TStatusBar(client);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFont(LayoutFont());
    StatusBar->setGeometry(0, kClientHeight - 19, kClientWidth, 19);
    StatusBar->Panels.clear();
    for (const StatusPanelEntry& panel : Program().statusPanels) {
        const bool text = StatusBar->Panels.empty();
        // Screen readers hear the progress bar's fraction.
        StatusBar->Panels.push_back({QString::fromStdString(panel.text), panel.width,
                                     text ? TStatusPanel::TStyle::Text : TStatusPanel::TStyle::OwnerDraw,
                                     text ? std::function<double()>() : [] { return static_cast<double>(Progress); }});
    }
    StatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
        StatusBarDrawPanel(bar, panel, rect);
    };
}

void TMainForm::fitToTexts(const ProgramDescription& program) {
    // The hints and the phases of an edit in the first panel; a longer one
    // widens it, and the window with it, so that the progress bar keeps
    // its width.
    std::vector<QString> shown;
    for (const CommandEntry& c : program.commands) {
        shown.push_back(QString::fromStdString(c.hint));
        if (!c.button.empty())
            shown.push_back(QString::fromStdString(LongHint(c.buttonHint)));
    }
    for (EditPhase phase : {EditPhase::Decoding, EditPhase::Modifying, EditPhase::Encoding})
        shown.push_back(QString::fromUtf8(PhaseName(phase)));
    shown.push_back(QString::fromUtf8(DoneText()));
    int& first = StatusBar->Panels[0].Width;
    const int designed = first;
    for (const QString& text : shown)
        first = std::max(first, StatusBar->PanelWidthFor(text));
    // Every menu's title shows in the menu bar.
    const int width = std::max(kClientWidth + first - designed, MainMenu->sizeHint().width());
    if (width == kClientWidth)
        return;
    centralWidget()->setFixedSize(width, kClientHeight);
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedPanel, SummaryLabel, StatusBar})
        w->resize(width, w->height());
}

void TMainForm::growSummary(int pixels) {
    QWidget* client = centralWidget();
    client->setFixedSize(client->width(), client->height() + pixels);
    SummaryLabel->resize(SummaryLabel->width(), SummaryLabel->height() + pixels);
    StatusBar->move(StatusBar->x(), StatusBar->y() + pixels);
}

TMainForm::~TMainForm() {
    SetRedrawProgressPainter({});
    HintTracker& hints = ApplicationHints();
    hints.OnHint = nullptr;
    hints.Suspended = nullptr;
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::FormCreate() {
    Doc.Initialise(windowTitle().toStdString());
    HintTracker& hints = ApplicationHints();
    hints.OnHint = [this] { ShowHint(); };
    // The phase names of Edit scenery stay while it runs.
    hints.Suspended = [this] { return Doc.Busy(); };
    StatusBar->SetPanelText(0, "");
    ShowDocumentState();
    SetRedrawProgressPainter([this] { PaintProgress(); });
}

void TMainForm::ShowHint() { StatusBar->SetPanelText(0, ApplicationHints().Hint()); }

void TMainForm::ShowDocumentState() {
    setWindowTitle(QString::fromStdString(Doc.Title));
    // The shared action carries the command's availability to its menu
    // item and its button.
    for (const auto& [id, action] : actions_)
        action->setEnabled(Doc.Enabled(id));
    // Laid out as the label lays out selectable text: a long file name is
    // cut until the whole summary fits, so its last line always shows.
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(SummaryLabel->font());
    QTextOption wrap(SummaryLabel->alignment());
    wrap.setWrapMode(QTextOption::WordWrap);
    probe.setDefaultTextOption(wrap);
    const auto fits = [&](const std::string& text) {
        const QRect area = SummaryLabel->contentsRect();
        probe.setPlainText(QString::fromStdString(text));
        probe.setTextWidth(area.width());
        return probe.idealWidth() <= area.width() && probe.size().height() <= area.height();
    };
    QString summary = QString::fromStdString(Doc.FittedSummary(fits));
    if (!fits(summary.toStdString()) && probe.idealWidth() <= SummaryLabel->contentsRect().width()) {
        // A translation too long even with the name cut: the window grows
        // taller for it, and stays so.
        growSummary(static_cast<int>(std::ceil(probe.size().height())) - SummaryLabel->contentsRect().height());
        summary = QString::fromStdString(Doc.FittedSummary(fits));
    }
    if (SummaryLabel->text() != summary)
        SummaryLabel->setText(summary);
    // Screen readers get the whole name.
    SummaryLabel->setAccessibleDescription(QString::fromStdString(Doc.Summary));
}

void TMainForm::RunCommand(const std::function<void()>& command) {
    const std::optional<std::string> failure = AttemptCommand(command);
    ShowDocumentState();
    if (failure)
        ShowErrorReport(QString::fromStdString(*failure));
}

void TMainForm::ExitItemClick() { close(); }

void TMainForm::OpenItemClick() {
    RunCommand([this] {
        const QString path = RunFileDialog(OpenDialog, lastOpenPath_);
        if (path.isEmpty())
            return;
        lastOpenPath_ = path;
        Doc.Open(ToPath(path));
    });
}

void TMainForm::OpenDroppedFile(const QString& path) {
    if (!path.isEmpty())
        OpenGivenFile(ToPath(path));
}

void TMainForm::OpenGivenFile(const std::filesystem::path& path) {
    if (!Doc.MayRun(command::Open) || path.empty())
        return;
    RunCommand([this, path] { Doc.Open(path); });
}

void TMainForm::SaveItemClick() {
    RunCommand([this] {
        Doc.Save(ToPath(RunFileDialog(SaveDialog, FromPath(Doc.CurrentFileName))), [](const std::string& question) {
            return AskQuestion(QString::fromStdString(question), "ChangedQuestion");
        });
    });
}

void TMainForm::About1Click() {
    if (!AboutBox)
        return;
    RunCommand([] { AboutBox->exec(); });
}

void TMainForm::EditSceneryItemClick() {
    if (!EditSceneryDlg)
        return;
    RunCommand([this] {
        EditSceneryDlg->ShowMap(Doc.Map, Doc.MapNoticeText);
        if (EditSceneryDlg->exec() != 1)
            return;
        Doc.EditScenery(
            EditSceneryDlg->Options(), [](const std::string& question) { return AskQuestion(QString::fromStdString(question)); },
            {[this] { ProcessPendingEvents(); }, [this](const std::string& text) { SetStatusText(text); }});
    });
    if (Doc.TakePendingClose())
        close();
}

void TMainForm::PaintProgress() {
    StatusBar->DrawPanelNow(1, StatusBar->PanelRect(1));
}

void TMainForm::StatusBarDrawPanel(TStatusBar* statusBar, TStatusPanel*, const TRect& rect) {
    QPainter* canvas = statusBar->Canvas();
    if (!canvas)
        return;
    const int x = rect.Left + ProgressPixels(rect.Right - rect.Left, Progress);
    const int h = rect.Bottom - rect.Top;
    canvas->fillRect(QRect(rect.Left, rect.Top, x - rect.Left, h), QColor(0, 0, 255));
    canvas->fillRect(QRect(x, rect.Top, rect.Right - x, h), statusBar->palette().color(QPalette::Button));
}

void TMainForm::ProcessPendingEvents() {
    // Repaints and the like run; clicks and keys stay queued until the
    // command has finished, so none of them starts a command on a buffer
    // that holds decoded data.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::SetStatusText(const std::string& text) { StatusBar->SetPanelText(0, QString::fromStdString(text)); }

void TMainForm::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QMainWindow::setVisible(visible);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close that arrives while Edit scenery runs (the title bar's close
    // box) takes effect once the command has finished.
    if (Doc.RequestClose())
        event->accept();
    else
        event->ignore();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (Doc.MayRun(command::Open) && !QApplication::activeModalWidget() && !DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (Doc.MayRun(command::Open) && !QApplication::activeModalWidget() && !DroppedFile(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const std::filesystem::path path = DroppedFile(event->mimeData());
    if (!Doc.MayRun(command::Open) || QApplication::activeModalWidget() || path.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OpenGivenFile(path);
}

} // namespace qmv
