#pragma once

// The editor window for the long rich texts: a large rich-text box with a
// formatting toolbar, font and size boxes, file and edit menus, a zoom menu
// for developers and a one-row search grid for standard texts. Callers open
// it through Edit::ShowEditor and get the edited text back from there.

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <functional>

#include "platform/ui/CommonDialogs.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QToolBar;

namespace grid {
class SpreadGrid;
}
namespace richtext {
class RichTextBox;
}
namespace ui {
class HiddenCheckBox;
class HiddenOptionButton;
}

class EditRTF : public QDialog {
    Q_OBJECT
public:
    explicit EditRTF(QWidget *parent = nullptr);
    ~EditRTF() override;

    // ---- Controls ----
    richtext::RichTextBox *Text = nullptr;
    QToolBar *tb = nullptr;
    QComboBox *FontCMB = nullptr;
    QComboBox *SizeCMB = nullptr;
    grid::SpreadGrid *Suchtab = nullptr;
    // Names the search grid's row, which is otherwise a bare strip.
    QLabel *SuchtabLab = nullptr;
    QLineEdit *Link = nullptr;
    ui::CommonDialog CmD1;
    ui::HiddenOptionButton *SeekTabCallBack = nullptr;
    ui::HiddenCheckBox *rtf = nullptr;
    ui::HiddenCheckBox *html = nullptr;
    ui::HiddenCheckBox *NoSuchtab = nullptr;
    ui::HiddenCheckBox *ReadOnlyChk = nullptr;
    ui::HiddenCheckBox *Formshowmode = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *DateiTOP = nullptr;
    QMenu *BearbTOP = nullptr;
    QMenu *ZoomTop = nullptr;

    // The toolbar button with that key ("bold", "link", ...), by number (1 to
    // 31; nullptr for separators and placeholders), and the menu entries.
    QAction *button(const QString &key) const;
    QAction *buttonAt(int number) const;
    QAction *Datei(int index) const { return m_datei.value(index); }
    QAction *Bearb(int index) const { return m_bearb.value(index); }
    QAction *Zoom(int percent) const { return m_zoom.value(percent); }

    // ---- Members other forms use ----
    void CheckCutCopyPaste();
    void SaveRTF();
    void loadrtf();
    // Every "\fs" followed by a positive size gets that size times the factor,
    // rounded; 17 counts as 16. Factors 0 and 1 leave the text as it is.
    static QString ZoomRTFText(const QString &text, double factor);
    void Cut();
    void Copy();
    void Paste();

    // ---- Actions (menus, toolbar, the search grid) ----
    void toolbarClick(const QString &key);
    void dateiClick(int index);
    void bearbClick(int index);
    void zoomClick(int percent);
    // Closes the editor the way the exit button does: accepting, no question.
    void closeAccepting();
    // The search grid's look-up of a typed text.
    void searchStdTexts(const QString &typed);

    bool changed() const { return m_changed; }
    void setChanged(bool on) { m_changed = on; }
    bool isReadOnly() const;
    bool isRtfMode() const;
    int currentZoom() const { return m_zoom100; }
    QString currentFile() const { return m_fileName; }
    int fileType() const { return m_fileType; }
    int indentStep() const { return m_indentStep; }
    // Opened modeless: the form deletes itself after it has closed.
    void setModeless(bool on) { m_modeless = on; }
    // Whether the form has handed its text back and closed.
    bool unloaded() const { return m_unloaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildToolbar();
    void buildMenus();
    void setUpSearchGrid();
    void measureSearchGrid();
    void initTexts();
    void firstActivation();
    void loadText();
    void requestClose(bool byUser);
    void unload();
    void updateFromSelection();
    void boxChosen(QComboBox *box, const QString &entry, bool uniform, const std::function<void()> &apply);
    void fontChosen(int index);
    void sizeChosen(int index);
    void applyTypedSize();
    void offsetClick(bool raise, bool pressed);
    void alignClick(int alignment);
    void indentClick(bool in);
    void colorClick();
    void linkClick();
    void conditionClick();
    void insertChosenStdText();
    bool askSaveChanges();
    // Whole or not at all; false with the reason.
    bool writeFile(const QString &fileName, int type, QString *why);
    bool readFile(const QString &fileName);
    void prepareFileDialog();

    QHash<QString, QAction *> m_buttons;
    QList<QAction *> m_buttonOrder;  // 1-based numbers; nullptr for separators and placeholders
    QHash<int, QAction *> m_datei, m_bearb, m_zoom;

    bool m_changed = false;
    bool m_acceptOnClose = true;
    QString m_fileName;
    int m_fileType = 0;  // 0 RTF, 1 plain text
    bool m_saveAs = false;
    int m_zoom100 = 100;
    bool m_busy = false;
    bool m_mouseBusy = false;
    bool m_updating = false;
    bool m_checking = false;
    int m_indentStep = 750;
    double m_savedSize = 0;
    bool m_activated = false;
    bool m_wasMaximised = false;
    bool m_closing = false;
    bool m_unloaded = false;
    qint32 m_chosenRecid = 0;
    bool m_modeless = false;
};
