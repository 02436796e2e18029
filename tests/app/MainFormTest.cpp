// The main window in the offscreen platform: start state, hints, every
// command's way in, the progress bar's pixels, a whole Open/Edit/Save, the
// summary, the damaged-file question, what Open and Save refuse, the error
// report, dropping a file, and commands refused while Edit scenery runs.

#include <QAbstractItemView>
#include <QAccessible>
#include <QAbstractProxyModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/Application.h"
#include "app/Hints.h"
#include "app/Pictures.h"
#include "app/main.h"
#include "description/Program.h"
#include "dialogs/About.h"
#include "dialogs/EditScenery.h"
#include "savegame/Progress.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/app/WindowTest.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "tests/support/Files.h"
#include "tests/support/Hex.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

using namespace qmv;
using qmv::test::TempDir;

namespace {

const QString kCaption = "QMV Save Game Modifier";
// Pure blue, the colour the progress bar's filled part is matched against pixel by pixel; any
// other shade counts as not filled.
const QRgb kBlue = qRgb(0, 0, 255);

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString CurrentName() { return Q(Utf8FromPath(MainForm->Doc.CurrentFileName)); }
// The text the label now shows, which can be a shortened form of Doc.Summary when the full text
// does not fit (see aLongNameIsCutSoTheLastLineShows).
QString Summary() { return MainForm->SummaryLabel->text(); }

// A park with one element for each conversion, on tiles of their own.
testkit::SavedGameBuilder SmallPark() {
    // Four tiles with one element each, so each conversion finds exactly one thing: the summary
    // rows below expect 1 path tile, 1 Sphinx, 1 mine shaft and 1 vandalized object.
    testkit::SavedGameBuilder park;
    park.Tile(0).push_back(testkit::PathElement(0x10, 0x00, 0x30)); // tarmac
    park.Tile(1).push_back(testkit::SceneryElement(kSphinx));
    park.Tile(2).push_back(testkit::PathElement(0x00, 0x09, 0x00)); // vandalized
    park.Tile(3).push_back(testkit::SceneryElement(kMineShaft));
    // Fixed trailing bytes, so that each call encodes the same bytes and tests can compare the
    // work stream with a fresh SmallPark().Encoded().
    park.Trailing() = {1, 2, 3, 4, 5, 6, 7, 8};
    return park;
}

// The expected result of an edit, worked out without the window: the same scenery conversion run
// on an in-memory copy of the decoded park, for tests to compare with the decoded bytes the window
// produced.
std::vector<uint8_t> Converted(const std::vector<uint8_t>& decoded, const SceneryOptions& options) {
    MemoryStream stream;
    stream.Assign(decoded.data(), decoded.size());
    ConvertScenery(stream, options);
    return {stream.Data(), stream.Data() + stream.Size()};
}

// A stream's bytes as a vector, so QCOMPARE can set them beside file contents and other expected
// bytes.
std::vector<uint8_t> Content(const MemoryStream& s) { return {s.Data(), s.Data() + s.Size()}; }

// Pixels of the main window as they are on its surface now, without a
// repaint: what the user sees.
QImage Surface(QWidget* w) {
    // Offset of w inside its top-level window: grabWindow takes coordinates relative to that
    // window, so this crops the grab to w's own rectangle.
    const QPoint origin = w->mapTo(w->window(), QPoint(0, 0));
    return w->screen()
        ->grabWindow(w->window()->winId(), origin.x(), origin.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Blue columns along row y.
QList<int> BlueColumns(const QImage& image, int y) {
    QList<int> columns;
    // Each x whose pixel is exactly kBlue; a filled bar n pixels wide that starts at 83 yields 83,
    // 84, ... 83 + n - 1.
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == kBlue)
            columns.append(x);
    return columns;
}

// The file dialog's list of file types: the box that offers its filters.
QComboBox* TypeList(QFileDialog* d) {
    // The box is found by its contents rather than its object name: the one whose items equal the
    // dialog's name filters, in order. Null when none matches, which every caller checks with
    // QVERIFY.
    for (QComboBox* box : d->findChildren<QComboBox*>()) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items.append(box->itemText(i));
        if (items == d->nameFilters())
            return box;
    }
    return nullptr;
}

void PointAt(QWidget* w, QPoint local) {
    // Moves the real cursor instead of sending an event, then runs the hints' idle step at once,
    // so the status panel is up to date when the caller reads it, with no wait for the event loop.
    QCursor::setPos(w->mapToGlobal(local));
    ApplicationHints().Idle();
}

} // namespace

// init makes a fresh main window for every slot and cleanup deletes it; dir_ lives for the whole
// run, so files written there by one slot are still there in the next.
class MainFormTest : public QObject {
    Q_OBJECT

private:
    // One folder for the whole run; tests that need an empty folder, or must avoid a replace
    // question, make a TempDir of their own.
    TempDir dir_;
    QString Path(const char* name) { return Q(dir_ / name); }
    void WriteGame(const QString& path, const std::vector<uint8_t>& bytes) {
        test::WriteFile(path.toStdString(), bytes);
    }
    // Opens path through the Open dialog.
    void OpenThroughDialog(const QString& path) {
        // The answer is registered before the click: the dialog runs modally inside OpenItemClick,
        // so a handler set after the call would come too late.
        auto answered = test::AnswerFileDialog(path);
        MainForm->OpenItemClick();
        QVERIFY(*answered);
    }
    // The first panel is where hints, phase names and Done appear.
    QString FirstPanel() const { return MainForm->StatusBar->Panels[0].Text; }

private slots:
    void initTestCase() {
        KeepNoSettings();
        InitialiseApplication();
    }

    void init() {
        // Fresh forms for every slot, shown and exposed before any test draws, grabs pixels or
        // sends input.
        CreateForms();
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        // Progress is program-wide state that the bar draws from; resetting it keeps a value left
        // by the previous slot out of this one's pixels.
        Progress = 0.0f;
    }

    void cleanup() {
        // Answers still waiting for a dialog are dropped first, so one left over by a failed check
        // cannot click a dialog in the next slot.
        test::CancelPendingAnswers();
        delete MainForm;
        // Deleting the main window must also clear all three global form pointers; init then
        // starts from nothing again.
        QVERIFY(MainForm == nullptr && AboutBox == nullptr && EditSceneryDlg == nullptr);
    }

    void startState() {
        QCOMPARE(QCoreApplication::applicationName(), kCaption);
        QCOMPARE(MainForm->windowTitle(), kCaption);
        QCOMPARE(Q(MainForm->Doc.BaseCaption), kCaption);
        QVERIFY(MainForm->Doc.CurrentFileName.empty());
        // What to do first.
        QCOMPARE(Summary(), QString::fromUtf8(StartText()));
        // Nothing has been read yet: the work stream is empty.
        QCOMPARE(MainForm->Doc.WorkStream.Size(), 0);
        for (QAction* a : {MainForm->OpenItem, MainForm->ExitItem, MainForm->About1})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        for (QToolButton* b : {MainForm->OpenBtn, MainForm->ExitBtn})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!MainForm->SaveItem->isEnabled());
        QVERIFY(!MainForm->SaveBtn->isEnabled());
        QVERIFY(!MainForm->EditSceneryItem->isEnabled());
        QVERIFY(!MainForm->EditBtn->isEnabled());
        // At rest the first panel is empty and row 10, across the middle of the progress panel,
        // has no blue.
        QCOMPARE(FirstPanel(), QString());
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
        QVERIFY(!AboutBox->isVisible());
        QVERIFY(!EditSceneryDlg->isVisible());
        // Focus starts on the button panel, not on a menu or the summary.
        QCOMPARE(MainForm->focusWidget(), MainForm->SpeedPanel);

        // Centred on the screen, give or take the frame, which is not known
        // before the first showing; fixed in size.
        const QRect screen = MainForm->screen()->availableGeometry();
        const QRect frame = MainForm->frameGeometry();
        // The frame's size beyond the window's own; its centre may stray by half of this in each
        // direction, plus one pixel for rounding.
        const QSize margins = frame.size() - MainForm->size();
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= margins.width() / 2 + 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= margins.height() / 2 + 1);
        QCOMPARE(MainForm->minimumSize(), MainForm->maximumSize());

        // The window's icon is the program's picture.
        const QImage icon = ToQImage(ProgramIconImage(256)).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(256, 256));
        QCOMPARE(MainForm->windowIcon().pixmap(256).toImage().convertToFormat(icon.format()), icon);
    }

    // The window is built from the description: a command added there shows
    // in its menu, with its caption and hint, beside the program's own.
    void commandAddedToTheDescriptionShowsInTheMenu() {
        // The window is rebuilt from a changed description; the new TMainForm is not stored
        // because the test goes on through MainForm, which then refers to it, and cleanup deletes
        // it.
        delete MainForm;
        ProgramDescription program = Program();
        CommandEntry test;
        test.id = "TestItem";
        test.menu = "Edit1";
        test.caption = "&Test command";
        test.hint = "Runs the test command";
        // Asks for a separator named N2 ahead of the new item; the check below finds it between
        // Scenery... and the new command.
        test.separatorBefore = "N2";
        program.commands.push_back(test);
        new TMainForm(nullptr, program);
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));

        QAction* added = MainForm->CommandAction("TestItem");
        QVERIFY(added);
        const QList<QAction*> items = MainForm->Edit1->actions();
        // Scenery..., the separator and the new command: three entries, in that order.
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0], MainForm->EditSceneryItem);
        QVERIFY(items[1]->isSeparator());
        QCOMPARE(items[1]->objectName(), QString("N2"));
        QCOMPARE(items[2], added);
        QCOMPARE(added->text(), QString("&Test command"));
        QCOMPARE(HintOf(added), QString("Runs the test command"));
        QVERIFY(added->isEnabled());
        // The other menus are as they were.
        QCOMPARE(MainForm->FileMenu->actions(),
                 (QList<QAction*>{MainForm->OpenItem, MainForm->SaveItem, MainForm->N1, MainForm->ExitItem}));
        QCOMPARE(MainForm->Help1->actions(), QList<QAction*>{MainForm->About1});
        QCOMPARE(MainForm->MainMenu->actions().size(), 3);
        // Without a handler the command does nothing.
        added->trigger();
        QVERIFY(MainForm->isVisible());
    }

    void layout() {
        QWidget* client = MainForm->centralWidget();
        // The client area stacks exactly: the 30-pixel button panel, the 90-pixel summary and the
        // 19-pixel status bar give 30 + 90 + 19 = 139.
        QCOMPARE(client->size(), QSize(328, 139));
        // The client area starts directly under the menu bar.
        QCOMPARE(client->mapTo(MainForm, QPoint(0, 0)), QPoint(0, MainForm->menuBar()->height()));
        QCOMPARE(MainForm->SpeedPanel->geometry(), QRect(0, 0, 328, 30));
        QCOMPARE(MainForm->StatusBar->geometry(), QRect(0, 120, 328, 19));
        // The four speed buttons, 25 pixels square; the gaps from 59 to 72 and from 97 to 120 set
        // Open and Save, Edit, and Exit apart as groups.
        const struct {
            QToolButton* button;
            QRect geometry;
            const char* tip;
        } buttons[] = {
            {MainForm->OpenBtn, {10, 2, 25, 25}, "Open"},
            {MainForm->SaveBtn, {34, 2, 25, 25}, "Save"},
            {MainForm->EditBtn, {72, 2, 25, 25}, "Edit"},
            {MainForm->ExitBtn, {120, 2, 25, 25}, "Exit"},
        };
        for (const auto& b : buttons) {
            QCOMPARE(b.button->parentWidget(), MainForm->SpeedPanel);
            QCOMPARE(b.button->geometry(), b.geometry);
            QCOMPARE(b.button->toolTip(), QString(b.tip));
            QCOMPARE(b.button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            // Two images: the disabled one is not the enabled one.
            const QIcon icon = b.button->icon();
            // Each icon must give a different image when disabled, or the buttons would look the
            // same in both states.
            QVERIFY(icon.pixmap(16, QIcon::Normal).toImage() != icon.pixmap(16, QIcon::Disabled).toImage());
        }
        // Each button shows its menu item's command, so one switch covers both.
        QCOMPARE(MainForm->OpenBtn->defaultAction(), MainForm->OpenItem);
        QCOMPARE(MainForm->SaveBtn->defaultAction(), MainForm->SaveItem);
        QCOMPARE(MainForm->EditBtn->defaultAction(), MainForm->EditSceneryItem);
        QCOMPARE(MainForm->ExitBtn->defaultAction(), MainForm->ExitItem);
        // The pictures are for the buttons only; the menu items show text alone.
        for (QAction* a : {MainForm->OpenItem, MainForm->SaveItem, MainForm->EditSceneryItem, MainForm->ExitItem})
            QVERIFY2(!a->isIconVisibleInMenu(), qPrintable(a->objectName()));
        // The summary fills the space between the buttons and the status bar.
        QCOMPARE(MainForm->SummaryLabel->parentWidget(), client);
        QCOMPARE(MainForm->SummaryLabel->geometry(), QRect(0, 30, 328, 90));
        QVERIFY(MainForm->SummaryLabel->wordWrap());
        QCOMPARE(MainForm->SummaryLabel->textFormat(), Qt::PlainText);
        QCOMPARE(MainForm->SummaryLabel->font(), MainForm->font());
        QCOMPARE(MainForm->SummaryLabel->accessibleName(), QString("Summary"));
        // Two panels: the first 80 wide for hints and phases, the second from 83 to 326 across and
        // 3 to 18 down, where the progress bar draws its 243 pixels.
        QCOMPARE(MainForm->StatusBar->Panels.size(), size_t(2));
        QCOMPARE(MainForm->StatusBar->Panels[0].Width, 80);
        QCOMPARE(MainForm->StatusBar->PanelRect(1), (TRect{83, 3, 326, 18}));

        // The menu: captions with access keys, and Alt+X beside Exit.
        QList<QString> top;
        for (QAction* a : MainForm->MainMenu->actions())
            top.append(a->text());
        QCOMPARE(top, (QList<QString>{"&File", "&Edit", "&Help"}));
        QList<QString> file;
        for (QAction* a : MainForm->FileMenu->actions())
            file.append(a->isSeparator() ? "-" : a->text());
        QCOMPARE(file, (QList<QString>{"&Open...", "&Save...", "-", "E&xit"}));
        QCOMPARE(MainForm->EditSceneryItem->text(), QString("Scenery..."));
        QCOMPARE(MainForm->About1->text(), QString("&About..."));
        QCOMPARE(MainForm->ExitItem->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    }

    void hints() {
        int shown = 0;
        auto& hints = ApplicationHints();
        // Wraps the hint callback to count its calls while keeping its work; the original is put
        // back at the end of the slot.
        const auto original = hints.OnHint;
        hints.OnHint = [&] {
            ++shown;
            original();
        };

        // The first hint shown: one call of the callback.
        PointAt(MainForm->OpenBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Open a file"));
        QCOMPARE(shown, 1);
        // Shown only when it changes.
        PointAt(MainForm->OpenBtn, {5, 5});
        QCOMPARE(shown, 1);
        // Disabled buttons have hints too.
        PointAt(MainForm->SaveBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Save current file"));
        PointAt(MainForm->EditBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Edit scenery"));
        PointAt(MainForm->ExitBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Exit application"));
        // The empty part of the panel, the client area, the status bar.
        PointAt(MainForm->SpeedPanel, {250, 15});
        QCOMPARE(FirstPanel(), QString());
        // Each move to a place with no hint starts from Exit's hint, so the empty panel seen after
        // it shows the hint was cleared, not that it was never set.
        PointAt(MainForm->ExitBtn, {12, 12});
        PointAt(MainForm->centralWidget(), {150, 70});
        QCOMPARE(FirstPanel(), QString());
        PointAt(MainForm->ExitBtn, {12, 12});
        PointAt(MainForm->StatusBar, {150, 10});
        QCOMPARE(FirstPanel(), QString());

        // A highlighted menu item; an open menu with none highlighted.
        MainForm->Help1->popup(MainForm->mapToGlobal(QPoint(60, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(MainForm->Help1));
        MainForm->Help1->setActiveAction(MainForm->About1);
        hints.Idle();
        QCOMPARE(FirstPanel(), QString("General info"));
        // An open menu with no item highlighted clears the panel.
        MainForm->Help1->setActiveAction(nullptr);
        hints.Idle();
        QCOMPARE(FirstPanel(), QString());
        MainForm->Help1->hide();
        MainForm->FileMenu->popup(MainForm->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(MainForm->FileMenu));
        MainForm->FileMenu->setActiveAction(MainForm->OpenItem);
        hints.Idle();
        QCOMPARE(FirstPanel(), QString("Open a file"));
        MainForm->FileMenu->hide();

        // A phase name stays until the hint next changes.
        PointAt(MainForm->OpenBtn, {12, 12});
        // SetStatusText writes the panel directly; the Idle that follows must leave it, because
        // the hint under the pointer has not changed.
        MainForm->SetStatusText("Done");
        hints.Idle();
        QCOMPARE(FirstPanel(), QString("Done"));
        // Moving to another button changes the hint, which replaces the phase name.
        PointAt(MainForm->SaveBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Save current file"));
        hints.OnHint = original;
    }

    void hintsFollowThePointer() {
        // Through the real path: pointer events, then the idle-time work.
        QCursor::setPos(MainForm->OpenBtn->mapToGlobal(QPoint(12, 12)));
        // Unlike PointAt, the idle step is left to the event loop here, so the checks wait with
        // QTRY_ until the panel changes.
        QTest::mouseMove(MainForm->OpenBtn, QPoint(12, 12));
        QTRY_COMPARE(FirstPanel(), QString("Open a file"));
        QCursor::setPos(MainForm->SpeedPanel->mapToGlobal(QPoint(250, 15)));
        QTest::mouseMove(MainForm->SpeedPanel, QPoint(250, 15));
        QTRY_COMPARE(FirstPanel(), QString());
    }

    // Each row names a tool button or action by object name, or a key, and the object name of the
    // dialog it must show; "closed" means the window goes away with no dialog shown.
    void everyCommandRunsItsHandler_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expect");
        QTest::newRow("OpenItem") << "OpenItem"
                                  << "OpenDialog";
        QTest::newRow("OpenBtn") << "OpenBtn"
                                 << "OpenDialog";
        QTest::newRow("SaveItem") << "SaveItem"
                                  << "SaveDialog";
        QTest::newRow("SaveBtn") << "SaveBtn"
                                 << "SaveDialog";
        QTest::newRow("EditSceneryItem") << "EditSceneryItem"
                                         << "EditSceneryDlg";
        QTest::newRow("EditBtn") << "EditBtn"
                                 << "EditSceneryDlg";
        QTest::newRow("About1") << "About1"
                                << "AboutBox";
        QTest::newRow("ExitItem") << "ExitItem"
                                  << "closed";
        QTest::newRow("ExitBtn") << "ExitBtn"
                                 << "closed";
        QTest::newRow("Alt+X") << "Alt+X"
                               << "closed";
    }

    void everyCommandRunsItsHandler() {
        QFETCH(QString, source);
        QFETCH(QString, expect);
        // Save and Edit scenery need a document.
        const QString park = Path("handlers.SV4");
        WriteGame(park, SmallPark().Encoded());
        // Opened by dropping, which shows no dialog, so the handler below can only see a dialog
        // the command itself opens.
        MainForm->OpenDroppedFile(park);
        QVERIFY(MainForm->SaveBtn->isEnabled());

        QString shown;
        // Any dialog: its object name is noted and it is rejected, so no choice is ever made.
        auto answered = test::WhenShown<QDialog>([&](QDialog* d) {
            shown = d->objectName();
            d->reject();
        });
        // Alt+X goes through the keyboard, buttons through a mouse click and menu items through
        // their action, so each way in is covered.
        if (source == "Alt+X") {
            MainForm->activateWindow();
            QTest::keyClick(MainForm, Qt::Key_X, Qt::AltModifier);
        } else if (auto* button = MainForm->findChild<QToolButton*>(source)) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            auto* item = MainForm->findChild<QAction*>(source);
            QVERIFY(item);
            item->trigger();
        }
        if (expect == "closed") {
            // The window closes once events run; no dialog may show on the way out.
            QTRY_VERIFY(!MainForm->isVisible());
            QVERIFY(!*answered);
        } else {
            QVERIFY(*answered);
            QCOMPARE(shown, expect);
            QVERIFY(MainForm->isVisible());
        }
        // Nothing was chosen, so nothing changed.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - handlers");
        QVERIFY(FirstPanel() != "Done");
        QCOMPARE(Content(MainForm->Doc.WorkStream), SmallPark().Encoded());
    }

    void menusOpenFromTheKeyboard() {
        QString shown;
        auto answered = test::WhenShown<QDialog>([&](QDialog* d) {
            shown = d->objectName();
            d->reject();
        });
        MainForm->activateWindow();
        // Alt+H opens Help through the access key of &Help; A then picks &About... inside the open
        // menu.
        QTest::keyClick(MainForm, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(MainForm->Help1->isVisible());
        QTest::keyClick(MainForm->Help1, Qt::Key_A);
        QTRY_VERIFY(*answered);
        QCOMPARE(shown, QString("AboutBox"));
    }

    // The progress panel is 243 pixels wide (83 to 326), so the count of blue columns is progress
    // times 243, rounded.
    void progressBarPixels_data() {
        QTest::addColumn<float>("progress");
        QTest::addColumn<int>("blue");
        QTest::newRow("0") << 0.0f << 0;
        QTest::newRow("0.5 rounds 121.5 to 122") << 0.5f << 122;
        QTest::newRow("0.25 rounds 60.75 to 61") << 0.25f << 61;
        QTest::newRow("1") << 1.0f << 243;
    }

    void progressBarPixels() {
        QFETCH(float, progress);
        QFETCH(int, blue);
        // Drawn at once by the hook, with no event handled in between.
        Progress = progress;
        RedrawProgress();
        const QImage now = Surface(MainForm->StatusBar);
        QList<int> expected;
        for (int x = 83; x < 83 + blue; ++x)
            expected.append(x);
        // Rows 3, 10 and 17 must be blue at exactly the expected columns, while rows 2 and 18 have
        // none: the bar fills rows 3 to 17 of the panel and no more.
        for (int y : {3, 10, 17})
            QCOMPARE(BlueColumns(now, y), expected);
        QVERIFY(BlueColumns(now, 2).isEmpty());
        QVERIFY(BlueColumns(now, 18).isEmpty());
        // From the end of the blue up to the panel's right edge at 326, the panel shows the button
        // face colour, so no part of an earlier, fuller bar is left.
        const QRgb face = MainForm->StatusBar->palette().color(QPalette::Button).rgb();
        for (int x = 83 + blue; x < 326; ++x)
            QCOMPARE(now.pixel(x, 10), face);
        // The status bar's own repaint draws the same.
        const QImage repainted = MainForm->StatusBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(BlueColumns(repainted, 10), expected);
        // Reset so the next row and the next slot start with an empty bar.
        Progress = 0.0f;
    }

    void progressBarRoundsHalvesToEven() {
        // 241 wide: 120.5 gives 120.
        Progress = 0.5f;
        // Drawn into a rect two pixels narrower than the panel: 324 - 83 = 241 wide, and 120.5
        // goes to the even 120, while 121.5 in the full panel went to the even 122.
        MainForm->StatusBar->DrawPanelNow(1, TRect{83, 3, 324, 18});
        QCOMPARE(BlueColumns(Surface(MainForm->StatusBar), 10).size(), 120);
        Progress = 0.0f;
    }

    void openEditSave() {
        const auto park = SmallPark();
        const QString source = Path("Forest.SV4");
        const QString target = Path("Forest roads.SV4");
        WriteGame(source, park.Encoded());

        OpenThroughDialog(source);
        // The title takes the file's name without .SV4.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest");
        QCOMPARE(CurrentName(), source);
        QVERIFY(MainForm->SaveItem->isEnabled() && MainForm->SaveBtn->isEnabled());
        QVERIFY(MainForm->EditSceneryItem->isEnabled() && MainForm->EditBtn->isEnabled());

        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            // Two of the four conversions, roads and vandalism repair; the Sphinx and the mine
            // shaft are left as they are.
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            d->CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)->setChecked(true);
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        // After the edit the panel says Done and the bar is empty again.
        QCOMPARE(FirstPanel(), QString("Done"));
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
        // Editing alone leaves the title; only a Save under another name changes it.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest");

        // Save shows the current path; the answer names the new file.
        QString offered;
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            offered = d->selectedFiles().value(0);
            test::EnterFileName(d, target);
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        // Save offers the path the document came from.
        QCOMPARE(offered, source);
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest roads");
        QCOMPARE(CurrentName(), target);

        const auto written = test::ReadFile(target.toStdString());
        QVERIFY(written.has_value());
        // The file written holds exactly the window's work stream.
        QCOMPARE(*written, Content(MainForm->Doc.WorkStream));
        SceneryOptions options;
        options.MakeRoads = true;
        options.RepairVandalism = true;
        const auto expected = Converted(park.Decoded(), options);
        auto decoded = testkit::DecodeBytes(*written);
        QCOMPARE(decoded.size(), expected.size());
        // All but the inner value, which the encoder refreshes.
        QVERIFY(std::equal(decoded.begin(), decoded.end() - 4, expected.begin()));
        // The conversion did change the park.
        QVERIFY(decoded != park.Decoded());
        // The source file is untouched.
        QCOMPARE(*test::ReadFile(source.toStdString()), park.Encoded());
    }

    void savingATD4NameFromAnSV4KeepsTheEditsTrailer() {
        // A larger park of about 60000 decoded bytes from seed 5, encoded with the file name
        // Forest.SV4.
        const auto park = testkit::RealisticPark(60000, 5);
        const QString source = Path("Forest.SV4");
        const QString target = Path("Forest.TD4");
        WriteGame(source, park.Encoded("Forest.SV4"));
        OpenThroughDialog(source);
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::EnterFileName(d, target);
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        // The bytes of the edit, as sv4tool convert --roads -o Forest.TD4
        // writes them, and the same sentence.
        Document expected;
        expected.Initialise(kCaption.toStdString());
        expected.Open(source.toStdString());
        // Roads only, the same single choice as the dialog was given above.
        expected.EditScenery({true, false, false, false});
        QCOMPARE(*test::ReadFile(target.toStdString()), Content(expected.WorkStream));
        // The summary must end with the note that TrailerKindNote(false) gives, both in
        // Doc.Summary and on the label.
        const std::string note = TrailerKindNote(false);
        QVERIFY2(MainForm->Doc.Summary.size() > note.size() &&
                     MainForm->Doc.Summary.compare(MainForm->Doc.Summary.size() - note.size(), note.size(), note) == 0,
                 MainForm->Doc.Summary.c_str());
        QVERIFY2(Summary().endsWith(QString::fromStdString(note)), qPrintable(Summary()));
    }

    // afterOpen is only a prefix of the summary, and %1 in it becomes the file's size as the
    // program formats it; an empty afterEdit marks a file that the edit refuses.
    void summaryAfterEachStep_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("afterOpen");
        QTest::addColumn<QString>("afterEdit");
        // The sound park: one of each thing to convert, then roads and Sphinx chosen in the dialog
        // below.
        QTest::newRow("sound") << "sound"
                               << "Park.SV4, %1: sound saved game.\nCan be converted: 1 path tile, 1 Sphinx, 1 mine "
                                  "shaft and 1 vandalized object."
                               << "Changed: 1 path tile became a road and 1 Sphinx became a house.\nNot saved yet: "
                                  "File > Save...";
        // The damaged row ends at "(" because the reason for the damage follows it.
        QTest::newRow("damaged") << "damaged"
                                 << "Park.SV4, %1: damaged saved game ("
                                 << "Changed: 1 path tile became a road and 1 Sphinx became a house.\nNot saved "
                                    "yet: File > Save...";
        // Five bytes of text, which Open still takes but the edit refuses.
        QTest::newRow("not a saved game") << "text"
                                          << "Park.SV4, 5 bytes: not a saved game (" << QString();
    }

    void summaryAfterEachStep() {
        QFETCH(QString, kind);
        QFETCH(QString, afterOpen);
        QFETCH(QString, afterEdit);
        std::vector<uint8_t> bytes = SmallPark().Encoded();
        if (kind == "damaged")
            bytes.back() ^= 0x01; // the trailer, after the map
        else if (kind == "text")
            bytes = {'h', 'e', 'l', 'l', 'o'};
        // A folder per row, so each row opens a fresh Park.SV4.
        TempDir parks;
        const QString path = Q(parks / "Park.SV4");
        WriteGame(path, bytes);
        OpenThroughDialog(path);
        if (afterOpen.contains("%1"))
            afterOpen = afterOpen.arg(Q(FormatSize(bytes.size())));
        // Compared as a prefix, since the rest of the summary varies by row.
        QVERIFY2(Summary().startsWith(afterOpen), qPrintable(Summary()));
        // Screen readers get the same text.
        QCOMPARE(MainForm->SummaryLabel->accessibleDescription(), Summary());
        // Working it out read a copy: the document holds the file's bytes.
        QCOMPARE(Content(MainForm->Doc.WorkStream), bytes);

        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            d->CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)->setChecked(true);
            d->OKBtn->click();
        });
        // A damaged file is converted only on Yes; anything else is refused.
        auto question = test::WhenShown<QMessageBox>([](QMessageBox* box) {
            // The damaged park's question gets Yes; any other box, such as the refusal report for
            // the text file, is closed with OK.
            box->button(box->objectName() == "DamagedQuestion" ? QMessageBox::Yes : QMessageBox::Ok)->click();
        });
        // Kept to show that a refused edit leaves the summary as Open wrote it.
        const QString opened = Summary();
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        // A box shows for the damaged park (the question) and for the text file (the report), and
        // never for the sound park.
        QCOMPARE(*question, kind != "sound");
        // Refused: summary and bytes are as they were after Open.
        if (afterEdit.isEmpty()) {
            QCOMPARE(Summary(), opened);
            QCOMPARE(Content(MainForm->Doc.WorkStream), bytes);
            return;
        }
        QCOMPARE(Summary(), afterEdit);

        // A folder of its own for each row, so that no overwrite question comes.
        TempDir folder;
        const QString target = Q(folder / "Park saved.SV4");
        auto saved = test::AnswerFileDialog(target);
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        // After a Save the summary names the new file.
        QCOMPARE(Summary(), "Saved to " + target + ".");
        QCOMPARE(*test::ReadFile(target.toStdString()), Content(MainForm->Doc.WorkStream));
    }

    void damagedFileQuestion() {
        std::vector<uint8_t> bytes = SmallPark().Encoded();
        // Flipping the last encoded byte gives a park the summary calls damaged, whose edit asks
        // first.
        bytes.back() ^= 0x01;
        const QString path = Path("Hurt.SV4");
        WriteGame(path, bytes);
        MainForm->OpenDroppedFile(path);

        // No: nothing changes, not even the summary.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        QMessageBox::StandardButtons buttons;
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            d->OKBtn->click();
        });
        auto asked = test::WhenShown<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            // The default button is recorded so Enter's choice below can be told apart from a
            // click.
            byDefault = box->standardButton(box->defaultButton());
            // Enter takes the default.
            QTest::keyClick(box, Qt::Key_Return);
        });
        const QString opened = Summary();
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok && *asked);
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(title, kCaption);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        // No is the default, so pressing Enter declines.
        QCOMPARE(byDefault, QMessageBox::No);
        QVERIFY2(text.startsWith("Hurt.SV4 is damaged: "), qPrintable(text));
        QVERIFY2(text.endsWith("Convert it anyway?"), qPrintable(text));
        QCOMPARE(Content(MainForm->Doc.WorkStream), bytes);
        QCOMPARE(Summary(), opened);
        // A declined edit does not say Done.
        QCOMPARE(FirstPanel(), QString());

        // Yes: converted, and the result is sound.
        ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) { d->OKBtn->click(); });
        asked = test::WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok && *asked);
        QCOMPARE(FirstPanel(), QString("Done"));
        SceneryOptions roads;
        roads.MakeRoads = true;
        const auto expected = Converted(SmallPark().Decoded(), roads);
        const auto decoded = testkit::DecodeBytes(Content(MainForm->Doc.WorkStream));
        QCOMPARE(decoded.size(), expected.size());
        QVERIFY(std::equal(decoded.begin(), decoded.end() - 4, expected.begin()));
    }

    void openAndSaveRefuseWhatIsNotAFile() {
        const QString park = Path("Kept.SV4");
        WriteGame(park, SmallPark().Encoded());
        MainForm->OpenDroppedFile(park);
        const QString fifo = Path("pipe.SV4");
        // mkfifo returns 0 once the named pipe exists; it then stays in dir_ for the rest of the
        // run.
        QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

        // Open on a FIFO with no writer returns at once with the refusal.
        auto report = test::ReadNextReport();
        OpenThroughDialog(fifo);
        QTRY_COMPARE(report->text, "Cannot open file " + fifo + ": not a regular file.");
        // The refused open leaves the window on the document it had.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Kept");
        QCOMPARE(Content(MainForm->Doc.WorkStream), SmallPark().Encoded());

        // Save onto it: refused at once, before any overwrite question, and
        // it is still a FIFO.
        QString refusal;
        int questions = 0;
        // A box with a Yes button counts as a question and the handler registers itself again for
        // the next box; any other box is the refusal, whose text is kept.
        std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                ++questions;
                test::WhenShown<QMessageBox>(answer);
                yes->click();
                return;
            }
            refusal = box->text();
            box->button(QMessageBox::Ok)->click();
        };
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>(answer);
            test::EnterFileName(d, fifo);
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*answered);
        QTRY_COMPARE(refusal, "Cannot create file " + fifo + ": not a regular file.");
        // The refusal came before any question about replacing the file.
        QCOMPARE(questions, 0);
        struct stat st {};
        QCOMPARE(stat(fifo.toLocal8Bit().constData(), &st), 0);
        // The pipe is still a pipe, not replaced by a regular file.
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Kept");
        QCOMPARE(CurrentName(), park);
    }

    void errorReportSaysWhatFailed_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("out of memory") << 0 << "Out of memory while expanding memory stream";
        QTest::newRow("a platform error") << 1 << "Cannot open file /p/x.SV4: Permission denied";
        QTest::newRow("something unknown") << 2 << "Unexpected error";
    }

    // Each row throws a different kind of exception, a bad_alloc, a PlatformError with its own
    // text, and an int that is neither, and checks the text MessageOf gives for it.
    void errorReportSaysWhatFailed() {
        QFETCH(int, which);
        QFETCH(QString, message);
        std::exception_ptr failure;
        try {
            if (which == 0)
                throw std::bad_alloc();
            if (which == 1)
                throw PlatformError("Cannot open file /p/x.SV4: Permission denied");
            throw 42;
        } catch (...) {
            // Caught as an exception_ptr because that is what MessageOf is given.
            failure = std::current_exception();
        }
        QCOMPARE(MessageOf(failure), message);
    }

    void openDialogRemembersItsPath() {
        const QString first = Path("First.SV4");
        WriteGame(first, SmallPark().Encoded());
        // The saved-game type is chosen at first.
        QCOMPARE(MainForm->OpenDialog->nameFilters(), (QStringList{"All Files (*.*)", "QMV saved game (*.SV4)"}));
        QCOMPARE(MainForm->OpenDialog->selectedNameFilter(), QString("QMV saved game (*.SV4)"));
        QCOMPARE(MainForm->SaveDialog->nameFilters(), (QStringList{"All Files (*.*)", "QMV save games (*.SV4)"}));
        QCOMPARE(MainForm->SaveDialog->selectedNameFilter(), QString("QMV save games (*.SV4)"));
        // Overwrite confirmation stays on; savingOverAFileAsksFirst depends on it.
        QVERIFY(!MainForm->SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
        // SV4 is added to names typed without an extension; see
        // saveAddsTheExtensionOfTheChosenType.
        QCOMPARE(MainForm->SaveDialog->defaultSuffix(), QString("SV4"));

        OpenThroughDialog(first);
        QString offered;
        auto again = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            offered = d->selectedFiles().value(0);
            d->reject();
        });
        MainForm->OpenItemClick();
        QVERIFY(*again);
        // The dialog comes back showing the file opened before.
        QCOMPARE(offered, first);
        // Cancelling changed nothing.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - First");
        QCOMPARE(CurrentName(), first);
    }

    void savingOverAFileAsksFirst() {
        const QString source = Path("Mine.SV4");
        const QString other = Path("Precious.SV4");
        WriteGame(source, SmallPark().Encoded());
        // Another file with three known bytes, which must survive the declined replace.
        WriteGame(other, {9, 9, 9});
        MainForm->OpenDroppedFile(source);

        // Declined: back in the dialog, which is then cancelled.
        QString question;
        bool backInDialog = false;
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>([&, d](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::No)->click();
                // A short delay lets the file dialog return after No, before checking it is
                // showing and closing it.
                QTimer::singleShot(50, d, [&, d] {
                    backInDialog = d->isVisible();
                    d->reject();
                });
            });
            test::EnterFileName(d, other);
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*answered);
        QVERIFY2(question.contains("already exists"), qPrintable(question));
        QVERIFY(backInDialog);
        // Declining left the other file's bytes as they were.
        QCOMPARE(*test::ReadFile(other.toStdString()), (std::vector<uint8_t>{9, 9, 9}));
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Mine");
    }

    void completionListClosesWithTheDialog() {
        // Left open, it would take the next key pressed in the main window.
        const QString path = Path("Typed.SV4");
        WriteGame(path, SmallPark().Encoded());
        QAbstractItemView* popup = nullptr;
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>("fileNameEdit");
            // Pointed at dir_, where Typed.SV4 is, so typing "Typ" has something to complete.
            d->setDirectory(Q(dir_.Path().string()));
            QVERIFY(QTest::qWaitForWindowActive(d));
            name->setFocus();
            popup = name->completer()->popup();
            QTest::keyClicks(name, "Typ");
            // Completion shows asynchronously: it is asked for again every 10 ms, up to 200 times,
            // about two seconds, until the list appears.
            for (int i = 0; i < 200 && !popup->isVisible(); ++i) {
                name->completer()->complete();
                QTest::qWait(10);
            }
            QVERIFY(popup->isVisible());
            name->setText(path);
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->OpenItemClick();
        QVERIFY(*answered);
        QVERIFY(popup);
        // Accepting the dialog must also have hidden the completion list.
        QVERIFY(!popup->isVisible());
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Typed");
    }

    void fileTypesListTheRightFiles() {
        TempDir folder;
        // Four names: two match *.SV4 in different letter case, README has no dot, and notes.txt
        // has another extension.
        for (const char* name : {"README", "park.SV4", "other.sv4", "notes.txt"})
            test::WriteFile(folder / name, {1});
        const QString source = Path("Forest.SV4");
        WriteGame(source, SmallPark().Encoded());
        MainForm->OpenDroppedFile(source);

        QStringList withSV4, withAll, backToSV4;
        QString nameAfterAll, nameAfterSV4;
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            // Closed also when a check below fails and returns early.
            const std::unique_ptr<QDialog, void (*)(QDialog*)> closer(d, [](QDialog* dialog) { dialog->reject(); });
            d->setDirectory(Q(folder.Path().string()));
            // The file system model behind the dialog's proxy; listed reads its rows under the
            // folder and sorts them, so the view's order does not matter.
            auto* model = qobject_cast<QFileSystemModel*>(d->proxyModel()->sourceModel());
            QVERIFY(model);
            auto listed = [&] {
                QStringList names;
                const QModelIndex root = model->index(Q(folder.Path().string()));
                for (int i = 0; i < model->rowCount(root); ++i)
                    names.append(model->index(i, 0, root).data().toString());
                names.sort();
                return names;
            };
            auto name = [d] { return QFileInfo(d->selectedFiles().value(0)).fileName(); };
            // The folder is read in the background; wait until rows appear.
            QTRY_VERIFY(!listed().isEmpty());
            withSV4 = listed();
            test::EnterFileName(d, "Forest.SV4");
            // The player picks the other type with the keyboard.
            auto* types = TypeList(d);
            QVERIFY(types);
            types->setFocus();
            // Up moves from the *.SV4 entry to All Files, which comes first in the list.
            QTest::keyClick(types, Qt::Key_Up);
            // Four names with All Files, and two again with *.SV4.
            QTRY_COMPARE(listed().size(), 4);
            withAll = listed();
            nameAfterAll = name();
            QTest::keyClick(types, Qt::Key_Down);
            QTRY_COMPARE(listed().size(), 2);
            backToSV4 = listed();
            nameAfterSV4 = name();
        });
        MainForm->SaveItemClick();
        QVERIFY(*answered);
        // Names match in any case; all files, with a dot or without; the
        // typed name stays as typed.
        QCOMPARE(withSV4, (QStringList{"other.sv4", "park.SV4"}));
        QCOMPARE(withAll, (QStringList{"README", "notes.txt", "other.sv4", "park.SV4"}));
        QCOMPARE(backToSV4, withSV4);
        QCOMPARE(nameAfterAll, QString("Forest.SV4"));
        QCOMPARE(nameAfterSV4, QString("Forest.SV4"));
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest");
    }

    void saveAddsTheExtensionOfTheChosenType_data() {
        QTest::addColumn<bool>("allFiles");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // With the .SV4 type a bare name gains .SV4 and a name with its own extension keeps it;
        // with All Files nothing is added.
        QTest::newRow("no extension, .SV4 type") << false << "out1"
                                                 << "out1.SV4";
        QTest::newRow("an extension of its own") << false << "out2.TD4"
                                                 << "out2.TD4";
        QTest::newRow("no extension, all files") << true << "out3"
                                                 << "out3";
    }

    void saveAddsTheExtensionOfTheChosenType() {
        QFETCH(bool, allFiles);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        const QString source = Path("Suffix.SV4");
        WriteGame(source, SmallPark().Encoded());
        MainForm->OpenDroppedFile(source);
        TempDir folder;
        bool accepted = false;
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            // Rejects only a dialog still showing, since on the normal path accept() has closed it
            // already.
            const std::unique_ptr<QDialog, void (*)(QDialog*)> closer(d, [](QDialog* dialog) {
                if (dialog->isVisible())
                    dialog->reject();
            });
            d->setDirectory(Q(folder.Path().string()));
            if (allFiles) {
                auto* types = TypeList(d);
                QVERIFY(types);
                QTest::keyClick(types, Qt::Key_Up);
                // All Files has no default suffix; wait until the dialog has cleared it.
                QTRY_VERIFY(d->defaultSuffix().isEmpty());
            }
            test::EnterFileName(d, typed);
            static_cast<QDialog*>(d)->accept();
            accepted = true;
        });
        MainForm->SaveItemClick();
        QVERIFY(*answered && accepted);
        // Exactly one file is written, under the expected name, and the document takes that name.
        QCOMPARE(test::ListDir(folder.Path()), std::vector<std::string>{written.toStdString()});
        QCOMPARE(CurrentName(), Q(folder / written.toStdString()));
    }

    // Save over the file the window opened after another program wrote it:
    // the player is asked first; No keeps their file and the document.
    void savingOverAFileChangedOnDiskAsks_data() {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("unchanged") << false << false;
        QTest::newRow("changed, No") << true << false;
        QTest::newRow("changed, Yes") << true << true;
    }

    void savingOverAFileChangedOnDiskAsks() {
        QFETCH(bool, changed);
        QFETCH(bool, yes);
        TempDir folder;
        const QString park = Q(folder / "p.SV4");
        WriteGame(park, SmallPark().Encoded());
        MainForm->OpenDroppedFile(park);
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            d->OKBtn->click();
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        const std::vector<uint8_t> edited = Content(MainForm->Doc.WorkStream);
        const QString summary = Summary();
        // The game saves the park again meanwhile.
        const std::vector<uint8_t> theirs = SmallPark().Encoded("other.SV4");
        if (changed)
            WriteGame(park, theirs);

        QStringList asked;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title, text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        // The first box is the file dialog's replace question, answered Yes, after which the
        // handler registers itself for the next box; ChangedQuestion is recorded and answered with
        // Yes or the default.
        std::function<void(QMessageBox*)> answer = [&](QMessageBox* box) {
            asked.append(box->objectName());
            if (box->objectName() != "ChangedQuestion") {
                // The dialog's own question about replacing a file.
                test::WhenShown<QMessageBox>(answer, 500);
                box->button(QMessageBox::Yes)->click();
                return;
            }
            icon = box->icon();
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            byDefault = box->standardButton(box->defaultButton());
            if (yes)
                box->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(box, Qt::Key_Return); // the default
        };
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>(answer);
            static_cast<QDialog*>(d)->accept(); // the name filled in
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        QTRY_VERIFY(!asked.isEmpty());
        QTest::qWait(changed ? 0 : 600); // room for a question that must not come
        if (!changed) {
            // Unchanged on disk: only the replace question came, and the save wrote the edit.
            QCOMPARE(asked.size(), 1);
            QCOMPARE(*test::ReadFile(park.toStdString()), edited);
            return;
        }
        // Changed on disk: the replace question, then ChangedQuestion.
        QTRY_COMPARE(asked.size(), 2);
        QCOMPARE(asked.at(1), QString("ChangedQuestion"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(title, kCaption);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(byDefault, QMessageBox::No);
        QCOMPARE(text, Q(ChangedQuestion("p.SV4", false)));
        // Yes writes the edit; the default, No, leaves the game's bytes on disk.
        QCOMPARE(*test::ReadFile(park.toStdString()), yes ? edited : theirs);
        // The document keeps the edit either way.
        QCOMPARE(Content(MainForm->Doc.WorkStream), edited);
        QCOMPARE(Summary(), yes ? "Saved to " + park + "." : summary);
        QCOMPARE(MainForm->windowTitle(), kCaption + " - p");
        // No other file is left beside p.SV4.
        QCOMPARE(test::ListDir(folder.Path()), std::vector<std::string>{"p.SV4"});
    }

    // A file opened without an extension is saved back under its own name
    // when the player keeps the name filled in; a name the player types
    // gets the type's extension.
    void saveKeepsTheNameItFilledIn() {
        TempDir folder;
        const QString park = Q(folder / "park");
        WriteGame(park, SmallPark().Encoded());
        MainForm->OpenDroppedFile(park);
        // The work stream is replaced with 7 7 7, so the file written back is easy to tell from
        // the one opened.
        test::Load(MainForm->Doc.WorkStream, {7, 7, 7});
        int questions = 0;
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>([&](QMessageBox* box) {
                ++questions;
                box->button(QMessageBox::Yes)->click();
            });
            // Return in the name field accepts the name the dialog filled in, park, which has no
            // extension.
            QTest::keyClick(d->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        QCOMPARE(questions, 1); // "park already exists"
        QCOMPARE(test::ListDir(folder.Path()), std::vector<std::string>{"park"});
        QCOMPARE(*test::ReadFile(park.toStdString()), (std::vector<uint8_t>{7, 7, 7}));
        QCOMPARE(CurrentName(), park);

        // Typed, even as the same name changed and changed back: the
        // extension is added only to what differs from the name filled in.
        saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::EnterFileName(d, "park2");
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        // The typed park2 got the extension and sits beside the untouched park.
        QCOMPARE(test::ListDir(folder.Path()), (std::vector<std::string>{"park", "park2.SV4"}));
    }

    // A device is refused at once, with no question about replacing it and
    // nothing made beside it.
    void saveRefusesADeviceAtOnce_data() {
        QTest::addColumn<bool>("allFiles");
        QTest::newRow(".SV4 type") << false;
        QTest::newRow("all files") << true;
    }

    void saveRefusesADeviceAtOnce() {
        QFETCH(bool, allFiles);
        const QString park = Path("Device.SV4");
        WriteGame(park, SmallPark().Encoded());
        MainForm->OpenDroppedFile(park);
        QStringList boxes;
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>([&](QMessageBox* box) {
                boxes.append(box->text());
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->button(QMessageBox::Ok)->click();
            });
            // The row with All Files switches the type first, so no suffix is added to the typed
            // name.
            if (allFiles) {
                auto* types = TypeList(d);
                QVERIFY(types);
                QTest::keyClick(types, Qt::Key_Up);
                QTRY_VERIFY(d->defaultSuffix().isEmpty());
            }
            test::EnterFileName(d, "/dev/null");
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        // Exactly one box: the refusal, never a question about replacing.
        QTRY_COMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0), QString("Cannot create file /dev/null: not a regular file."));
        QVERIFY(!QFileInfo::exists("/dev/null.SV4"));
        QCOMPARE(CurrentName(), park);
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Device");
    }

    // However long the name, the summary's last line shows: the name is
    // cut in its middle.
    void aLongNameIsCutSoTheLastLineShows_data() {
        QTest::addColumn<QString>("name");
        // A long name of many words, and a single word of 200 letters that wrapping cannot break.
        QTest::newRow("words") << QString("The park we built in the summer holidays with grandma and the "
                                          "cousins from the north, with the big wooden coaster by the lake "
                                          "and the maze, version three, the good one, keep it.SV4");
        QTest::newRow("one word") << QString(200, 'W') + ".SV4";
    }

    void aLongNameIsCutSoTheLastLineShows() {
        QFETCH(QString, name);
        TempDir folder;
        const QString path = Q(folder / name.toStdString());
        WriteGame(path, SmallPark().Encoded());
        MainForm->OpenDroppedFile(path);
        QLabel* label = MainForm->SummaryLabel;
        const QString full = Q(MainForm->Doc.Summary);
        QVERIFY2(full.startsWith(name), qPrintable(full));
        // The fixture matters: the whole text would not fit.
        QLabel probe;
        // The probe copies the label's font, wrapping, margins and interaction flags, so its needs
        // for the whole text are the label's.
        probe.setFont(label->font());
        probe.setWordWrap(true);
        probe.setContentsMargins(label->contentsMargins());
        probe.setTextInteractionFlags(label->textInteractionFlags());
        probe.setText(full);
        // Either the wrapped text is taller than the label or, for the unbreakable name, wider
        // than the label.
        QVERIFY(probe.heightForWidth(label->width()) > label->height() ||
                probe.minimumSizeHint().width() > label->width());

        const QString shown = label->text();
        // U+2026, the ellipsis, marks where the name was cut.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        const QString lastLine = full.section('\n', -1);
        QVERIFY2(lastLine.startsWith("Can be converted: "), qPrintable(lastLine));
        QVERIFY2(shown.endsWith(lastLine), qPrintable(shown));
        // The name keeps its first three characters and its last six, followed by the ", " the
        // summary puts after it; for the one-word row that is "WW.SV4, ".
        QVERIFY2(shown.startsWith(name.left(3)), qPrintable(shown));
        QVERIFY2(shown.contains(name.right(6) + ", "), qPrintable(shown));
        // The shortened text fits the label in both directions.
        QVERIFY(label->heightForWidth(label->width()) <= label->height());
        QVERIFY(label->minimumSizeHint().width() <= label->width());
        // A screen reader still gets the full summary.
        QCOMPARE(label->accessibleDescription(), full);
    }

    void errorReportForAMissingFile() {
        const QString present = Path("Present.SV4");
        WriteGame(present, SmallPark().Encoded());
        OpenThroughDialog(present);

        const QString missing = Path("Missing.SV4");
        auto report = test::ReadNextReport();
        // Missing.SV4 was never written.
        OpenThroughDialog(missing);
        QCOMPARE(report->title, kCaption);
        QCOMPARE(report->text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(report->icon, QMessageBox::Critical);
        // The report has a single button.
        QCOMPARE(report->buttons, 1);
        // The window still shows the document it holds.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Present");
        QCOMPARE(Content(MainForm->Doc.WorkStream), SmallPark().Encoded());
        QVERIFY(MainForm->isVisible());
    }

    void errorReportForAFileThatIsNoSavedGame() {
        const QString path = Path("notes.SV4");
        WriteGame(path, {'h', 'e', 'l', 'l', 'o'});
        MainForm->OpenDroppedFile(path);
        auto report = test::ReadNextReport();
        // OK with no box touched; the edit must refuse this file before converting anything.
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) { d->OKBtn->click(); });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        // As the summary put it, and the status bar back to rest.
        QCOMPARE(report->text,
                 QString("This file is not a saved game (it does not decode to a park map); nothing was changed."));
        QVERIFY2(Summary().contains("not a saved game (it does not decode to a park map)"), qPrintable(Summary()));
        QCOMPARE(FirstPanel(), QString());
        QCOMPARE(Content(MainForm->Doc.WorkStream), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
        // Save stays enabled, since the document still holds the file's bytes.
        QVERIFY(MainForm->SaveBtn->isEnabled());
    }

    void dropOpensTheFile() {
        const QString path = Path("Dropped Park.SV4");
        WriteGame(path, SmallPark().Encoded());
        // Sends a drag-enter and, only if it is accepted, the drop; returns whether the window
        // took the drop, without a real drag.
        auto drop = [](const QString& file) {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(file)});
            const QPoint at(150, 70);
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(MainForm, &enter);
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(MainForm, &dropped);
            return dropped.isAccepted();
        };
        QVERIFY(drop(path));
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Dropped Park");
        QCOMPARE(CurrentName(), path);
        QVERIFY(MainForm->EditBtn->isEnabled());
        QCOMPARE(Content(MainForm->Doc.WorkStream), SmallPark().Encoded());

        // A missing file: the same report as Open gives.
        const QString missing = Path("Gone.SV4");
        auto report = test::ReadNextReport();
        QVERIFY(drop(missing));
        QTRY_COMPARE(report->text, "Cannot open file " + missing + ": No such file or directory.");
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Dropped Park");

        // Several files, or something that is not a file, are not taken.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
        QDragEnterEvent enterTwo(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MainForm, &enterTwo);
        QVERIFY(!enterTwo.isAccepted());
        QMimeData web;
        // A web address is not a local file.
        web.setUrls({QUrl("https://example.org/park.SV4")});
        QDragEnterEvent enterWeb(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MainForm, &enterWeb);
        QVERIFY(!enterWeb.isAccepted());
    }

    // A screen reader finds the status bar with its two panels and hears
    // the hint and the phases as the first one's name and the progress as
    // the second one's value, also while Edit scenery runs. (That it is
    // told of each change is seen over AT-SPI in the real-window test: this
    // platform has no screen reader to tell.)
    void screenReadersHearThePhaseAndTheProgress() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(MainForm);
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(MainForm->StatusBar);
        QVERIFY(window && bar);
        // Reached from the window down, as a screen reader walks it.
        std::function<bool(QAccessibleInterface*)> reaches = [&](QAccessibleInterface* at) {
            if (at == bar)
                return true;
            for (int i = 0; i < at->childCount(); ++i)
                if (at->child(i) && reaches(at->child(i)))
                    return true;
            return false;
        };
        QVERIFY(reaches(window));
        QCOMPARE(bar->role(), QAccessible::StatusBar);
        QCOMPARE(bar->childCount(), 2);
        QAccessibleInterface* phase = bar->child(0);
        QAccessibleInterface* progress = bar->child(1);
        QVERIFY(phase && progress);
        QCOMPARE(phase->role(), QAccessible::StaticText);
        QCOMPARE(phase->parent(), bar);
        QCOMPARE(bar->indexOfChild(progress), 1);
        QCOMPARE(progress->role(), QAccessible::ProgressBar);
        QCOMPARE(progress->text(QAccessible::Name), QString("Progress"));
        QAccessibleValueInterface* value = progress->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        QCOMPARE(value->currentValue().toInt(), 0);
        QCOMPARE(phase->text(QAccessible::Name), QString());
        const QRect panel = progress->rect();
        // The centre of the second panel's rectangle resolves to the progress child, so hit
        // testing matches the drawn panels.
        QCOMPARE(bar->childAt(panel.center().x(), panel.center().y()), progress);

        PointAt(MainForm->SaveBtn, {12, 12});
        QCOMPARE(phase->text(QAccessible::Name), QString("Save current file"));
        // 0.5 reads as 50 on the 0 to 100 scale, and as the text 50%.
        Progress = 0.5f;
        RedrawProgress();
        QCOMPARE(value->currentValue().toInt(), 50);
        QCOMPARE(progress->text(QAccessible::Value), QString("50%"));
        Progress = 0.0f;
        RedrawProgress();

        // An edit of a park large enough for the bar to move: what a screen
        // reader would read at each redraw of the bar, and at the end.
        WriteGame(Path("Large.SV4"), testkit::RealisticPark(400000, 3).Encoded());
        Progress = 0.0f;
        OpenThroughDialog(Path("Large.SV4"));
        QStringList phases;
        QList<int> values;
        // Each redraw still paints the bar, then notes the first panel's name whenever it changes,
        // and the value, which must equal PercentOf(Progress) at that moment.
        SetRedrawProgressPainter([&] {
            MainForm->PaintProgress();
            const QString name = phase->text(QAccessible::Name);
            if (phases.value(phases.size() - 1) != name)
                phases.append(name);
            values.append(value->currentValue().toInt());
            QCOMPARE(values.last(), PercentOf(Progress));
        });
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) { d->OKBtn->click(); });
        MainForm->EditSceneryItemClick();
        // The plain painter is put back before any check can fail and leave the recorder in place.
        SetRedrawProgressPainter([] { MainForm->PaintProgress(); });
        QVERIFY(*ok);
        // The bar is redrawn while decoding and encoding, not in between.
        QCOMPARE(phases, (QStringList{"Decoding", "Encoding"}));
        // At least four redraws, some with a value above zero, and the last back at 0.
        QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
        QVERIFY(*std::max_element(values.begin(), values.end()) > 0);
        QCOMPARE(values.last(), 0);
        QCOMPARE(phase->text(QAccessible::Name), QString("Done"));
        QCOMPARE(value->currentValue().toInt(), 0);
    }

    void fileOnTheCommandLineOpensAsOpenDoes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("saved game") << "Given Park.SV4" << true;
        QTest::newRow("no saved game") << "notes.txt" << true;
        QTest::newRow("missing") << "Gone.SV4" << false;
    }

    void fileOnTheCommandLineOpensAsOpenDoes() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        // Converted to UTF-8 bytes because Path takes a C string.
        const QString path = Path(name.toUtf8().constData());
        if (exists)
            WriteGame(path, name.endsWith(".SV4") ? SmallPark().Encoded() : std::vector<uint8_t>{'h', 'i', '\n'});
        // What each way leaves behind: title, summary, report, current name, work bytes and
        // whether Edit is enabled.
        struct Seen {
            QString title, summary, report, current;
            std::vector<uint8_t> work;
            bool editable = false;
        };
        auto seen = [](const std::shared_ptr<test::Report>& report) {
            return Seen{MainForm->windowTitle(), Summary(), report->text, CurrentName(),
                        Content(MainForm->Doc.WorkStream), MainForm->EditBtn->isEnabled()};
        };
        auto report = test::ReadNextReport();
        OpenThroughDialog(path);
        // Only the missing file gives a report; QTRY_ waits for it.
        if (!exists)
            QTRY_VERIFY(!report->text.isEmpty());
        const Seen byOpen = seen(report);
        test::CancelPendingAnswers();

        // A new window, so the command-line path starts from the same state the dialog path did.
        delete MainForm;
        CreateForms();
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        report = test::ReadNextReport();
        // encodeName gives the path's bytes in the local file encoding, as a shell would pass
        // them.
        QByteArray argument = QFile::encodeName(path);
        char program[] = "qmv-save-game-modifier";
        char* argv[] = {program, argument.data(), nullptr};
        // argc 2: the program name and the path.
        OpenFileArgument(2, argv);
        if (!exists)
            QTRY_VERIFY(!report->text.isEmpty());
        const Seen byArgument = seen(report);

        QCOMPARE(byArgument.title, byOpen.title);
        QCOMPARE(byArgument.summary, byOpen.summary);
        QCOMPARE(byArgument.report, byOpen.report);
        QCOMPARE(byArgument.current, byOpen.current);
        QCOMPARE(byArgument.editable, byOpen.editable);
        QVERIFY(byArgument.work == byOpen.work);
        // The title has the complete base name, or only the caption when the file is missing.
        QCOMPARE(byArgument.title, exists ? kCaption + " - " + QFileInfo(name).completeBaseName() : kCaption);
    }

    void noFileOnTheCommandLineOpensNothing() {
        char program[] = "qmv-save-game-modifier";
        char* argv[] = {program, nullptr};
        // argc 1: only the program name, so nothing is opened.
        OpenFileArgument(1, argv);
        QCOMPARE(MainForm->windowTitle(), kCaption);
        QVERIFY(!MainForm->EditBtn->isEnabled());
    }

    // A name that is no UTF-8 ("caf\xE9.SV4", written in Latin-1): the Open
    // dialog lists it (with U+FFFD for the byte) and opens it by a click and
    // Open or by a double click, dropping and the command line open it, and
    // Save writes back to it; no other name ever comes into being.
    void namesThatAreNoUtf8OpenAndSaveByTheirBytes_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("dialog, Open button") << "button";
        QTest::newRow("dialog, double click") << "double click";
        QTest::newRow("drop") << "drop";
        QTest::newRow("command line") << "argument";
    }

    void namesThatAreNoUtf8OpenAndSaveByTheirBytes() {
        QFETCH(QString, way);
        TempDir folder;
        // The name ends in a lone byte 0xE9, which is not valid UTF-8; the path is built and
        // written as bytes.
        const std::string bytes = (folder / "caf") + "\xE9.SV4";
        const std::vector<uint8_t> park = SmallPark().Encoded();
        test::WriteFile(bytes, park);
        test::WriteFile(folder / "plain.SV4", park);
        const QString shown = QString::fromUtf8("caf\xEF\xBF\xBD.SV4");
        // The raw names in the folder, compared before and after to show no new name came into
        // being.
        auto names = [&] {
            std::set<std::string> all;
            for (const auto& e : std::filesystem::directory_iterator(folder.Path()))
                all.insert(e.path().filename().native());
            return all;
        };
        const std::set<std::string> before = names();

        if (way == "drop") {
            QMimeData mime;
            // The URL is built by hand from the raw bytes, percent-encoded except for slashes, so
            // the byte reaches the window unchanged; QUrl::fromLocalFile would take a QString.
            mime.setData("text/uri-list", "file://" + QByteArray(bytes.data(), qsizetype(bytes.size()))
                                                          .toPercentEncoding("/") + "\r\n");
            QDragEnterEvent enter(QPoint(150, 70), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(MainForm, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPoint(150, 70), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(MainForm, &dropped);
        } else if (way == "argument") {
            std::string argument = bytes;
            char program[] = "qmv-save-game-modifier";
            char* argv[] = {program, argument.data(), nullptr};
            OpenFileArgument(2, argv);
        } else {
            QStringList listed;
            auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
                const std::unique_ptr<QDialog, void (*)(QDialog*)> closer(d, [](QDialog* dialog) {
                    if (dialog->isVisible())
                        dialog->reject();
                });
                d->setDirectory(Q(folder.Path().string()));
                auto* view = d->findChild<QAbstractItemView*>("listView");
                QVERIFY(view);
                QAbstractItemModel* model = view->model();
                // The dialog lists the folder on a thread of its own, which a
                // loaded machine may keep waiting for seconds.
                QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(view->rootIndex()), 2, 30000);
                QModelIndex odd;
                for (int i = 0; i < model->rowCount(view->rootIndex()); ++i) {
                    const QModelIndex at = model->index(i, 0, view->rootIndex());
                    listed.append(at.data().toString());
                    if (at.data().toString() == shown)
                        odd = at;
                }
                QVERIFY(odd.isValid());
                view->scrollTo(odd);
                const QPoint at = view->visualRect(odd).center();
                // A single click selects the entry; the double-click row then opens it, and the
                // other row presses Open once it is enabled.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                if (way == "double click") {
                    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                } else {
                    auto* buttons = d->findChild<QDialogButtonBox*>("buttonBox");
                    QVERIFY(buttons);
                    QPushButton* open = buttons->button(QDialogButtonBox::Open);
                    // Open is enabled only after the selection is taken; wait up to 30 seconds.
                    QTRY_VERIFY_WITH_TIMEOUT(open && open->isEnabled(), 30000);
                    open->click();
                }
            });
            MainForm->OpenItemClick();
            QVERIFY(*answered);
            listed.sort();
            QCOMPARE(listed, (QStringList{shown, "plain.SV4"}));
        }
        // The document keeps the exact bytes of the name.
        QCOMPARE(MainForm->Doc.CurrentFileName.native(), bytes);
        QCOMPARE(Content(MainForm->Doc.WorkStream), park);
        // The title shows U+FFFD for the byte.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - " + QString::fromUtf8("caf\xEF\xBF\xBD"));
        QVERIFY2(Summary().contains("sound saved game"), qPrintable(Summary()));

        // Edit, then Save with the name the dialog fills in: asked first,
        // since the file is there, and written to the same name.
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->setChecked(true);
            d->OKBtn->click();
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        bool asked = false;
        auto saved = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>([&](QMessageBox* box) {
                asked = true;
                box->button(QMessageBox::Yes)->click();
            });
            // Accepted with the name the dialog filled in.
            static_cast<QDialog*>(d)->accept();
        });
        MainForm->SaveItemClick();
        QVERIFY(*saved);
        QVERIFY(asked);
        QCOMPARE(MainForm->Doc.CurrentFileName.native(), bytes);
        // The save wrote to the same bytes of name; no other name appeared.
        QCOMPARE(names(), before);
        QCOMPARE(*test::ReadFile(bytes), Content(MainForm->Doc.WorkStream));
        QVERIFY(*test::ReadFile(bytes) != park);
    }

    void openLeavesTheProgressBarEmpty() {
        // Big enough for the decoder to report progress while Open works
        // out the summary.
        const QString path = Path("Large.SV4");
        WriteGame(path, testkit::RealisticPark(400000, 3).Encoded());
        // Making the park ran the encoder, which painted the bar.
        Progress = 0.0f;
        RedrawProgress();
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
        OpenThroughDialog(path);
        QVERIFY2(Summary().contains("sound saved game"), qPrintable(Summary()));
        // Working out the summary runs the decoder, yet Progress stays at zero.
        QCOMPARE(Progress, 0.0f);
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
        // The bar still works for Edit scenery.
        Progress = 0.5f;
        RedrawProgress();
        // 0.5 of 243 is 121.5, which draws 122 columns, as in progressBarPixels.
        QCOMPARE(BlueColumns(Surface(MainForm->StatusBar), 10).size(), 122);
        Progress = 0.0f;
    }

    void nothingStartsWhileEditSceneryRuns() {
        // A park big enough for the codec to report progress.
        const auto park = testkit::RealisticPark(400000, 7);
        const QString path = Path("Big.SV4");
        const QString other = Path("Other.SV4");
        WriteGame(path, park.Encoded());
        WriteGame(other, SmallPark().Encoded());
        MainForm->OpenDroppedFile(path);

        // Any dialog or report that shows up during the command is a command
        // that started: note it and close it.
        QStringList started;
        bool ranDuringPhase = false;
        bool closedDuringPhase = false;
        // Runs inside the edit: records whether the document is busy, then fires every command
        // while a 1 ms timer rejects any modal dialog that appears and notes its name.
        auto interfere = [&] {
            ranDuringPhase = MainForm->Doc.Busy();
            auto* watchdog = new QTimer(MainForm);
            QObject::connect(watchdog, &QTimer::timeout, [&started] {
                if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    started.append(d->objectName());
                    d->reject();
                }
            });
            watchdog->start(1);
            // Clicks, Alt+X, menu items, a drop and the close box.
            for (QToolButton* b : {MainForm->OpenBtn, MainForm->SaveBtn, MainForm->EditBtn, MainForm->ExitBtn})
                QTest::mouseClick(b, Qt::LeftButton);
            QTest::keyClick(MainForm, Qt::Key_X, Qt::AltModifier);
            for (QAction* a : {MainForm->OpenItem, MainForm->SaveItem, MainForm->EditSceneryItem, MainForm->About1,
                               MainForm->ExitItem})
                a->trigger();
            MainForm->OpenDroppedFile(other);
            MainForm->close();
            // close() during the edit must not hide the window yet.
            closedDuringPhase = !MainForm->isVisible();
            // Deleted before returning so it cannot fire once the edit is done.
            delete watchdog;
        };
        auto ok = test::WhenShown<TEditSceneryDlg>([&](TEditSceneryDlg* d) {
            d->CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse)->setChecked(true);
            d->OKBtn->click();
            // Runs when the command first lets events run.
            QTimer::singleShot(0, MainForm, interfere);
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        QVERIFY(ranDuringPhase);
        // No command started a dialog while the edit ran.
        QCOMPARE(started, QStringList());
        QVERIFY(!closedDuringPhase);
        // Dropping Other.SV4 during the edit opened nothing.
        QCOMPARE(CurrentName(), path);
        // The command ran to its end on the document it started with...
        SceneryOptions options;
        options.MineShaftToHouse = true;
        const auto expected = Converted(park.Decoded(), options);
        const auto decoded = testkit::DecodeBytes(Content(MainForm->Doc.WorkStream));
        QCOMPARE(decoded.size(), expected.size());
        QVERIFY(std::equal(decoded.begin(), decoded.end() - 4, expected.begin()));
        // ...and the close box took effect after it.
        QTRY_VERIFY(!MainForm->isVisible());
    }
};

// Creates the application object and runs every private slot in turn, with init before and cleanup
// after each.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
