#pragma once

// The layout chooser: a topic (a layout kind) and one of its layout files, to
// print, preview, design or delete. It reads and writes the print job record.

#include <QDialog>
#include <QList>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class PRNForm : public QDialog {
    Q_OBJECT
public:
    explicit PRNForm(QWidget *owner = nullptr);

    // Shows the chooser modally on the print job's wishes.
    static void ShowModal(QWidget *owner = nullptr);

    void InitForm();
    void FillLayoutList();
    void LayoutClicked();
    void OkClicked(int index);

    QGroupBox *ThemaFrame = nullptr;
    QListWidget *StammList = nullptr;
    QGroupBox *VorlagenFrame = nullptr;
    QListWidget *FormularList = nullptr;
    QListWidget *VorlagenList = nullptr;
    QGroupBox *VorschauFrame = nullptr;
    QLabel *Vorschau = nullptr;
    QGroupBox *SortFrame = nullptr;
    QComboBox *SortOrderList = nullptr;
    QLabel *VorlagenTitel = nullptr;
    QList<QPushButton *> BMOk;
    QPushButton *BMEnd = nullptr;

    // Cancel (BMEnd, Esc): no layout.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    // A resized chooser gives the focus back to the topic list.
    void resizeEvent(QResizeEvent *event) override;

private:
    void enableOk();
    bool m_designMode = false;
    bool m_closingByProgram = false;
};
