#include "dialogs/About.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "description/Pictures.h"
#include "description/Program.h"
#include "dialogs/Layout.h"
#include "qmv/Version.h"

namespace qmv {

TAboutBox* AboutBox = nullptr;

namespace {

// The room for the labels beside the picture, in Panel1's coordinates.
constexpr int kColumnLeft = 149;
constexpr int kColumnRight = 277;
// The least room between two labels, and under the last one: a pixel clear
// of the panel's frame.
constexpr int kLabelGap = 2;
constexpr int kPanelPadding = 2;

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

} // namespace

QImage DrawAboutPicture(double scale) {
    const Image picture = AboutPicture(scale);
    QImage image(picture.rgba.data(), picture.width, picture.height, picture.width * 4, QImage::Format_RGBA8888);
    image = image.convertToFormat(QImage::Format_RGB888);
    image.setDevicePixelRatio(scale);
    return image;
}

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("AboutBox");
    setWindowTitle(QString::fromStdString(About().caption));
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

    OKButton = new QPushButton(QString::fromStdString(About().ok), this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setGeometry(120, 250, 65, 23);
    // A longer caption widens it about its middle.
    const int missing = MissingTextWidth(OKButton);
    OKButton->setGeometry(120 - missing / 2, 250, 65 + missing, 23);
    connect(OKButton, &QPushButton::clicked, this, [this] { done(1); });

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 137, 113);
    ProgramIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ProgramIcon->setPixmap(QPixmap::fromImage(DrawAboutPicture(ProgramIcon->devicePixelRatioF())));

    const AboutTexts& texts = About();
    ProductName = MakeLabel(Panel1, QString::fromStdString(texts.productName), 152, 16, 121, 13);
    Version = MakeLabel(Panel1, QString::fromStdString(texts.version), 176, 40, 59, 13);
    Copyright = MakeLabel(Panel1, QString::fromStdString(texts.copyright), 168, 64, 71, 13);
    Author = MakeLabel(Panel1, QString::fromStdString(texts.author), 168, 104, 81, 13);
    ProductName->setObjectName("ProductName");
    Version->setObjectName("Version");
    Copyright->setObjectName("Copyright");
    Author->setObjectName("Author");

    Memo1 = new QPlainTextEdit(QString::fromStdString(About().memoPlaceholder), this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(8, 160, 281, 81);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, as in the rest of the box.
    Memo1->setTabChangesFocus(true);

    fitLabels();
    setTabOrder(OKButton, Memo1);
    OKButton->setFocus();
    FormCreate();
}

void TAboutBox::fitLabels() {
    // A label wrapped onto more lines than there is room for pushes the
    // ones under it down; the panel then grows, and what is below it moves.
    int bottom = 0;
    for (QLabel* label : {ProductName, Version, Copyright, Author}) {
        if (label->y() < bottom + kLabelGap)
            label->move(label->x(), bottom + kLabelGap);
        bottom = label->geometry().bottom() + 1;
    }
    const int grow = std::max(0, bottom + kPanelPadding - Panel1->height());
    if (grow == 0)
        return;
    Panel1->resize(Panel1->width(), Panel1->height() + grow);
    for (QWidget* below : std::initializer_list<QWidget*>{Memo1, OKButton})
        below->move(below->x(), below->y() + grow);
    setFixedSize(width(), height() + grow);
}

void TAboutBox::FormCreate() {
    Memo1->clear();
    for (const std::string& sentence : About().sentences) {
        Memo1->moveCursor(QTextCursor::End);
        Memo1->insertPlainText(QString::fromStdString(sentence));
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
