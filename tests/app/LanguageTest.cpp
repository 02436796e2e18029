// The window in the player's language: every text of every control fits
// its control as the control draws it, in every language the program has
// and in an English stretched 40 % and 100 % wider; the menus and the Edit
// Scenery dialog in German, with the toolkit's own texts; the language
// taken from the environment.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

#include "app/Application.h"
#include "app/Hints.h"
#include "app/main.h"
#include "description/Conversions.h"
#include "description/EditScenery.h"
#include "description/Program.h"
#include "dialogs/About.h"
#include "dialogs/EditScenery.h"
#include "dialogs/ParkMapView.h"
#include "document/Inspect.h"
#include "document/ParkMap.h"
#include "platform/Language.h"
#include "testkit/SavedGameBuilder.h"
#include "tests/app/WindowTest.h"
#include "tests/support/Files.h"

using namespace qmv;

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
QString U(const char* text) { return QString::fromUtf8(text); }

// The English with every vowel doubled: some 40 % longer, as the longest
// translations are.
std::string Stretched(const std::string& text) {
    std::string longer;
    for (char c : text) {
        longer += c;
        if (std::string_view("aeiouAEIOU").find(c) != std::string_view::npos)
            longer += c;
    }
    return longer;
}

ProgramDescription StretchedProgram() {
    ProgramDescription program = Program();
    for (MenuEntry& m : program.menus)
        m.caption = Stretched(m.caption);
    for (CommandEntry& c : program.commands) {
        c.caption = Stretched(c.caption);
        c.hint = Stretched(c.hint);
        c.buttonHint = Stretched(c.buttonHint);
    }
    return program;
}

// A text as a button, check box or label draws it, mnemonics taken out.
QSize TextSize(const QWidget* w, const QString& text) { return w->fontMetrics().size(Qt::TextShowMnemonic, text); }

// Where a push button or check box draws its text, as its style lays it out.
QRect TextRoom(const QAbstractButton* control) {
    QStyleOptionButton option;
    option.initFrom(control);
    option.text = control->text();
    if (auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
        const QRect contents = control->style()->subElementRect(QStyle::SE_PushButtonContents, &option, control);
        // The button's margins: half on each side.
        const int margin = control->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, control);
        return contents.adjusted(margin / 2, 0, -(margin - margin / 2), 0);
    }
    return control->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, control);
}

// The texts and controls of a window that did not fit, one line each.
class Misfits {
public:
    void Add(const QString& where, const QString& text, QSize needed, QSize room) {
        lines_ << QString("%1: \"%2\" needs %3 x %4, has %5 x %6")
                      .arg(where, text)
                      .arg(needed.width())
                      .arg(needed.height())
                      .arg(room.width())
                      .arg(room.height());
    }
    void Check(const QString& where, const QString& text, QSize needed, QSize room) {
        if (needed.width() > room.width() || needed.height() > room.height())
            Add(where, text, needed, room);
    }
    void Say(const QString& line) { lines_ << line; }

    // Every button and check box with a text, and every label, of window.
    void Controls(QWidget* window) {
        for (QAbstractButton* control : window->findChildren<QAbstractButton*>()) {
            if (control->window() != window || control->isHidden() || qobject_cast<QToolButton*>(control))
                continue;
            Check(Name(control), control->text(), TextSize(control, control->text()), TextRoom(control).size());
        }
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->window() == window && !label->isHidden())
                Label(label);
    }

    // A label with its text now: wrapped, by the height of its lines.
    void Label(QLabel* label) {
        if (label->text().isEmpty())
            return;
        const QSize room = label->size();
        const QSize needed = label->wordWrap() ? QSize(room.width(), label->heightForWidth(room.width()))
                                               : label->sizeHint();
        Check(Name(label), label->text(), needed, room);
    }

    // No two of the controls overlap, and each lies inside its parent.
    void Placed(const QList<QWidget*>& controls) {
        for (int i = 0; i < controls.size(); ++i) {
            const QRect r = controls[i]->geometry();
            if (!controls[i]->parentWidget()->rect().contains(r))
                Say(Name(controls[i]) + " reaches out of " + Name(controls[i]->parentWidget()));
            for (int j = i + 1; j < controls.size(); ++j)
                if (controls[j]->parentWidget() == controls[i]->parentWidget() &&
                    r.intersects(controls[j]->geometry()))
                    Say(Name(controls[i]) + " overlaps " + Name(controls[j]));
        }
    }

    QString Report() const { return lines_.join('\n'); }
    bool Empty() const { return lines_.isEmpty(); }

private:
    static QString Name(const QObject* o) { return o->objectName().isEmpty() ? o->metaObject()->className() : o->objectName(); }
    QStringList lines_;
};

// The status bar narrows a text that is a little too long, down to 76 %
// of its width; one that does not fit even then is cut.
bool FitsStatusPanel(const TStatusBar* bar, int index, const QString& text) {
    const TRect inside = bar->PanelRect(index);
    const int room = inside.Right - inside.Left - 3;
    QFont font = bar->font();
    for (int stretch = 100; stretch >= 76; stretch -= 2) {
        font.setStretch(stretch);
        if (QFontMetrics(font).horizontalAdvance(text) <= room)
            return true;
    }
    return false;
}

void MoveTo(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// Tiles that hold one element of each kind, and all of them together.
testkit::SavedGameBuilder EveryKindOfTile() {
    using testkit::PathElement;
    using testkit::SceneryElement;
    testkit::SavedGameBuilder park = testkit::ParkToConvert(464, 1, 2, 22);
    park.Tile(kMapSide * 100) = {PathElement(0x10, 0x00, 0x30), PathElement(0x20, 0x0C, 0x30),
                                 SceneryElement(kSphinx), SceneryElement(kMineShaft)};
    park.Tile(kMapSide * 100 + 1) = {PathElement(0x10, 0x00, 0x40)};
    park.Tile(kMapSide * 100 + 2) = {SceneryElement(kSphinx)};
    return park;
}

FileFacts FactsOf(const std::vector<uint8_t>& bytes) { return Inspect(bytes.data(), bytes.size(), "park.SV4"); }

} // namespace

class LanguageTest : public QObject {
    Q_OBJECT

    qmv::test::TempDir dir_;

    // The window in language, made afresh. stretch: the width of its
    // face in percent; a wider English also gets longer texts in the main
    // window, whose status bar narrows what is too wide.
    void CreateFormsIn(const QString& language, int stretch = 100) {
        QCOMPARE(Q(SetLanguage({language.toStdString()})), language);
        UseToolkitLanguage(language.toStdString());
        QFont font = defaultFont_;
        font.setStretch(stretch);
        QApplication::setFont(font);
        if (stretch > 100) {
            new TMainForm(nullptr, StretchedProgram());
            AboutBox = new TAboutBox(MainForm);
            EditSceneryDlg = new TEditSceneryDlg(MainForm);
        } else {
            CreateForms();
        }
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(MainForm));
    }

    void CheckMainWindow(Misfits& misfits) {
        QMenuBar* bar = MainForm->MainMenu;
        for (QAction* menu : bar->actions()) {
            const QRect item = bar->actionGeometry(menu);
            misfits.Check("menu bar", menu->text(), TextSize(bar, menu->text()), item.size());
            if (item.isEmpty() || item.right() >= bar->width())
                misfits.Say(menu->text() + " is not in the menu bar");
            for (QAction* a : menu->menu()->actions())
                if (!a->isSeparator())
                    misfits.Check(menu->text(), a->text(), TextSize(menu->menu(), a->text()),
                                  menu->menu()->actionGeometry(a).size());
        }
        // What the first panel shows: the hint of a menu item or a button,
        // or the phase of an edit.
        QStringList shown;
        for (QAction* menu : bar->actions())
            for (QAction* a : menu->menu()->actions())
                shown << GetLongHint(HintOf(a));
        for (QToolButton* button : MainForm->SpeedPanel->findChildren<QToolButton*>())
            shown << GetLongHint(HintOf(button));
        for (EditPhase phase : {EditPhase::Decoding, EditPhase::Modifying, EditPhase::Encoding})
            shown << U(PhaseName(phase));
        shown << U(DoneText());
        for (const QString& text : shown)
            if (!text.isEmpty() && !FitsStatusPanel(MainForm->StatusBar, 0, text))
                misfits.Say("status panel: \"" + text + "\" is cut");
        const TRect progress = MainForm->StatusBar->PanelRect(1);
        if (progress.Right - progress.Left < 243)
            misfits.Say("the progress bar is narrower than designed");
        QWidget* client = MainForm->centralWidget();
        misfits.Placed(QList<QWidget*>{MainForm->SpeedPanel, MainForm->SummaryLabel, MainForm->StatusBar});
        for (QWidget* w : std::initializer_list<QWidget*>{MainForm->SpeedPanel, MainForm->SummaryLabel, MainForm->StatusBar})
            if (w->width() != client->width())
                misfits.Say(w->objectName() + " does not span the window");
        misfits.Controls(MainForm);
    }

    // The summary after each step, with a short name that is never cut.
    void CheckSummaries(Misfits& misfits) {
        auto summary = [&](const char* step) {
            misfits.Label(MainForm->SummaryLabel);
            if (MainForm->SummaryLabel->text() != Q(MainForm->Doc.Summary))
                misfits.Say(QString("summary %1: cut to \"%2\"").arg(step, MainForm->SummaryLabel->text()));
        };
        summary("at the start");
        const std::string path = dir_ / "PARK1.SV4";
        test::WriteFile(path, EveryKindOfTile().Encoded());
        MainForm->OpenGivenFile(path);
        summary("after Open");
        for (QCheckBox* box : EditSceneryDlg->CheckBoxes)
            box->setChecked(true);
        auto answered = test::WhenShown<TEditSceneryDlg>([](TEditSceneryDlg* d) { d->OKBtn->click(); });
        MainForm->EditSceneryItemClick();
        QVERIFY(*answered);
        summary("after Edit scenery");
        std::vector<uint8_t> damaged = EveryKindOfTile().Encoded();
        damaged.back() ^= 0x01;
        test::WriteFile(path, damaged);
        MainForm->OpenGivenFile(path);
        summary("of a damaged park");
    }

    void CheckEditScenery(Misfits& misfits) {
        TEditSceneryDlg* dlg = EditSceneryDlg;
        ParkMapView* view = dlg->ParkMapPanel;
        const FileFacts facts = FactsOf(EveryKindOfTile().Encoded());
        dlg->ShowMap(facts.map, MapNotice(&facts));
        QList<QWidget*> controls{dlg->OKBtn, dlg->CancelBtn, view, view->Line, view->Notice};
        for (QCheckBox* box : dlg->CheckBoxes)
            controls << box;
        misfits.Placed(controls);
        misfits.Controls(dlg);
        // The line under the map for every choice of boxes, and for the
        // tiles pointed at.
        for (unsigned bits = 0; bits < 1u << kConversionCount; ++bits) {
            for (size_t i = 0; i < kConversionCount; ++i)
                dlg->CheckBoxes[i]->setChecked(bits >> i & 1);
            misfits.Label(view->Line);
            if (bits != 0 && bits != (1u << kConversionCount) - 1)
                continue;
            const double ppt = view->PixelsPerTile() / view->devicePixelRatioF();
            for (int column = 0; column < 3; ++column) {
                MoveTo(view, QPoint(int((column + 0.5) * ppt), int(100.5 * ppt)));
                misfits.Label(view->Line);
            }
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(view, &leave);
        }
        // The notices: under the map of a damaged park, and in place of the
        // map of a file that has none.
        std::vector<uint8_t> damaged = EveryKindOfTile().Encoded();
        damaged.back() ^= 0x01;
        const FileFacts damagedFacts = FactsOf(damaged);
        dlg->ShowMap(damagedFacts.map, MapNotice(&damagedFacts));
        misfits.Label(view->Notice);
        misfits.Placed(controls);
        std::vector<uint8_t> junk{'h', 'e', 'l', 'l', 'o'};
        const FileFacts junkFacts = FactsOf(junk);
        for (const std::string& notice : {MapNotice(&junkFacts), MapNotice(nullptr)}) {
            dlg->ShowMap(std::nullopt, notice);
            const QRect room = view->rect().adjusted(12, 12, -12, -12);
            const QRect needed = view->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, Q(notice));
            misfits.Check("the map's notice", Q(notice), needed.size(), room.size());
        }
    }

    void CheckAbout(Misfits& misfits) {
        TAboutBox* box = AboutBox;
        misfits.Controls(box);
        misfits.Placed(QList<QWidget*>{box->ProgramIcon, box->ProductName, box->Version, box->Copyright, box->Author});
        misfits.Placed(QList<QWidget*>{box->Panel1, box->OKButton, box->Memo1});
    }

    QFont defaultFont_;

private slots:
    void initTestCase() {
        KeepNoSettings();
        InitialiseApplication();
        defaultFont_ = QApplication::font();
    }

    void cleanup() {
        test::CancelPendingAnswers();
        delete MainForm;
        QApplication::setFont(defaultFont_);
        SetLanguage({"en"});
        UseToolkitLanguage("en");
    }

    void textsFitTheirControls_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("stretch");
        for (const std::string& language : AvailableLanguages())
            QTest::newRow(language.c_str()) << Q(language) << 100;
        // Texts 40 % longer than the English, and twice as wide: what the
        // longest translations need, and what makes even OK and Cancel grow.
        QTest::newRow("en, 40 % longer") << QString("en") << 140;
        QTest::newRow("en, twice as wide") << QString("en") << 200;
    }

    void textsFitTheirControls() {
        QFETCH(QString, language);
        QFETCH(int, stretch);
        CreateFormsIn(language, stretch);
        Misfits misfits;
        CheckMainWindow(misfits);
        CheckSummaries(misfits);
        CheckEditScenery(misfits);
        CheckAbout(misfits);
        QVERIFY2(misfits.Empty(), qPrintable(misfits.Report()));
    }

    // As the player starts it with LANG=de_DE.UTF-8: the menus and the
    // Edit Scenery dialog show the German of their English texts.
    void menusAndEditSceneryInGerman() {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            qunsetenv(name);
        qputenv("LANG", "de_DE.UTF-8");
        const std::string language = SetLanguageFromEnvironment();
        qunsetenv("LANG");
        const std::vector<std::string> available = AvailableLanguages();
        const bool german = std::find(available.begin(), available.end(), "de") != available.end();
        QCOMPARE(Q(language), QString(german ? "de" : "en"));
        QCOMPARE(Q(CurrentLanguage()), Q(language));
        UseToolkitLanguage(language);
        CreateForms();

        // Each shown text and the English it translates; all but "OK"
        // differ from the English once there is a German catalog.
        QList<std::pair<QString, const char*>> shown;
        const QList<QAction*> menus = MainForm->MainMenu->actions();
        QCOMPARE(menus.size(), 3);
        shown << std::pair{menus[0]->text(), "&File"} << std::pair{menus[1]->text(), "&Edit"}
              << std::pair{menus[2]->text(), "&Help"};
        shown << std::pair{MainForm->OpenItem->text(), "&Open..."} << std::pair{MainForm->SaveItem->text(), "&Save..."}
              << std::pair{MainForm->ExitItem->text(), "E&xit"}
              << std::pair{MainForm->EditSceneryItem->text(), "Scenery..."}
              << std::pair{MainForm->About1->text(), "&About..."};
        shown << std::pair{GetLongHint(HintOf(MainForm->OpenItem)), "Open a file"}
              << std::pair{MainForm->OpenBtn->toolTip(), "Open"};
        shown << std::pair{EditSceneryDlg->windowTitle(), "Edit Scenery Dialog"}
              << std::pair{EditSceneryDlg->CancelBtn->text(), "Cancel"};
        const char* const boxes[] = {"Convert double wide tarmac paths to roads", "Convert Sphinx to house",
                                     "Convert mine shaft to house", "Repair Vandalized objects"};
        for (size_t i = 0; i < kConversionCount; ++i)
            shown << std::pair{EditSceneryDlg->CheckBoxes[i]->text(), boxes[i]};
        for (const auto& [text, english] : shown) {
            QCOMPARE(text, U(Tr(english)));
            if (german)
                QVERIFY2(text != U(english), english);
        }
        QCOMPARE(EditSceneryDlg->OKBtn->text(), U(Tr("OK")));
        const FileFacts facts = FactsOf(EveryKindOfTile().Encoded());
        EditSceneryDlg->ShowMap(facts.map, MapNotice(&facts));
        QCOMPARE(EditSceneryDlg->ParkMapPanel->Line->text(), Q(MapCountsLine(*facts.map, {})));
    }

    // The toolkit's own texts: the questions' buttons and the file dialogs,
    // in the language, and in English again after it.
    void toolkitTextsInTheLanguage() {
        UseToolkitLanguage("de");
        CreateForms();
        QCOMPARE(QLocale().language(), QLocale::German);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
        const QString no = QCoreApplication::translate("QPlatformTheme", "&No");
        QVERIFY2(yes != "&Yes" && no != "&No", qPrintable(yes + " " + no));
        QStringList buttons;
        auto answered = test::WhenShown<QMessageBox>([&](QMessageBox* box) {
            for (QAbstractButton* b : box->buttons())
                buttons << b->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!AskQuestion("?"));
        QVERIFY(*answered);
        buttons.sort();
        QStringList expected{yes, no};
        expected.sort();
        QCOMPARE(buttons, expected);
        const QString open = QCoreApplication::translate("QFileDialog", "&Open");
        QVERIFY(open != "&Open");
        QStringList accept;
        auto cancelled = test::WhenShown<QFileDialog>([&](QFileDialog* d) {
            accept << d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->text();
            d->reject();
        });
        MainForm->OpenItemClick();
        QVERIFY(*cancelled);
        QCOMPARE(accept, QStringList{open});

        UseToolkitLanguage("en");
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString("&Yes"));
    }

    // The stretched English really is wider, so that it tests the growth:
    // OK and Cancel, the check boxes and the status panel grow, and what
    // is right of them moves along.
    void stretchedTextsAreWider() {
        CreateFormsIn("en", 200);
        QCheckBox* box = EditSceneryDlg->CheckBoxes[0];
        QFont plain = box->font();
        plain.setStretch(100);
        QVERIFY(box->fontMetrics().horizontalAdvance(box->text()) >=
                1.8 * QFontMetrics(plain).horizontalAdvance(box->text()));
        QVERIFY(EditSceneryDlg->OKBtn->width() > 75);
        QCOMPARE(EditSceneryDlg->CancelBtn->width(), EditSceneryDlg->OKBtn->width());
        QVERIFY(EditSceneryDlg->ParkMapPanel->x() > 313);
        QVERIFY(AboutBox->OKButton->width() > 65 || AboutBox->Panel1->height() > 129);
        QVERIFY(MainForm->StatusBar->Panels[0].Width > 80);
        QVERIFY(MainForm->centralWidget()->width() > 328);
    }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
