// The main window in the offscreen platform: start state, hints, every
// command's way in, the progress bar's pixels, a whole Open/Edit/Save, the
// error report, dropping a file, and commands refused while Edit scenery
// runs.

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QFrame>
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
#include "app/main.h"
#include "dialogs/About.h"
#include "dialogs/EditScenery.h"
#include "savegame/Progress.h"
#include "scenery/Scenery.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/app/WindowTest.h"
#include "tests/support/Files.h"

using namespace qmv;
using qmv::test::TempDir;

namespace {

const QString kCaption = "QMV Save Game Modifier";
const QRgb kBlue = qRgb(0, 0, 255);

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A park with one element for each conversion, on tiles of their own.
testkit::SavedGameBuilder SmallPark() {
    testkit::SavedGameBuilder park;
    park.Tile(0).push_back(testkit::PathElement(0x10, 0x00, 0x30)); // tarmac
    park.Tile(1).push_back(testkit::SceneryElement(kSphinx));
    park.Tile(2).push_back(testkit::PathElement(0x00, 0x09, 0x00)); // vandalized
    park.Tile(3).push_back(testkit::SceneryElement(kMineShaft));
    park.Trailing() = {1, 2, 3, 4, 5, 6, 7, 8};
    return park;
}

std::vector<uint8_t> Converted(const std::vector<uint8_t>& decoded, const SceneryOptions& options) {
    MemoryStream stream;
    stream.Assign(decoded.data(), decoded.size());
    ConvertScenery(stream, options);
    return {stream.Data(), stream.Data() + stream.Size()};
}

std::vector<uint8_t> Content(const MemoryStream& s) { return {s.Data(), s.Data() + s.Size()}; }

// Pixels of the main window as they are on its surface now, without a
// repaint: what the user sees.
QImage Surface(QWidget* w) {
    const QPoint origin = w->mapTo(w->window(), QPoint(0, 0));
    return w->screen()
        ->grabWindow(w->window()->winId(), origin.x(), origin.y(), w->width(), w->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Blue columns along row y.
QList<int> BlueColumns(const QImage& image, int y) {
    QList<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == kBlue)
            columns.append(x);
    return columns;
}

void PointAt(QWidget* w, QPoint local) {
    QCursor::setPos(w->mapToGlobal(local));
    ApplicationHints().Idle();
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;
    QString Path(const char* name) { return Q(dir_ / name); }
    void WriteGame(const QString& path, const std::vector<uint8_t>& bytes) {
        test::WriteFile(path.toStdString(), bytes);
    }
    // Opens path through the Open dialog.
    void OpenThroughDialog(const QString& path) {
        auto answered = test::AnswerFileDialog(path);
        MainForm->OpenItemClick();
        QVERIFY(*answered);
    }
    QString FirstPanel() const { return MainForm->StatusBar->Panels[0].Text; }

private slots:
    void initTestCase() {
        KeepNoSettings();
        InitialiseApplication();
    }

    void init() {
        CreateForms();
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
        Progress = 0.0f;
    }

    void cleanup() {
        test::CancelPendingAnswers();
        delete MainForm;
        QVERIFY(MainForm == nullptr && AboutBox == nullptr && EditSceneryDlg == nullptr);
    }

    void startState() {
        QCOMPARE(QCoreApplication::applicationName(), kCaption);
        QCOMPARE(MainForm->windowTitle(), kCaption);
        QCOMPARE(MainForm->Doc.BaseCaption, kCaption);
        QVERIFY(MainForm->Doc.CurrentFileName.isEmpty());
        QCOMPARE(MainForm->Doc.WorkStream.Size(), 0);
        for (QAction* a : {MainForm->OpenItem, MainForm->ExitItem, MainForm->About1})
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        for (QToolButton* b : {MainForm->OpenBtn, MainForm->ExitBtn})
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!MainForm->SaveItem->isEnabled());
        QVERIFY(!MainForm->SaveBtn->isEnabled());
        QVERIFY(!MainForm->EditSceneryItem->isEnabled());
        QVERIFY(!MainForm->EditBtn->isEnabled());
        QCOMPARE(FirstPanel(), QString());
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
        QVERIFY(!AboutBox->isVisible());
        QVERIFY(!EditSceneryDlg->isVisible());
        QCOMPARE(MainForm->focusWidget(), MainForm->SpeedPanel);

        // Centred on the screen, give or take the frame, which is not known
        // before the first showing; fixed in size.
        const QRect screen = MainForm->screen()->availableGeometry();
        const QRect frame = MainForm->frameGeometry();
        const QSize margins = frame.size() - MainForm->size();
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= margins.width() / 2 + 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= margins.height() / 2 + 1);
        QCOMPARE(MainForm->minimumSize(), MainForm->maximumSize());

        // The window's icon is the program's picture.
        const QImage icon(":/qmv/qmv-save-game-modifier.png");
        QCOMPARE(icon.size(), QSize(256, 256));
        QCOMPARE(MainForm->windowIcon().pixmap(256).toImage().convertToFormat(icon.format()), icon);
    }

    void layout() {
        QWidget* client = MainForm->centralWidget();
        QCOMPARE(client->size(), QSize(328, 139));
        QCOMPARE(client->mapTo(MainForm, QPoint(0, 0)), QPoint(0, MainForm->menuBar()->height()));
        QCOMPARE(MainForm->SpeedPanel->geometry(), QRect(0, 0, 328, 30));
        QCOMPARE(MainForm->StatusBar->geometry(), QRect(0, 120, 328, 19));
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
            QVERIFY(b.button->text().isEmpty());
            // Two images: the disabled one is not the enabled one.
            const QIcon icon = b.button->icon();
            QVERIFY(icon.pixmap(16, QIcon::Normal).toImage() != icon.pixmap(16, QIcon::Disabled).toImage());
        }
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
        const auto original = hints.OnHint;
        hints.OnHint = [&] {
            ++shown;
            original();
        };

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
        MainForm->SetStatusText("Done");
        hints.Idle();
        QCOMPARE(FirstPanel(), QString("Done"));
        PointAt(MainForm->SaveBtn, {12, 12});
        QCOMPARE(FirstPanel(), QString("Save current file"));
        hints.OnHint = original;
    }

    void hintsFollowThePointer() {
        // Through the real path: pointer events, then the idle-time work.
        QCursor::setPos(MainForm->OpenBtn->mapToGlobal(QPoint(12, 12)));
        QTest::mouseMove(MainForm->OpenBtn, QPoint(12, 12));
        QTRY_COMPARE(FirstPanel(), QString("Open a file"));
        QCursor::setPos(MainForm->SpeedPanel->mapToGlobal(QPoint(250, 15)));
        QTest::mouseMove(MainForm->SpeedPanel, QPoint(250, 15));
        QTRY_COMPARE(FirstPanel(), QString());
    }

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
        MainForm->OpenDroppedFile(park);
        QVERIFY(MainForm->SaveBtn->isEnabled());

        QString shown;
        auto answered = test::WhenShown<QDialog>([&](QDialog* d) {
            shown = d->objectName();
            d->reject();
        });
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
        QTest::keyClick(MainForm, Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(MainForm->Help1->isVisible());
        QTest::keyClick(MainForm->Help1, Qt::Key_A);
        QTRY_VERIFY(*answered);
        QCOMPARE(shown, QString("AboutBox"));
    }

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
        for (int y : {3, 10, 17})
            QCOMPARE(BlueColumns(now, y), expected);
        QVERIFY(BlueColumns(now, 2).isEmpty());
        QVERIFY(BlueColumns(now, 18).isEmpty());
        const QRgb face = MainForm->StatusBar->palette().color(QPalette::Button).rgb();
        for (int x = 83 + blue; x < 326; ++x)
            QCOMPARE(now.pixel(x, 10), face);
        // The status bar's own repaint draws the same.
        const QImage repainted = MainForm->StatusBar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(BlueColumns(repainted, 10), expected);
        Progress = 0.0f;
    }

    void progressBarRoundsHalvesToEven() {
        // 241 wide: 120.5 gives 120.
        Progress = 0.5f;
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
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest");
        QCOMPARE(MainForm->Doc.CurrentFileName, source);
        QVERIFY(MainForm->SaveItem->isEnabled() && MainForm->SaveBtn->isEnabled());
        QVERIFY(MainForm->EditSceneryItem->isEnabled() && MainForm->EditBtn->isEnabled());

        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) {
            d->MakeRoadsCheckBox->setChecked(true);
            d->RepairVandalismCheckBox->setChecked(true);
            QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        QCOMPARE(FirstPanel(), QString("Done"));
        QVERIFY(BlueColumns(Surface(MainForm->StatusBar), 10).isEmpty());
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
        QCOMPARE(offered, source);
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Forest roads");
        QCOMPARE(MainForm->Doc.CurrentFileName, target);

        const auto written = test::ReadFile(target.toStdString());
        QVERIFY(written.has_value());
        QCOMPARE(*written, Content(MainForm->Doc.WorkStream));
        SceneryOptions options;
        options.MakeRoads = true;
        options.RepairVandalism = true;
        const auto expected = Converted(park.Decoded(), options);
        auto decoded = testkit::DecodeBytes(*written);
        QCOMPARE(decoded.size(), expected.size());
        // All but the inner value, which the encoder refreshes.
        QVERIFY(std::equal(decoded.begin(), decoded.end() - 4, expected.begin()));
        QVERIFY(decoded != park.Decoded());
        // The source file is untouched.
        QCOMPARE(*test::ReadFile(source.toStdString()), park.Encoded());
    }

    void openDialogRemembersItsPath() {
        const QString first = Path("First.SV4");
        WriteGame(first, SmallPark().Encoded());
        // The saved-game type is chosen at first.
        QCOMPARE(MainForm->OpenDialog->nameFilters(), (QStringList{"All Files (*.*)", "QMV saved game (*.SV4)"}));
        QCOMPARE(MainForm->OpenDialog->selectedNameFilter(), QString("QMV saved game (*.SV4)"));
        QCOMPARE(MainForm->SaveDialog->nameFilters(), (QStringList{"All Files (*.*)", "QMV save games (*.SV4)"}));
        QCOMPARE(MainForm->SaveDialog->selectedNameFilter(), QString("QMV save games (*.SV4)"));
        QVERIFY(!MainForm->SaveDialog->testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(MainForm->SaveDialog->defaultSuffix().isEmpty());

        OpenThroughDialog(first);
        QString offered;
        auto again = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            offered = d->selectedFiles().value(0);
            d->reject();
        });
        MainForm->OpenItemClick();
        QVERIFY(*again);
        QCOMPARE(offered, first);
        // Cancelling changed nothing.
        QCOMPARE(MainForm->windowTitle(), kCaption + " - First");
        QCOMPARE(MainForm->Doc.CurrentFileName, first);
    }

    void savingOverAFileAsksFirst() {
        const QString source = Path("Mine.SV4");
        const QString other = Path("Precious.SV4");
        WriteGame(source, SmallPark().Encoded());
        WriteGame(other, {9, 9, 9});
        MainForm->OpenDroppedFile(source);

        // Declined: back in the dialog, which is then cancelled.
        QString question;
        bool backInDialog = false;
        auto answered = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            test::WhenShown<QMessageBox>([&, d](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::No)->click();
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
            d->setDirectory(Q(dir_.Path().string()));
            QVERIFY(QTest::qWaitForWindowActive(d));
            name->setFocus();
            popup = name->completer()->popup();
            QTest::keyClicks(name, "Typ");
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
        QVERIFY(!popup->isVisible());
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Typed");
    }

    void fileTypesListTheRightFiles() {
        TempDir folder;
        for (const char* name : {"README", "park.SV4", "other.sv4", "notes.txt"})
            test::WriteFile(folder / name, {1});
        QFileDialog* dialog = MainForm->SaveDialog;
        dialog->setDirectory(Q(folder.Path().string()));
        auto* model = dialog->findChild<QFileSystemModel*>();
        QVERIFY(model);
        auto listed = [&] {
            QStringList names;
            const QModelIndex root = model->index(Q(folder.Path().string()));
            for (int i = 0; i < model->rowCount(root); ++i)
                names.append(model->index(i, 0, root).data().toString());
            names.sort();
            return names;
        };
        QTRY_COMPARE(listed(), (QStringList{"other.sv4", "park.SV4"}));

        // All files, with a dot or without; the typed name stays as typed.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        name->setText("Forest.SV4");
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        QVERIFY(types);
        types->setCurrentIndex(0);
        emit types->activated(0);
        QTRY_COMPARE(listed(), (QStringList{"README", "notes.txt", "other.sv4", "park.SV4"}));
        QCOMPARE(name->text(), QString("Forest.SV4"));
        types->setCurrentIndex(1);
        emit types->activated(1);
        QTRY_COMPARE(listed(), (QStringList{"other.sv4", "park.SV4"}));
    }

    void errorReportForAMissingFile() {
        const QString present = Path("Present.SV4");
        WriteGame(present, SmallPark().Encoded());
        OpenThroughDialog(present);

        const QString missing = Path("Missing.SV4");
        auto report = test::ReadNextReport();
        OpenThroughDialog(missing);
        QCOMPARE(report->title, kCaption);
        QCOMPARE(report->text, "Cannot open file " + missing + ".");
        QCOMPARE(report->icon, QMessageBox::Critical);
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
        auto ok = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) { d->OKBtn->click(); });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        QCOMPARE(report->text, QString("The park map in this file is incomplete; nothing was changed."));
        QCOMPARE(Content(MainForm->Doc.WorkStream), (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
        QVERIFY(MainForm->SaveBtn->isEnabled());
    }

    void dropOpensTheFile() {
        const QString path = Path("Dropped Park.SV4");
        WriteGame(path, SmallPark().Encoded());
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
        QCOMPARE(MainForm->Doc.CurrentFileName, path);
        QVERIFY(MainForm->EditBtn->isEnabled());
        QCOMPARE(Content(MainForm->Doc.WorkStream), SmallPark().Encoded());

        // A missing file: the same report as Open gives.
        const QString missing = Path("Gone.SV4");
        auto report = test::ReadNextReport();
        QVERIFY(drop(missing));
        QTRY_COMPARE(report->text, "Cannot open file " + missing + ".");
        QCOMPARE(MainForm->windowTitle(), kCaption + " - Dropped Park");

        // Several files, or something that is not a file, are not taken.
        QMimeData two;
        two.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(path)});
        QDragEnterEvent enterTwo(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MainForm, &enterTwo);
        QVERIFY(!enterTwo.isAccepted());
        QMimeData web;
        web.setUrls({QUrl("https://example.org/park.SV4")});
        QDragEnterEvent enterWeb(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(MainForm, &enterWeb);
        QVERIFY(!enterWeb.isAccepted());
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
            closedDuringPhase = !MainForm->isVisible();
            delete watchdog;
        };
        auto ok = test::WhenShown<TEditSceneryDlg>([&](TEditSceneryDlg* d) {
            d->MineShaftToHouseCheckBox->setChecked(true);
            d->OKBtn->click();
            // Runs when the command first lets events run.
            QTimer::singleShot(0, MainForm, interfere);
        });
        MainForm->EditSceneryItemClick();
        QVERIFY(*ok);
        QVERIFY(ranDuringPhase);
        QCOMPARE(started, QStringList());
        QVERIFY(!closedDuringPhase);
        QCOMPARE(MainForm->Doc.CurrentFileName, path);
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

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
