#pragma once

// The dialog that deletes entries of one catalogue (areas, frequencies or
// objects) together with their use in the plan lines and relation rows.
// It can also choose every entry that no plan line uses.

#include <QWidget>
#include <QtGlobal>

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class Loeschen : public QWidget {
    Q_OBJECT
public:
    explicit Loeschen(QWidget *owner = nullptr);
    // The dialog, or nullptr when its list could not be read (told).
    static Loeschen *Open(QWidget *owner = nullptr);

    // The list of entries; false when it could not be read (told): no list
    // is then shown, and a dialog on screen closes.
    bool InitTab();
    bool readRefused() const { return m_readRefused; }
    // Kept for callers of the old interface; it does nothing.
    void LöschePläne();

    // Deletes the entry and its traces in one transaction; false (rolled
    // back, nothing shown) on failure. Another table changes nothing. A plan
    // line changed elsewhere between the read and its write is read again;
    // when lines still kept changing, `changedElsewhere` is set.
    static bool DeleteEntry(qint16 table, qint32 id, bool *changedElsewhere = nullptr);

    QGroupBox *Frame1 = nullptr;
    QListWidget *Listtab = nullptr;
    QLabel *AnzahlGruppen = nullptr;
    QPushButton *Eintraege = nullptr;  // objectName "Einträge"
    QPushButton *BMDELETE = nullptr, *BMEnd = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void EintraegeClick();
    void BMDELETEClick();

    qint16 m_table = 0;
    QString m_prefix;
    bool m_unloading = false;
    bool m_readRefused = false;
};
