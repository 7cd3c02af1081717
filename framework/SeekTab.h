#pragma once

// The list window of a search list: a sizable tool window with the grid
// `Table` and the hidden label `NoOfItems` (the row count shown in the
// caption). Every event of the window and its grid goes to the owning
// SeekCls object (SeekObject).

#include <QPointer>
#include <QWidget>

class QLabel;
class SeekCls;

namespace grid {
class SpreadGrid;
}

class SeekTab : public QWidget {
    Q_OBJECT
public:
    // owner: the calling form (the window stays above it), or nullptr.
    explicit SeekTab(QWidget *owner = nullptr);
    ~SeekTab() override;

    SeekCls *SeekObject() const { return m_seek; }
    void SeekObject(SeekCls *seek) { m_seek = seek; }

    grid::SpreadGrid *Table = nullptr;
    QLabel *NoOfItems = nullptr;

    // Ends the window as the user's close would, without asking the owner
    // whether to keep it (the program's own unload).
    void Unload();

signals:
    // The window went out of sight (hidden or unloaded).
    void hidden();

protected:
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void tableKeyDown(int &keyCode, int shift);
    void unloaded();

    QPointer<SeekCls> m_seek;
    bool m_unloading = false;
    bool m_unloaded = false;
};
