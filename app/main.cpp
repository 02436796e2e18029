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
    command->setIcon(IconFromPicture(DrawToolPicture(picture)));
    command->setIconVisibleInMenu(false);
    command->setToolTip(GetShortHint(QString::fromUtf8(buttonHint)));
}

// The single local file of a drag, or nothing.
QString DroppedFile(const QMimeData* mime) {
    if (!mime || !mime->hasUrls())
        return {};
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

// Paths cross between the toolkit's text and the document's paths here.
std::filesystem::path ToPath(const QString& path) { return PathFromUtf8(path.toStdString()); }
QString FromPath(const std::filesystem::path& path) { return QString::fromStdString(Utf8FromPath(path)); }

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    MainForm = this;
    setObjectName("MainForm");
    setWindowTitle("QMV Save Game Modifier");
    setWindowIcon(ProgramIcon());

    createActions();
    createMenus();
    createFileDialogs();

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    createSpeedPanel(client);
    createSummary(client);
    createStatusBar(client);

    // Fixed size: the client area, with the menu bar above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);
    SpeedPanel->setFocus();
    FormCreate();
}

void TMainForm::createActions() {
    OpenItem = MakeAction(this, "OpenItem", "&Open...", "Open a file");
    SaveItem = MakeAction(this, "SaveItem", "&Save...", "Save current file");
    ExitItem = MakeAction(this, "ExitItem", "E&xit", "Exit application");
    ExitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    EditSceneryItem = MakeAction(this, "EditSceneryItem", "Scenery...", "Edit scenery");
    About1 = MakeAction(this, "About1", "&About...", "General info");
    SetPicture(OpenItem, ToolPicture::Open, "Open|Open a file");
    SetPicture(SaveItem, ToolPicture::Save, "Save|Save current file");
    SetPicture(EditSceneryItem, ToolPicture::Edit, "Edit|Edit scenery");
    SetPicture(ExitItem, ToolPicture::Exit, "Exit|Exit application");
    SaveItem->setEnabled(false);

    connect(OpenItem, &QAction::triggered, this, &TMainForm::OpenItemClick);
    connect(SaveItem, &QAction::triggered, this, &TMainForm::SaveItemClick);
    connect(ExitItem, &QAction::triggered, this, &TMainForm::ExitItemClick);
    connect(EditSceneryItem, &QAction::triggered, this, &TMainForm::EditSceneryItemClick);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::createMenus() {
    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    FileMenu = MainMenu->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    FileMenu->addAction(OpenItem);
    FileMenu->addAction(SaveItem);
    N1 = FileMenu->addSeparator();
    N1->setObjectName("N1");
    FileMenu->addAction(ExitItem);
    Edit1 = MainMenu->addMenu("&Edit");
    Edit1->setObjectName("Edit1");
    Edit1->addAction(EditSceneryItem);
    Help1 = MainMenu->addMenu("&Help");
    Help1->setObjectName("Help1");
    Help1->addAction(About1);
}

void TMainForm::createFileDialogs() {
    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("OpenDialog");
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    SetUpFileDialog(OpenDialog, "All Files (*.*)|*.*|QMV saved game (*.SV4)|*.SV4", 2);
    SaveDialog = new TSaveDialog(this);
    SaveDialog->setObjectName("SaveDialog");
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SetUpFileDialog(SaveDialog, "All Files (*.*)|*.*|QMV save games (*.SV4)|*.SV4", 2);
}

void TMainForm::createSpeedPanel(QWidget* client) {
    SpeedPanel = new QFrame(client);
    SpeedPanel->setObjectName("SpeedPanel");
    SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedPanel->setLineWidth(1);
    SpeedPanel->setGeometry(0, 0, kClientWidth, 30);
    SpeedPanel->setFocusPolicy(Qt::TabFocus);
    OpenBtn = AddToolButton(SpeedPanel, "OpenBtn", OpenItem, "Open|Open a file", 10);
    SaveBtn = AddToolButton(SpeedPanel, "SaveBtn", SaveItem, "Save|Save current file", 34);
    ExitBtn = AddToolButton(SpeedPanel, "ExitBtn", ExitItem, "Exit|Exit application", 120);
    EditBtn = AddToolButton(SpeedPanel, "EditBtn", EditSceneryItem, "Edit|Edit scenery", 72);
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
    StatusBar->Panels = {{"Status", 80, TStatusPanel::TStyle::Text},
                         {"Progress", 221, TStatusPanel::TStyle::OwnerDraw}};
    StatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
        StatusBarDrawPanel(bar, panel, rect);
    };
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
    // The document's flags for a menu item and its button are always equal;
    // the shared action carries them to both.
    SaveItem->setEnabled(Doc.SaveItemEnabled && Doc.SaveBtnEnabled);
    EditSceneryItem->setEnabled(Doc.EditSceneryItemEnabled && Doc.EditBtnEnabled);
    // Laid out as the label lays out selectable text: a long file name is
    // cut until the whole summary fits, so its last line always shows.
    const QRect area = SummaryLabel->contentsRect();
    QTextDocument probe;
    probe.setDocumentMargin(0);
    probe.setDefaultFont(SummaryLabel->font());
    QTextOption wrap(SummaryLabel->alignment());
    wrap.setWrapMode(QTextOption::WordWrap);
    probe.setDefaultTextOption(wrap);
    const QString summary = QString::fromStdString(Doc.FittedSummary([&](const std::string& text) {
        probe.setPlainText(QString::fromStdString(text));
        probe.setTextWidth(area.width());
        return probe.idealWidth() <= area.width() && probe.size().height() <= area.height();
    }));
    if (SummaryLabel->text() != summary)
        SummaryLabel->setText(summary);
    // Screen readers get the whole name.
    SummaryLabel->setAccessibleDescription(QString::fromStdString(Doc.Summary));
}

void TMainForm::RunCommand(const std::function<void()>& command) {
    std::exception_ptr failure;
    try {
        command();
    } catch (...) {
        failure = std::current_exception();
    }
    ShowDocumentState();
    if (failure)
        ShowErrorReport(MessageOf(failure));
}

// Commands are refused while Edit scenery runs: WorkStream then holds
// decoded data. Input from the window system waits in the queue during the
// command anyway (see ProcessPendingEvents); this catches anything else.

void TMainForm::ExitItemClick() {
    if (Doc.Busy())
        return;
    close();
}

void TMainForm::OpenItemClick() {
    if (Doc.Busy())
        return;
    RunCommand([this] {
        const QString path = RunFileDialog(OpenDialog, lastOpenPath_);
        if (path.isEmpty())
            return;
        lastOpenPath_ = path;
        OpenQuietly(path);
    });
}

void TMainForm::OpenQuietly(const QString& path) {
    // Open decodes a copy of the file for the summary; the progress bar
    // belongs to Edit scenery and stays empty meanwhile.
    struct Quiet {
        TMainForm* form;
        explicit Quiet(TMainForm* f) : form(f) { SetRedrawProgressPainter({}); }
        ~Quiet() {
            Progress = 0.0f;
            SetRedrawProgressPainter([f = form] { f->PaintProgress(); });
        }
    } quiet(this);
    Doc.Open(ToPath(path));
}

void TMainForm::OpenDroppedFile(const QString& path) {
    if (Doc.Busy() || path.isEmpty())
        return;
    RunCommand([this, path] { OpenQuietly(path); });
}

void TMainForm::SaveItemClick() {
    if (Doc.Busy())
        return;
    RunCommand([this] { Doc.Save(ToPath(RunFileDialog(SaveDialog, FromPath(Doc.CurrentFileName))), *this); });
}

void TMainForm::About1Click() {
    if (Doc.Busy() || !AboutBox)
        return;
    RunCommand([] { AboutBox->exec(); });
}

void TMainForm::EditSceneryItemClick() {
    if (Doc.Busy())
        return;
    RunCommand([this] { Doc.EditScenery(*this); });
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

void TMainForm::PaintProgress() {
    StatusBar->DrawPanelNow(1, StatusBar->PanelRect(1));
}

void TMainForm::StatusBarDrawPanel(TStatusBar* statusBar, TStatusPanel*, const TRect& rect) {
    QPainter* canvas = statusBar->Canvas();
    if (!canvas)
        return;
    const int w = rect.Right - rect.Left;
    // Single precision, as the fraction itself; halves round to even.
    const float product = static_cast<float>(w) * Progress;
    const int x = rect.Left + static_cast<int>(std::nearbyint(product));
    const int h = rect.Bottom - rect.Top;
    canvas->fillRect(QRect(rect.Left, rect.Top, x - rect.Left, h), QColor(0, 0, 255));
    canvas->fillRect(QRect(x, rect.Top, rect.Right - x, h), statusBar->palette().color(QPalette::Button));
}

int TMainForm::ShowEditSceneryDialog() { return EditSceneryDlg ? EditSceneryDlg->exec() : 2; }

SceneryOptions TMainForm::SceneryCheckBoxes() {
    SceneryOptions options;
    if (EditSceneryDlg) {
        options.MakeRoads = EditSceneryDlg->MakeRoadsCheckBox->isChecked();
        options.SphinxToHouse = EditSceneryDlg->SphinxToHouseCheckBox->isChecked();
        options.MineShaftToHouse = EditSceneryDlg->MineShaftToHouseCheckBox->isChecked();
        options.RepairVandalism = EditSceneryDlg->RepairVandalismCheckBox->isChecked();
    }
    return options;
}

void TMainForm::ProcessPendingEvents() {
    // Repaints and the like run; clicks and keys stay queued until the
    // command has finished, so none of them starts a command on a buffer
    // that holds decoded data.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::SetStatusText(const std::string& text) { StatusBar->SetPanelText(0, QString::fromStdString(text)); }

bool TMainForm::ConfirmConvertDamaged(const std::string& question) {
    return AskQuestion(QString::fromStdString(question));
}

bool TMainForm::ConfirmReplaceChanged(const std::string& question) {
    return AskQuestion(QString::fromStdString(question), "ChangedQuestion");
}

void TMainForm::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QMainWindow::setVisible(visible);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close that arrives while Edit scenery runs (the title bar's close
    // box) takes effect once the command has finished.
    if (Doc.Busy()) {
        closePending_ = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (!Doc.Busy() && !QApplication::activeModalWidget() && !DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (!Doc.Busy() && !QApplication::activeModalWidget() && !DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (Doc.Busy() || QApplication::activeModalWidget() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    OpenDroppedFile(path);
}

} // namespace qmv
