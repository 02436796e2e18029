// The Edit Scenery dialog and the About box: result codes, kept state,
// layout, keys, and the About text.

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "dialogs/About.h"
#include "dialogs/EditScenery.h"

using namespace qmv;

namespace {

// Runs action on the dialog once exec() has shown it; returns exec's result.
int ExecWith(QDialog* dialog, const std::function<void()>& action) {
    QTimer::singleShot(0, dialog, [dialog, action] {
        QVERIFY(dialog->isVisible());
        action();
    });
    return dialog->exec();
}

void CloseBox(QWidget* w) {
    QCloseEvent close;
    QApplication::sendEvent(w, &close);
}

// Where the focus goes with Tab, from the first control on.
QList<QWidget*> TabChain(QDialog* dialog, QWidget* first, int count) {
    QList<QWidget*> chain;
    ExecWith(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        first->setFocus();
        chain.append(QApplication::focusWidget());
        for (int i = 1; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain.append(QApplication::focusWidget());
        }
        dialog->done(2);
    });
    return chain;
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    void editSceneryLayout() {
        TEditSceneryDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("Edit Scenery Dialog"));
        QCOMPARE(dlg.size(), QSize(313, 214));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(!(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const struct {
            QCheckBox* box;
            const char* caption;
            QPoint at;
        } boxes[] = {
            {dlg.MakeRoadsCheckBox, "Convert double wide tarmac paths to roads", {24, 16}},
            {dlg.SphinxToHouseCheckBox, "Convert Sphinx to house", {24, 40}},
            {dlg.MineShaftToHouseCheckBox, "Convert mine shaft to house", {24, 64}},
            {dlg.RepairVandalismCheckBox, "Repair Vandalized objects", {24, 88}},
        };
        for (const auto& b : boxes) {
            QCOMPARE(b.box->text(), QString(b.caption));
            QCOMPARE(b.box->pos(), b.at);
            QCOMPARE(b.box->height(), 17);
            QVERIFY(!b.box->isChecked());
            // The whole caption can be read.
            QVERIFY(b.box->width() >= b.box->sizeHint().width());
            QVERIFY(b.box->geometry().right() < dlg.width());
        }
        QCOMPARE(dlg.OKBtn->text(), QString("OK"));
        QCOMPARE(dlg.OKBtn->geometry(), QRect(79, 180, 75, 25));
        QCOMPARE(dlg.CancelBtn->text(), QString("Cancel"));
        QCOMPARE(dlg.CancelBtn->geometry(), QRect(159, 180, 75, 25));
        QVERIFY(dlg.OKBtn->isDefault());
        QCOMPARE(TabChain(&dlg, dlg.OKBtn, 7),
                 (QList<QWidget*>{dlg.OKBtn, dlg.CancelBtn, dlg.MakeRoadsCheckBox, dlg.SphinxToHouseCheckBox,
                                  dlg.MineShaftToHouseCheckBox, dlg.RepairVandalismCheckBox, dlg.OKBtn}));
    }

    void editSceneryResults_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << 1;
        QTest::newRow("Enter") << "Enter" << 1;
        QTest::newRow("Cancel") << "Cancel" << 2;
        QTest::newRow("Escape") << "Escape" << 2;
        QTest::newRow("close box") << "close box" << 2;
    }

    void editSceneryResults() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TEditSceneryDlg dlg;
        const int got = ExecWith(&dlg, [&] {
            if (how == "OK")
                QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
            else if (how == "Enter")
                QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
            else if (how == "Cancel")
                QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
            else if (how == "Escape")
                QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
            else
                CloseBox(&dlg);
        });
        QCOMPARE(got, result);
        QVERIFY(!dlg.isVisible());
    }

    void editSceneryKeepsItsBoxes() {
        TEditSceneryDlg dlg;
        // Changed, then cancelled: still changed at the next showing.
        QCOMPARE(ExecWith(&dlg,
                          [&] {
                              QTest::mouseClick(dlg.SphinxToHouseCheckBox, Qt::LeftButton);
                              QTest::mouseClick(dlg.RepairVandalismCheckBox, Qt::LeftButton);
                              QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
                          }),
                 2);
        bool seen[4] = {};
        QCOMPARE(ExecWith(&dlg,
                          [&] {
                              seen[0] = dlg.MakeRoadsCheckBox->isChecked();
                              seen[1] = dlg.SphinxToHouseCheckBox->isChecked();
                              seen[2] = dlg.MineShaftToHouseCheckBox->isChecked();
                              seen[3] = dlg.RepairVandalismCheckBox->isChecked();
                              QTest::mouseClick(dlg.RepairVandalismCheckBox, Qt::LeftButton);
                              QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
                          }),
                 1);
        QCOMPARE(QList<bool>(seen, seen + 4), (QList<bool>{false, true, false, true}));
        QVERIFY(dlg.SphinxToHouseCheckBox->isChecked());
        QVERIFY(!dlg.RepairVandalismCheckBox->isChecked());
    }

    void dialogsAreCentredOnceThenStayWhereLeft() {
        TEditSceneryDlg dlg;
        ExecWith(&dlg, [&] { dlg.done(2); });
        const QRect screen = dlg.screen()->availableGeometry();
        QVERIFY(qAbs(dlg.frameGeometry().center().x() - screen.center().x()) <= 4);
        QVERIFY(qAbs(dlg.frameGeometry().center().y() - screen.center().y()) <= 4);
        const QPoint moved = dlg.pos() + QPoint(-100, 50);
        ExecWith(&dlg, [&] {
            dlg.move(moved);
            dlg.done(2);
        });
        QPoint shownAt;
        ExecWith(&dlg, [&] {
            shownAt = dlg.pos();
            dlg.done(2);
        });
        QCOMPARE(shownAt, moved);
    }

    void aboutLayout() {
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QString(" About QMV Save Game Modifier"));
        QCOMPARE(box.size(), QSize(298, 280));
        QCOMPARE(box.minimumSize(), box.maximumSize());
        QCOMPARE(box.Panel1->geometry(), QRect(8, 8, 281, 129));
        QCOMPARE(box.ProgramIcon->parentWidget(), box.Panel1);
        QCOMPARE(box.ProgramIcon->geometry(), QRect(8, 8, 137, 113));
        const QImage picture = box.ProgramIcon->pixmap().toImage();
        QCOMPARE(picture.size(), QSize(136, 112));
        QCOMPARE(DrawAboutPicture().format(), QImage::Format_RGB888);
        QCOMPARE(box.OKButton->geometry(), QRect(120, 250, 65, 23));
        QVERIFY(box.OKButton->isDefault());
        QCOMPARE(box.Memo1->geometry(), QRect(8, 160, 281, 81));
        QCOMPARE(box.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!box.Memo1->isReadOnly());
        QCOMPARE(TabChain(&box, box.OKButton, 3), (QList<QWidget*>{box.OKButton, box.Memo1, box.OKButton}));

        QCOMPARE(box.ProductName->text(), QString("QMV Save Game Modifier"));
        QCOMPARE(box.Version->text(), QString("Version 1.01"));
        QCOMPARE(box.Author->text(), QString("The QMV Save Game Modifier authors"));
        QVERIFY(box.Copyright->text().startsWith(QString::fromUtf8("Copyright \u00a9")));
        // Beside the picture, inside the panel, one below the other.
        int bottom = 0;
        for (QLabel* label : {box.ProductName, box.Version, box.Copyright, box.Author}) {
            QCOMPARE(label->parentWidget(), box.Panel1);
            const QRect r = label->geometry();
            QVERIFY2(r.left() >= box.ProgramIcon->geometry().right() && r.right() < box.Panel1->width() - 1 &&
                         r.top() >= bottom && r.bottom() < box.Panel1->height() - 1,
                     qPrintable(label->text()));
            QVERIFY(label->sizeHint().width() <= r.width() || label->wordWrap());
            bottom = r.bottom();
        }
    }

    void aboutText() {
        TAboutBox box;
        const QString text = box.Memo1->toPlainText();
        QVERIFY(!text.contains('\n'));
        // Five sentences, each followed by exactly two spaces.
        const QStringList sentences = text.split(QRegularExpression("(?<=\\.)  "), Qt::SkipEmptyParts);
        QCOMPARE(sentences.size(), 5);
        QVERIFY(text.endsWith(".  "));
        QVERIFY(!text.contains("   "));
        QCOMPARE(sentences[2], QString("This program allows the user to make some changes to the scenery elements in "
                                       "a saved game."));
        QVERIFY(text.contains("This program allows the user to make some changes to the scenery elements in a "
                              "saved game.  "));
        for (const char* phrase : {"a commercial theme-park simulation game", "its copyright holder", "its distributor",
                                   "its expansion pack"})
            QVERIFY2(text.contains(phrase), phrase);

        // Filled once: text typed in stays, and nothing is appended again.
        const int first = ExecWith(&box, [&] {
            QCOMPARE(box.focusWidget(), box.OKButton);
            box.Memo1->setFocus();
            QTest::keyClick(box.Memo1, Qt::Key_Return); // a new line, not OK
            QTest::keyClicks(box.Memo1, "note");
            QVERIFY(box.isVisible());
            QTest::mouseClick(box.OKButton, Qt::LeftButton);
        });
        QCOMPARE(first, 1);
        const QString edited = box.Memo1->toPlainText();
        QVERIFY(edited.contains("note"));
        QCOMPARE(edited.size(), text.size() + 5);
        ExecWith(&box, [&] { box.done(1); });
        QCOMPARE(box.Memo1->toPlainText(), edited);
    }

    void aboutKeys_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter on OK") << "Enter" << 1;
        QTest::newRow("click OK") << "OK" << 1;
        QTest::newRow("close box") << "close box" << 2;
    }

    void aboutKeys() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TAboutBox box;
        bool openAfterEscape = false;
        const int got = ExecWith(&box, [&] {
            box.OKButton->setFocus();
            // No button answers Escape.
            QTest::keyClick(box.OKButton, Qt::Key_Escape);
            openAfterEscape = box.isVisible();
            if (how == "Enter")
                QTest::keyClick(box.OKButton, Qt::Key_Return);
            else if (how == "OK")
                QTest::mouseClick(box.OKButton, Qt::LeftButton);
            else
                CloseBox(&box);
        });
        QVERIFY(openAfterEscape);
        QCOMPARE(got, result);
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
