#pragma once

// The save-as dialog of the template editor: the templates of the editor's
// kind in the template folder and a box for the name to save under. It hands
// the name back through the editor's name cell and its hidden check box
// (0 a name was handed back, 1 cancelled).

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace grid {
class SpreadGrid;
}
namespace ui {
class HiddenCheckBox;
}

class SaveAs : public QDialog {
    Q_OBJECT
public:
    // `nameCell` cell (1, 1) takes the name, `cancelled` the outcome.
    SaveAs(QWidget *owner, grid::SpreadGrid *nameCell, ui::HiddenCheckBox *cancelled);

    QListWidget *File1 = nullptr;
    QLineEdit *filetxt = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    // The file pattern of the editor's kind (settings cell 38).
    static QString templatePattern();

    void File1_Click();
    void File1_DblClick();
    void Command1_Click();
    void Command2_Click();

    // Esc, "Abbrechen" and the close box: no name handed back.
    void reject() override;
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();

    grid::SpreadGrid *m_nameCell;
    ui::HiddenCheckBox *m_cancelled;
    bool m_answered = false;
};
