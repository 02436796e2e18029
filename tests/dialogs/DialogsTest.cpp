// The Edit Scenery dialog and the About box: result codes, kept state,
// layout, keys, and the About text.

#include <QAccessible>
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

#include "description/Conversions.h"
#include "dialogs/About.h"
#include "dialogs/EditScenery.h"
#include "dialogs/ParkMapView.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "testkit/SavedGameBuilder.h"

using namespace qmv;

namespace {

// Runs action on the dialog once exec() has shown it; returns exec's result.
int ExecWith(QDialog* dialog, const std::function<void()>& action) {
    // The zero-delay timer fires once `exec` has entered its event loop. With the dialog as
    // context, the callback is dropped if the dialog is destroyed first. `action` must end the
    // dialog, or `exec` does not return.
    QTimer::singleShot(0, dialog, [dialog, action] {
        QVERIFY(dialog->isVisible());
        action();
    });
    // The result is the code the dialog ended with; these tests expect 1 for the OK routes and 2
    // for the cancel routes.
    return dialog->exec();
}

void CloseBox(QWidget* w) {
    // A close event sent straight to the widget, as the title bar's close box would send it; the
    // tests expect it to end the dialog with 2.
    QCloseEvent close;
    QApplication::sendEvent(w, &close);
}

// Where the focus goes with Tab, from the first control on.
QList<QWidget*> TabChain(QDialog* dialog, QWidget* first, int count) {
    // Returns `count` widgets starting with `first`. Asking for one more than the chain length
    // shows the wrap: 7 entries over six controls end back at OK.
    QList<QWidget*> chain;
    ExecWith(dialog, [&] {
        // Key clicks only move the focus once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        first->setFocus();
        chain.append(QApplication::focusWidget());
        for (int i = 1; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain.append(QApplication::focusWidget());
        }
        // Ends `exec` so that `TabChain` returns.
        dialog->done(2);
    });
    return chain;
}

// A small park with a tile for each conversion, and an untouched path.
testkit::SavedGameBuilder SmallPark() {
    using testkit::PathElement;
    using testkit::SceneryElement;
    // Tiles are indexed row * `kMapSide` + column: `kMapSide` + 3 is row 1, column 3, and 5 *
    // `kMapSide` + 7 is row 5, column 7, the tiles probed later.
    testkit::SavedGameBuilder park;
    park.Tile(0) = {PathElement(0x10, 0x00, 0x30)};                          // road conversion
    park.Tile(1) = {PathElement(0x10, 0x00, 0x40)};                          // nothing
    park.Tile(2) = {PathElement(0x20, 0x0C, 0x30)};                          // repair
    park.Tile(kMapSide + 3) = {PathElement(0x10, 0x00, 0x20), SceneryElement(kSphinx)};
    park.Tile(5 * kMapSide + 7) = {SceneryElement(kMineShaft)};
    return park;
}

// Inspects the bytes as if read from a file named "park.SV4".
FileFacts FactsOf(const std::vector<uint8_t>& bytes) { return Inspect(bytes.data(), bytes.size(), "park.SV4"); }

const FileFacts& SoundFacts() {
    // Built once on first use and shared by every test that needs a sound saved game with a map.
    static const FileFacts facts = FactsOf(SmallPark().Encoded());
    return facts;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Positional: the four values follow the order of the aggregates used below, so {true, false,
// false, false} means only `MakeRoads`.
SceneryOptions BoxesOf(const TEditSceneryDlg& dlg) {
    return {dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->isChecked(),
            dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)->isChecked(),
            dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse)->isChecked(),
            dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)->isChecked()};
}

void MoveTo(QWidget* w, QPoint at) {
    // A button-less move sent straight to the widget, so hover handling runs without a real
    // cursor.
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void Leave(QWidget* w) {
    // A bare Leave event, as when the pointer leaves the widget.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// The middle of a tile, in the widget's pixels.
QPoint TileCentre(ParkMapView* view, int row, int column) {
    // `PixelsPerTile` is in device pixels, so it is divided by the ratio to give widget pixels:
    // with 4 device pixels a tile at ratio 2, tile (1, 3) has its centre at (7, 3).
    const double ppt = view->PixelsPerTile() / view->devicePixelRatioF();
    return QPoint(static_cast<int>((column + 0.5) * ppt), static_cast<int>((row + 0.5) * ppt));
}

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The map sits at x = 313 with a 16-pixel right margin. The height is the larger of 214 and
    // the notice's bottom plus 8. The size is fixed (minimum equals maximum), and there are no
    // minimize or maximize buttons.
    void editSceneryLayout() {
        TEditSceneryDlg dlg;
        QCOMPARE(dlg.windowTitle(), QString("Edit Scenery Dialog"));
        // The designed 313 x 214 area, and the map to its right.
        const QRect map = dlg.ParkMapPanel->geometry();
        QCOMPARE(map.left(), 313);
        QCOMPARE(dlg.width(), 313 + map.width() + 16);
        QCOMPARE(dlg.height(), std::max(214, dlg.ParkMapPanel->Notice->geometry().bottom() + 1 + 8));
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
        QVERIFY(!(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        const struct {
            QCheckBox* box;
            const char* caption;
            QPoint at;
        } boxes[] = {
            {dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), "Convert double wide tarmac paths to roads", {24, 16}},
            {dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse), "Convert Sphinx to house", {24, 40}},
            {dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse), "Convert mine shaft to house", {24, 64}},
            {dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), "Repair Vandalized objects", {24, 88}},
        };
        for (const auto& b : boxes) {
            QCOMPARE(b.box->text(), QString(b.caption));
            // The boxes stand 24 pixels apart downward from y = 16, all at x = 24.
            QCOMPARE(b.box->pos(), b.at);
            QCOMPARE(b.box->height(), 17);
            QVERIFY(!b.box->isChecked());
            // The whole caption can be read.
            QVERIFY(b.box->width() >= b.box->sizeHint().width());
            // Each caption fits its box and ends left of x = 313, where the map begins.
            QVERIFY(b.box->geometry().right() < 313);
        }
        // A box for every row of the table, named and captioned as the row says.
        QCOMPARE(dlg.findChildren<QCheckBox*>().size(), qsizetype(Conversions.size()));
        for (size_t i = 0; i < Conversions.size(); ++i) {
            QCheckBox* box = dlg.findChild<QCheckBox*>(Conversions[i].checkBox);
            QVERIFY(box);
            QCOMPARE(box, dlg.CheckBoxes[i]);
            QCOMPARE(box->text(), QString::fromUtf8(Conversions[i].Caption()));
        }
        QCOMPARE(dlg.OKBtn->text(), QString("OK"));
        QCOMPARE(dlg.OKBtn->geometry(), QRect(79, 180, 75, 25));
        QCOMPARE(dlg.CancelBtn->text(), QString("Cancel"));
        QCOMPARE(dlg.CancelBtn->geometry(), QRect(159, 180, 75, 25));
        QVERIFY(dlg.OKBtn->isDefault());
        // Without a map, the panel is not in the chain: OK, Cancel, the four boxes, then back to
        // OK.
        QCOMPARE(TabChain(&dlg, dlg.OKBtn, 7),
                 (QList<QWidget*>{dlg.OKBtn, dlg.CancelBtn, dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads),
                                  dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
                                  dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse),
                                  dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), dlg.OKBtn}));
    }

    // Enter answers like OK because OK is the default button; Escape and the close box answer like
    // Cancel.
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
        // Every route hides the dialog once `exec` returns.
        QVERIFY(!dlg.isVisible());
    }

    // Showing the dialog does not reset the boxes, so a cancelled change is still there at the
    // next showing.
    void editSceneryKeepsItsBoxes() {
        TEditSceneryDlg dlg;
        // Changed, then cancelled: still changed at the next showing.
        QCOMPARE(ExecWith(&dlg,
                          [&] {
                              QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse), Qt::LeftButton);
                              QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), Qt::LeftButton);
                              QTest::keyClick(dlg.focusWidget(), Qt::Key_Escape);
                          }),
                 2);
        // Records the boxes as the second showing finds them, before that showing changes them.
        bool seen[4] = {};
        QCOMPARE(ExecWith(&dlg,
                          [&] {
                              seen[0] = dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads)->isChecked();
                              seen[1] = dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)->isChecked();
                              seen[2] = dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse)->isChecked();
                              seen[3] = dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)->isChecked();
                              QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), Qt::LeftButton);
                              QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
                          }),
                 1);
        // Sphinx and Repair were ticked in the cancelled showing and are still ticked; the second
        // showing then unticks Repair and is accepted.
        QCOMPARE(QList<bool>(seen, seen + 4), (QList<bool>{false, true, false, true}));
        QVERIFY(dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)->isChecked());
        QVERIFY(!dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)->isChecked());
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

    // Each box, alone and together: the marks, the line and the screen
    // readers' description follow at once, from the map Open kept.
    void parkMapFollowsTheBoxes() {
        TEditSceneryDlg dlg;
        // The shared park must inspect as a sound saved game with a map, or the rest has nothing
        // to show.
        QVERIFY(SoundFacts().kind == FileKind::Sound && SoundFacts().map);
        const ParkMap& map = *SoundFacts().map;
        dlg.ShowMap(map, MapNotice(&SoundFacts()));
        ParkMapView* view = dlg.ParkMapPanel;
        QCOMPARE(view->accessibleName(), QString("Park map"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QString("Park map"));
        // A sound file has an empty notice.
        QVERIFY(view->Notice->text().isEmpty());
        QCheckBox* boxes[] = {dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads),
                              dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
                              dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse),
                              dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)};
        // -1 checks the state before any click. Each other entry toggles that box, and each box
        // appears three times, so all four end ticked, as the last check expects.
        const int clicks[] = {-1, 0, 0, 1, 2, 3, 1, 3, 0, 2, 1, 3, 2};
        for (int box : clicks) {
            if (box >= 0)
                QTest::mouseClick(boxes[box], Qt::LeftButton);
            const SceneryOptions chosen = BoxesOf(dlg);
            const QString counts = Q(MapCountsLine(map, chosen));
            QCOMPARE(view->Line->text(), counts);
            QCOMPARE(view->accessibleDescription(), counts);
            QCOMPARE(accessible->text(QAccessible::Description), counts);
            const QImage& picture = view->Picture();
            // Rows are compared through `constScanLine`, so the check does not depend on the
            // QImage's bytes per line.
            const MapImage expected = DrawParkMap(map, MapView{chosen, false, true, {}}, view->PixelsPerTile());
            QCOMPARE(picture.width(), expected.width);
            bool same = true;
            for (int y = 0; y < expected.height && same; ++y)
                same = std::equal(expected.pixels.begin() + y * expected.width * 4,
                                  expected.pixels.begin() + (y + 1) * expected.width * 4, picture.constScanLine(y));
            QVERIFY2(same, qPrintable(counts));
        }
        QCOMPARE(view->Line->text(), Q(MapCountsLine(map, {true, true, true, true})));
    }

    // With every box ticked the counts take more than two lines; they and
    // the notice under them are shown whole.
    void parkMapCountsLineIsShownWhole() {
        // The arguments give a park whose counts read 464, 1, 2 and 22, as in the expected line
        // below.
        const FileFacts facts = FactsOf(testkit::ParkToConvert(464, 1, 2, 22).Encoded());
        TEditSceneryDlg dlg;
        dlg.ShowMap(facts.map, "This saved game is damaged: its file checksum does not match its contents.");
        for (QCheckBox* box : dlg.CheckBoxes)
            box->setChecked(true);
        QLabel* line = dlg.ParkMapPanel->Line;
        QLabel* notice = dlg.ParkMapPanel->Notice;
        QCOMPARE(line->text(), QString("464 path tiles become roads, 1 Sphinx becomes a house, 2 mine shafts become "
                                       "houses, 22 vandalized objects repaired"));
        // `heightForWidth` at the label's own width not exceeding its height means the wrapped
        // text is not clipped.
        for (QLabel* label : {line, notice})
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(label->text()));
        // The counts line ends above the notice, and the notice ends inside the dialog.
        QVERIFY(line->geometry().bottom() < notice->geometry().top());
        QVERIFY(notice->geometry().bottom() < dlg.height());
    }

    void parkMapSaysWhatIsPointedAt() {
        TEditSceneryDlg dlg;
        const ParkMap& map = *SoundFacts().map;
        // The tiles probed are the ones `SmallPark` filled, plus one untouched corner tile.
        dlg.ShowMap(map, {});
        ParkMapView* view = dlg.ParkMapPanel;
        const QString counts = Q(MapCountsLine(map, {}));
        const struct {
            int row, column;
        } tiles[] = {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {5, 7}, {127, 127}};
        for (const auto& t : tiles) {
            MoveTo(view, TileCentre(view, t.row, t.column));
            QCOMPARE(view->Line->text(), Q(TileLine(map, t.row, t.column, {})));
        }
        // Ticking a box while pointing: the tile's line follows it.
        MoveTo(view, TileCentre(view, 0, 0));
        QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), Qt::LeftButton);
        QCOMPARE(view->Line->text(), Q(TileLine(map, 0, 0, {true, false, false, false})));
        QVERIFY(view->Line->text() != Q(TileLine(map, 0, 0, {})));
        // The description stays the counts, and leaving brings them back.
        QCOMPARE(view->accessibleDescription(), Q(MapCountsLine(map, {true, false, false, false})));
        // Leaving brings back the counts for the current boxes, and unticking returns them to the
        // plain counts.
        Leave(view);
        QCOMPARE(view->Line->text(), Q(MapCountsLine(map, {true, false, false, false})));
        QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), Qt::LeftButton);
        QCOMPARE(view->Line->text(), counts);
    }

    // With a map, the map takes the focus after the boxes; the arrow keys
    // move a mark that the picture shows and the line names, and Enter and
    // Escape still answer the dialog.
    void parkMapTakesTheFocusAndTheArrowKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 1;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 2;
    }

    void parkMapTakesTheFocusAndTheArrowKeys() {
        QFETCH(int, key);
        QFETCH(int, result);
        TEditSceneryDlg dlg;
        const ParkMap& map = *SoundFacts().map;
        dlg.ShowMap(map, {});
        ParkMapView* view = dlg.ParkMapPanel;
        // With a map, the view joins the chain after the last box; 8 entries show the wrap back to
        // OK.
        QCOMPARE(TabChain(&dlg, dlg.OKBtn, 8),
                 (QList<QWidget*>{dlg.OKBtn, dlg.CancelBtn, dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
                                  dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse), dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), view, dlg.OKBtn}));
        const QString counts = Q(MapCountsLine(map, {}));
        const int ppt = view->PixelsPerTile();
        // `ring` is half a tile, at least 1. `inner` and `outer` are `Picture` pixels, that is
        // device pixels. Their plain colours are kept to show that the mark is removed when the
        // focus leaves.
        const int ring = std::max(1, ppt / 2);
        // Left of the Sphinx's tile (row 1, column 3): inside the mark's
        // frame, then outside it.
        const QPoint inner(2 * ppt - 1, ppt), outer(2 * ppt - ring - 1, ppt);
        const QRgb plainInner = view->Picture().pixel(inner), plainOuter = view->Picture().pixel(outer);
        const int got = ExecWith(&dlg, [&] {
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)->setFocus();
            QTest::keyClick(dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism), Qt::Key_Tab);
            QTRY_VERIFY(view->hasFocus());
            // Taking the focus puts the mark at tile (63, 63): 62 Ups reach row 1 and 60 Lefts
            // column 3, the Sphinx tile.
            QCOMPARE(view->Line->text(), Q(TileLine(map, 63, 63, {})));
            for (int i = 0; i < 62; ++i)
                QTest::keyClick(view, Qt::Key_Up);
            for (int i = 0; i < 60; ++i)
                QTest::keyClick(view, Qt::Key_Left);
            QCOMPARE(view->Line->text(), Q(TileLine(map, 1, 3, {})));
            QVERIFY(view->Line->text().contains("Sphinx"));
            QCOMPARE(view->accessibleDescription(), view->Line->text());
            // Masked with 0xFFFFFF to compare the colour without alpha.
            QCOMPARE(view->Picture().pixel(inner) & 0xFFFFFF, kFocusMarkInner);
            QCOMPARE(view->Picture().pixel(outer) & 0xFFFFFF, kFocusMarkOuter);
            // Ticking a box with the mark kept: the line follows the box.
            dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse)->setFocus();
            QTRY_VERIFY(!view->hasFocus());
            QCOMPARE(view->Line->text(), counts);
            QCOMPARE(view->accessibleDescription(), counts);
            QCOMPARE(view->Picture().pixel(inner), plainInner);
            QCOMPARE(view->Picture().pixel(outer), plainOuter);
            view->setFocus();
            QTRY_VERIFY(view->hasFocus());
            QCOMPARE(view->Line->text(), Q(TileLine(map, 1, 3, {})));
            // Enter or Escape sent to the focused map view must still end the dialog with 1 or 2.
            QTest::keyClick(view, Qt::Key(key));
        });
        QCOMPARE(got, result);
    }

    // Without a map the panel takes no focus, so it stays out of the tab chain; once a map is
    // shown it takes strong focus.
    void parkMapWithoutAMapTakesNoFocus() {
        TEditSceneryDlg dlg;
        dlg.ShowMap(std::nullopt, MapNotice(nullptr));
        QCOMPARE(dlg.ParkMapPanel->focusPolicy(), Qt::NoFocus);
        dlg.ShowMap(SoundFacts().map, {});
        QCOMPARE(dlg.ParkMapPanel->focusPolicy(), Qt::StrongFocus);
    }

    // The map shows for a sound or damaged saved game (the damaged one with
    // a line saying so); in its place a notice for anything else.
    void parkMapNotices_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("showsMap");
        QTest::newRow("sound") << "sound" << true;
        QTest::newRow("damaged") << "damaged" << true;
        QTest::newRow("not a saved game") << "junk" << false;
        QTest::newRow("map cut short") << "short" << false;
        QTest::newRow("not looked into") << "none" << false;
    }

    void parkMapNotices() {
        QFETCH(QString, file);
        QFETCH(bool, showsMap);
        // "damaged" flips one bit of the last byte and still yields a map. "junk" and "none" are
        // five plain bytes, and "none" also hands `MapNotice` a null pointer. "short" cuts the
        // decoded data to 3000 bytes and encodes it again, so the bytes are well formed but the
        // map cannot be read.
        std::vector<uint8_t> bytes = SmallPark().Encoded();
        if (file == "damaged")
            bytes.back() ^= 0x01;
        else if (file == "junk" || file == "none")
            bytes = {'h', 'e', 'l', 'l', 'o'};
        else if (file == "short") {
            std::vector<uint8_t> decoded = SmallPark().Decoded();
            decoded.resize(3000);
            bytes = testkit::EncodeBytes(decoded);
        }
        const FileFacts facts = FactsOf(bytes);
        const FileFacts* known = file == "none" ? nullptr : &facts;
        const std::string notice = MapNotice(known);
        QCOMPARE(facts.map.has_value(), showsMap);
        TEditSceneryDlg dlg;
        // A map shown before is replaced.
        dlg.ShowMap(SoundFacts().map, {});
        dlg.ShowMap(known ? facts.map : std::nullopt, notice);
        ParkMapView* view = dlg.ParkMapPanel;
        QCOMPARE(view->HasMap(), showsMap);
        QCOMPARE(notice.empty(), file == "sound");
        if (showsMap) {
            QCOMPARE(view->Notice->text(), Q(notice));
            QCOMPARE(view->Line->text(), Q(MapCountsLine(*facts.map, {})));
            if (file == "damaged")
                QVERIFY(view->Notice->text().contains("damaged"));
        } else {
            // In words, where the map would be.
            QVERIFY(view->Line->text().isEmpty());
            QVERIFY(view->Notice->text().isEmpty());
            QCOMPARE(view->accessibleDescription(), Q(notice));
            QVERIFY(view->Picture().isNull());
            QTest::mouseClick(dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads), Qt::LeftButton);
            MoveTo(view, TileCentre(view, 0, 0));
            QVERIFY(view->Line->text().isEmpty());
            const QImage shot = view->grab().toImage();
            QCOMPARE(shot.size(), view->size() * view->devicePixelRatioF());
        }
        // OK and Cancel as ever.
        QCOMPARE(ExecWith(&dlg, [&] { QTest::mouseClick(dlg.OKBtn, Qt::LeftButton); }), 1);
    }

    // Square tiles of whole device pixels, at least 256 pixels a side at
    // 96 dpi, the same size on the screen at any scale factor.
    void parkMapIsSharp() {
        TEditSceneryDlg dlg;
        dlg.ShowMap(SoundFacts().map, {});
        ParkMapView* view = dlg.ParkMapPanel;
        const double dpr = view->devicePixelRatioF();
        // The tile size comes from the screen's dpi, rounded, and the map spans at least 256
        // logical pixels, so it looks the same size at any ratio.
        QCOMPARE(view->PixelsPerTile(), MapPixelsPerTile(qRound(96 * dpr)));
        QVERIFY(view->PixelsPerTile() * kMapSide >= 256 * dpr);
        QCOMPARE(view->Picture().width(), kMapSide * view->PixelsPerTile());
        QCOMPARE(view->size(), QSize(view->Side(), view->Side()));
        QVERIFY(view->Side() * dpr >= kMapSide * view->PixelsPerTile());
        // The counts line starts 4 pixels below the view.
        QCOMPARE(view->Line->geometry().top(), view->geometry().bottom() + 1 + 4);
        // Not over the designed controls.
        for (QWidget* w :
             std::initializer_list<QWidget*>{dlg.OKBtn, dlg.CancelBtn, dlg.CheckBoxOf(&qmv::SceneryOptions::MakeRoads),
                                             dlg.CheckBoxOf(&qmv::SceneryOptions::SphinxToHouse),
                                             dlg.CheckBoxOf(&qmv::SceneryOptions::MineShaftToHouse),
                                             dlg.CheckBoxOf(&qmv::SceneryOptions::RepairVandalism)})
            QVERIFY(!w->geometry().intersects(view->geometry()) && !w->geometry().intersects(view->Line->geometry()));
        const QImage shot = view->grab().toImage();
        QCOMPARE(shot.width(), kMapSide * view->PixelsPerTile());
        // The first tile, a road-to-be, in its colour, exactly a tile wide.
        const int ppt = view->PixelsPerTile();
        // Tile (0, 0) is the road-to-be in `SmallPark`, so half a tile in from the corner shows
        // the `MakeRoads` class colour, compared without alpha.
        QCOMPARE(shot.pixelColor(ppt / 2, ppt / 2).rgb() & 0xFFFFFF,
                 TileColour(ClassOfConversion(&SceneryOptions::MakeRoads)));
    }

    // A fixed 298 x 280 box. The icon widget, 137 x 113, holds the 136 x 112 picture, which is
    // drawn in a format with no alpha. The memo is editable with a permanent scroll bar, and Tab
    // cycles between OK and the memo.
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
        // Each label lies right of the picture, inside the panel and not above the previous
        // label's bottom, and its text fits or wraps.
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
        // Escape is sent first in every row; the dialog must still be open afterwards, and only
        // then is the row's route taken.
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
