#include "dialogs/About.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtMath>

#include "dialogs/Layout.h"
#include "qmv/Version.h"

namespace qmv {

TAboutBox* AboutBox = nullptr;

namespace {

// The room for the labels beside the picture, in Panel1's coordinates.
constexpr int kColumnLeft = 149;
constexpr int kColumnRight = 277;

// Labels are sized to their text. The layout face is wider than the one the
// box was drawn for, so a label keeps the centre of its designed place, and
// one too wide for the column beside the picture wraps onto two lines
// around the middle of that place.
QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setFont(parent->font());
    const QFontMetrics metrics(label->font());
    const int textWidth = label->sizeHint().width();
    const int columnWidth = kColumnRight - kColumnLeft;
    if (textWidth <= columnWidth) {
        const int x = std::clamp(left + (width - textWidth) / 2, kColumnLeft, kColumnRight - textWidth);
        label->setGeometry(x, top, textWidth, std::max(height, metrics.height()));
    } else {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        const int h = label->heightForWidth(columnWidth);
        label->setGeometry(kColumnLeft, top + height / 2 - h / 2, columnWidth, h);
    }
    return label;
}

void DrawTree(QPainter& p, qreal x, qreal ground, qreal size) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(x - size * 0.12, ground - size * 0.5, size * 0.24, size * 0.5));
    p.setBrush(QColor(30, 120, 45));
    p.drawEllipse(QPointF(x, ground - size * 0.8), size * 0.45, size * 0.5);
    p.setBrush(QColor(60, 160, 70));
    p.drawEllipse(QPointF(x - size * 0.12, ground - size * 0.9), size * 0.22, size * 0.25);
}

} // namespace

QImage DrawAboutPicture() {
    QImage image(136, 112, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 70);
    sky.setColorAt(0, QColor(90, 150, 235));
    sky.setColorAt(1, QColor(200, 228, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 120));
    p.drawEllipse(QPointF(118, 16), 9, 9);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(30, 18), 12, 6);
    p.drawEllipse(QPointF(40, 15), 9, 6);

    // Hills and lawn.
    p.setBrush(QColor(95, 170, 80));
    QPainterPath hills;
    hills.moveTo(0, 72);
    hills.cubicTo(30, 58, 60, 64, 80, 70);
    hills.cubicTo(100, 62, 120, 60, 136, 66);
    hills.lineTo(136, 112);
    hills.lineTo(0, 112);
    hills.closeSubpath();
    p.drawPath(hills);

    // A ride: its track on stilts.
    QPainterPath track;
    track.moveTo(70, 62);
    for (int x = 70; x <= 136; x += 2)
        track.lineTo(x, 52 - 14 * qSin((x - 70) / 11.0));
    p.setPen(QPen(QColor(120, 120, 130), 1));
    for (int x = 74; x <= 134; x += 8)
        p.drawLine(QPointF(x, 52 - 14 * qSin((x - 70) / 11.0)), QPointF(x, 72));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(200, 40, 40), 2.5));
    p.drawPath(track);

    // Ferris wheel.
    const QPointF hub(36, 48);
    p.setPen(QPen(QColor(90, 60, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(hub, QPointF(22, 80));
    p.drawLine(hub, QPointF(50, 80));
    p.setPen(QPen(QColor(230, 230, 230), 1));
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(hub, hub + QPointF(24 * qCos(a), 24 * qSin(a)));
    }
    p.setPen(QPen(QColor(40, 60, 200), 2));
    p.drawEllipse(hub, 24, 24);
    const QColor cars[] = {QColor(255, 200, 0), QColor(255, 90, 170), QColor(0, 170, 120), QColor(255, 140, 0)};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4 + M_PI / 8;
        p.setBrush(cars[i % 4]);
        p.drawRect(QRectF(hub.x() + 24 * qCos(a) - 3, hub.y() + 24 * qSin(a) - 2, 6, 6));
    }

    // A house with a red roof, and trees.
    p.setBrush(QColor(240, 225, 190));
    p.drawRect(QRectF(78, 74, 22, 16));
    p.setBrush(QColor(190, 50, 40));
    p.drawPolygon(QPolygonF({QPointF(75, 75), QPointF(89, 64), QPointF(103, 75)}));
    p.setBrush(QColor(110, 70, 40));
    p.drawRect(QRectF(86, 81, 6, 9));
    DrawTree(p, 62, 90, 18);
    DrawTree(p, 112, 90, 22);
    DrawTree(p, 127, 88, 14);

    // A tarmac road across the front.
    p.setBrush(QColor(85, 85, 90));
    p.drawRect(QRectF(0, 94, 136, 14));
    p.setPen(QPen(QColor(250, 235, 120), 1.5, Qt::DashLine, Qt::FlatCap));
    p.drawLine(QPointF(0, 101), QPointF(136, 101));
    p.end();
    return image;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    setWindowTitle(" About QMV Save Game Modifier");
    QFont font = LayoutFont();
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    setPalette(palette);
    setFixedSize(298, 280);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(8, 8, 281, 129);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(120, 250, 65, 23);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 137, 113);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setPixmap(QPixmap::fromImage(DrawAboutPicture()));

    ProductName = MakeLabel(Panel1, "QMV Save Game Modifier", 152, 16, 121, 13);
    Version = MakeLabel(Panel1, QStringLiteral("Version ") + QString::fromLatin1(kVersion), 176, 40, 59, 13);
    Copyright = MakeLabel(Panel1, QString::fromUtf8("Copyright \u00a9 2026"), 168, 64, 71, 13);
    Author = MakeLabel(Panel1, "The QMV Save Game Modifier authors", 168, 104, 81, 13);
    ProductName->setObjectName("ProductName");
    Version->setObjectName("Version");
    Copyright->setObjectName("Copyright");
    Author->setObjectName("Author");

    Memo1 = new QPlainTextEdit("Memo1", this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 160, 281, 81);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as in the rest of the box.
    Memo1->setTabChangesFocus(true);

    setTabOrder(OKButton, Memo1);
    OKButton->setFocus();
    FormCreate();
}

void TAboutBox::FormCreate() {
    static const char* const kSentences[] = {
        "QMV Save Game Modifier is a utility for a commercial theme-park simulation game, which is copyright "
        "its copyright holder and distributed by its distributor.  ",
        "This utility is in no way affiliated with or recognized by its copyright holder, its distributor or "
        "the like.  ",
        "This program allows the user to make some changes to the scenery elements in a saved game.  ",
        "It can be used with games saved from the base game as well as from its expansion pack.  ",
        "The picture above was drawn for this program and is not taken from the game; the game's own graphic "
        "images are covered by the copyright of its copyright holder.  ",
    };
    Memo1->clear();
    for (const char* sentence : kSentences) {
        Memo1->moveCursor(QTextCursor::End);
        Memo1->insertPlainText(QString::fromUtf8(sentence));
    }
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->document()->setModified(false);
    Memo1->document()->clearUndoRedoStacks();
}

TAboutBox::~TAboutBox() {
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::setVisible(bool visible) {
    if (visible)
        PlaceAtFirstShowing(this);
    QDialog::setVisible(visible);
}

// The close box.
void TAboutBox::reject() { done(2); }

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // The box has no cancel button, so Escape leaves it open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace qmv
