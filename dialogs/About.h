#pragma once

#include <QDialog>
#include <QImage>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qmv {

// Names the program and its version, shows a picture and a short text.
// Results: 1 for OK, 2 for the close box; Escape does nothing.
class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;

    QFrame* Panel1;
    QPushButton* OKButton;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Copyright;
    QLabel* Author;
    QPlainTextEdit* Memo1;

    // Fills the memo; runs once, at creation.
    void FormCreate();

    void setVisible(bool visible) override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitLabels();
};

// The one instance, created by start-up.
extern TAboutBox* AboutBox;

// The box's picture: a park scene of 136 x 112 pixels, 24-bit colour, at
// scale times that size with scale as its device pixel ratio.
QImage DrawAboutPicture(double scale = 1.0);

} // namespace qmv
