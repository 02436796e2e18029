#include "app/main.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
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

QAction* AddItem(QMenu* menu, const char* caption, const char* hint) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    SetHint(item, QString::fromUtf8(hint));
    return item;
}

QToolButton* AddToolButton(QWidget* panel, ToolPicture picture, const char* hint, int left) {
    auto* button = new QToolButton(panel);
    button->setGeometry(left, 2, 25, 25);
    button->setIcon(IconFromPicture(DrawToolPicture(picture)));
    button->setIconSize(QSize(16, 16));
    button->setFocusPolicy(Qt::NoFocus);
    SetHint(button, QString::fromUtf8(hint));
    button->setToolTip(GetShortHint(QString::fromUtf8(hint)));
    return button;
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

    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    FileMenu = MainMenu->addMenu("&File");
    OpenItem = AddItem(FileMenu, "&Open...", "Open a file");
    SaveItem = AddItem(FileMenu, "&Save...", "Save current file");
    N1 = FileMenu->addSeparator();
    ExitItem = AddItem(FileMenu, "E&xit", "Exit application");
    ExitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    SaveItem->setEnabled(false);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName("OpenDialog");
    OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
    SetUpFileDialog(OpenDialog, "All Files (*.*)|*.*|QMV saved game (*.SV4)|*.SV4", 2);
    SaveDialog = new QFileDialog(this);
    SaveDialog->setObjectName("SaveDialog");
    SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
    SetUpFileDialog(SaveDialog, "All Files (*.*)|*.*|QMV save games (*.SV4)|*.SV4", 2);

    Edit1 = MainMenu->addMenu("&Edit");
    Help1 = MainMenu->addMenu("&Help");
    About1 = AddItem(Help1, "&About...", "General info");
    EditSceneryItem = AddItem(Edit1, "Scenery...", "Edit scenery");
    OpenItem->setObjectName("OpenItem");
    SaveItem->setObjectName("SaveItem");
    N1->setObjectName("N1");
    ExitItem->setObjectName("ExitItem");
    About1->setObjectName("About1");
    EditSceneryItem->setObjectName("EditSceneryItem");
    FileMenu->setObjectName("FileMenu");
    Edit1->setObjectName("Edit1");
    Help1->setObjectName("Help1");

    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    SpeedPanel = new QFrame(client);
    SpeedPanel->setObjectName("SpeedPanel");
    SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    SpeedPanel->setLineWidth(1);
    SpeedPanel->setGeometry(0, 0, kClientWidth, 30);
    SpeedPanel->setFocusPolicy(Qt::TabFocus);
    OpenBtn = AddToolButton(SpeedPanel, ToolPicture::Open, "Open|Open a file", 10);
    SaveBtn = AddToolButton(SpeedPanel, ToolPicture::Save, "Save|Save current file", 34);
    ExitBtn = AddToolButton(SpeedPanel, ToolPicture::Exit, "Exit|Exit application", 120);
    EditBtn = AddToolButton(SpeedPanel, ToolPicture::Edit, "Edit|Edit scenery", 72);
    OpenBtn->setObjectName("OpenBtn");
    SaveBtn->setObjectName("SaveBtn");
    ExitBtn->setObjectName("ExitBtn");
    EditBtn->setObjectName("EditBtn");
    SaveBtn->setEnabled(false);

    StatusBar = new TStatusBar(client);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setFont(LayoutFont());
    StatusBar->setGeometry(0, kClientHeight - 19, kClientWidth, 19);
    StatusBar->Panels = {{"Status", 80, TStatusPanel::TStyle::Text},
                         {"Progress", 221, TStatusPanel::TStyle::OwnerDraw}};
    StatusBar->OnDrawPanel = [this](TStatusBar* bar, TStatusPanel* panel, const TRect& rect) {
        StatusBarDrawPanel(bar, panel, rect);
    };

    connect(OpenItem, &QAction::triggered, this, &TMainForm::OpenItemClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainForm::OpenItemClick);
    connect(SaveItem, &QAction::triggered, this, &TMainForm::SaveItemClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TMainForm::SaveItemClick);
    connect(ExitItem, &QAction::triggered, this, &TMainForm::ExitItemClick);
    connect(ExitBtn, &QToolButton::clicked, this, &TMainForm::ExitItemClick);
    connect(EditSceneryItem, &QAction::triggered, this, &TMainForm::EditSceneryItemClick);
    connect(EditBtn, &QToolButton::clicked, this, &TMainForm::EditSceneryItemClick);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

    // Fixed size: the client area, with the menu bar above it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    setAcceptDrops(true);
    SpeedPanel->setFocus();
    FormCreate();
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
    SaveItem->setEnabled(Doc.SaveItemEnabled);
    SaveBtn->setEnabled(Doc.SaveBtnEnabled);
    EditSceneryItem->setEnabled(Doc.EditSceneryItemEnabled);
    EditBtn->setEnabled(Doc.EditBtnEnabled);
}

void TMainForm::RunCommand(const std::function<void()>& command) {
    QString error;
    bool failed = false;
    try {
        command();
    } catch (const std::exception& e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    } catch (...) {
        failed = true;
        error = "Unexpected error";
    }
    ShowDocumentState();
    if (failed)
        ShowErrorReport(error);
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
        Doc.Open(ToPath(path));
    });
}

void TMainForm::OpenDroppedFile(const QString& path) {
    if (Doc.Busy() || path.isEmpty())
        return;
    RunCommand([this, path] { Doc.Open(ToPath(path)); });
}

void TMainForm::SaveItemClick() {
    if (Doc.Busy())
        return;
    RunCommand([this] { Doc.Save(ToPath(RunFileDialog(SaveDialog, FromPath(Doc.CurrentFileName)))); });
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
    const TRect rect{StatusBar->Panels[0].Width + 3, 3, StatusBar->width() - 2, StatusBar->height() - 1};
    StatusBar->DrawPanelNow(1, rect);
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
