#pragma once

// The picture preview of the template editor: the picture of the editor's
// thumbnail at its full size, in a small tool window with an OK button.

#include <QDialog>
#include <QPixmap>

class QLabel;
class QPushButton;

class BildVorschau : public QDialog {
    Q_OBJECT
public:
    explicit BildVorschau(QWidget *owner);

    QLabel *Picture1 = nullptr;
    QPushButton *Command1 = nullptr;

    // The form's size and the OK button's place, in twips, for a picture of
    // that size: the form 100 wider and 625 taller than the picture, the
    // button 600 above the form's bottom edge and as wide as the picture.
    struct Arrangement {
        int formWidth = 0;
        int formHeight = 0;
        int buttonTop = 0;
        int buttonWidth = 0;
    };
    static Arrangement arrange(int pictureWidth, int pictureHeight);

    // Shows the picture modeless when it is wider or taller than the
    // thumbnail box (twips); a picture that fits, or none, shows nothing.
    // Gives the shown preview (it deletes itself when closed), or null.
    static BildVorschau *showPicture(QWidget *owner, const QPixmap &picture, int boxWidth, int boxHeight);

    void Command1_Click();

protected:
    void done(int result) override;
};
