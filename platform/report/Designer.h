#pragma once

// The layout designer: a modal window on one layout file. Page set-up, the
// objects with their position, expression and condition, table lines with
// their columns, the names that may be used (with type and sample value),
// the description, "Speichern" and "Speichern unter".

#include "platform/report/Engine.h"
#include "platform/report/LayoutFile.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace report {

class Designer : public QDialog {
    Q_OBJECT
public:
    Designer(QWidget *owner, const QString &title, const QString &path, const QList<Definition> &variables,
             const QList<Definition> &fields);

    // Adds an object of the kind (Text, Field, Line, Rectangle, Picture,
    // Table) and selects it.
    void addObject(const QString &kind);
    void deleteSelected();
    // Changes of the selected object (1/1000 mm).
    void moveSelected(int x, int y);
    void resizeSelected(int width, int height);
    void setSelectedText(const QString &expression);
    void setSelectedCondition(const QString &condition);
    // Table lines of the selected table: one text line per table line,
    // "Kind; Condition; width=expression | width=expression".
    void setSelectedTableLines(const QString &text);
    int selectedIndex() const;
    void select(int index);

    // False with a message when the file cannot be written.
    bool save();
    // A plain name in the layout's folder that begins with the prefix.
    bool saveAs(const QString &name);
    const Layout &layout() const { return m_layout; }
    QString path() const { return m_path; }
    bool changed() const { return m_changed; }

    QGraphicsView *Seite = nullptr;
    QListWidget *Objekte = nullptr;
    QTreeWidget *Namen = nullptr;
    QComboBox *Papier = nullptr;
    QComboBox *Ausrichtung = nullptr;
    QLineEdit *Beschreibung = nullptr;
    QLineEdit *Ausdruck = nullptr;
    QLineEdit *Bedingung = nullptr;
    QPlainTextEdit *Tabellenzeilen = nullptr;
    QDoubleSpinBox *PosX = nullptr, *PosY = nullptr, *Breite = nullptr, *Hoehe = nullptr;
    QPushButton *Speichern = nullptr;
    QPushButton *SpeichernUnter = nullptr;

private:
    void refresh();
    void showSelected();
    void takeEdits();
    bool writeTo(const QString &path);
    QString m_path;
    QString m_prefix;
    Layout m_layout;
    bool m_changed = false;
    bool m_loading = false;
    QGraphicsScene *m_scene = nullptr;
};

// Writes page 1 of the layout, names shown as themselves, as the sketch
// picture beside it (the name with its last letter "V").
bool writeSketch(const Layout &layout, const QString &layoutPath);

// Opens the designer on the layout file and returns when it closes: 0 after
// a save, 1 when closed without saving, a negative code when it cannot open.
qint32 runDesigner(QWidget *owner, const QString &title, qint32 kind, const QString &path,
                   const QList<Definition> &variables, const QList<Definition> &fields);

}  // namespace report
