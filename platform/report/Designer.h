#pragma once

// The layout designer: a modal window on one layout file. The page with its
// margins, the objects placed and sized with the mouse or the keys, a panel
// with a control for every property the file holds (of an object, a table
// line or a table column), the names that may be used (with type and sample
// value), undo and redo back to the opened file, "Speichern" and
// "Speichern unter". Keys the designer does not know stay as they stand.

#include "platform/report/Engine.h"
#include "platform/report/LayoutFile.h"
#include "platform/ui/UnsavedWork.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

class DesignerPage;

// What the property panel shows: an object, or a line or column of a table.
struct DesignerFocus {
    int object = -1;
    int line = -1;    // with a table object: the line, else -1
    int column = -1;  // with a line: the column, else -1
    bool operator==(const DesignerFocus &) const = default;
};

class Designer : public QDialog, public ui::UnsavedWork {
    Q_OBJECT
public:
    Designer(QWidget *owner, const QString &title, const QString &path, const QList<Definition> &variables,
             const QList<Definition> &fields);
    ~Designer() override;

    // Asks about unsaved changes of the layout; Yes saves.
    bool ConfirmClose() override;

    // Adds an object of the kind (Text, Field, Line, Rectangle, Picture,
    // Table) and selects it.
    void addObject(const QString &kind);
    void deleteSelected();
    // Changes of the current object (1/1000 mm).
    void moveSelected(int x, int y);
    void resizeSelected(int width, int height);
    void setSelectedText(const QString &expression);
    void setSelectedCondition(const QString &condition);
    int selectedIndex() const { return m_focus.object; }
    void select(int index);

    // The selected objects; `current` is the one the panel shows.
    QList<int> selection() const { return m_selection; }
    void setSelection(const QList<int> &objects, int current);
    DesignerFocus focus() const { return m_focus; }
    void setFocusTo(const DesignerFocus &focus);
    // Moves every selected object by the offset, as one step.
    void moveSelectionBy(int dx, int dy);

    // One change of the layout, undone as one step. Changes with the same
    // non-empty merge key in a row (typing in one control) make one step.
    void change(const std::function<void(Layout &)> &edit, const QString &mergeKey = QString());
    // A mouse gesture: the layout is changed freely between begin and end,
    // which records one step when anything changed.
    void beginGesture();
    Layout &gestureLayout() { return m_layout; }
    void gestureMoved();
    void endGesture();

    void undo();
    void redo();
    bool canUndo() const { return !m_undo.isEmpty(); }
    bool canRedo() const { return !m_redo.isEmpty(); }

    // False with a message when the file cannot be written.
    bool save();
    // A plain name in the layout's folder that begins with the prefix; asks
    // before another existing layout is overwritten.
    bool saveAs(const QString &name);
    // "Speichern unter": asks for the name through the dialog service.
    bool saveAsAsked();
    const Layout &layout() const { return m_layout; }
    QString path() const { return m_path; }
    // Whether the layout differs from the file as last opened or saved.
    bool changed() const;
    bool savedOnce() const { return m_savedOnce; }

    // Closing asks to save unsaved changes (save, discard, cancel).
    void reject() override;

    DesignerPage *Seite = nullptr;
    QTreeWidget *Objekte = nullptr;
    QTreeWidget *Namen = nullptr;
    // The page.
    QLineEdit *Beschreibung = nullptr;
    QComboBox *Papier = nullptr;
    QComboBox *Ausrichtung = nullptr;
    QDoubleSpinBox *SeitenBreite = nullptr, *SeitenHoehe = nullptr;
    QDoubleSpinBox *RandLinks = nullptr, *RandOben = nullptr, *RandRechts = nullptr, *RandUnten = nullptr;
    // The panel: one page each for an object, a table line, a table column.
    QStackedWidget *Eigenschaften = nullptr;
    QLabel *ObjektArt = nullptr;
    QLineEdit *ObjektName = nullptr;
    QDoubleSpinBox *PosX = nullptr, *PosY = nullptr, *Breite = nullptr, *Hoehe = nullptr;
    QPushButton *Schrift = nullptr, *Farbe = nullptr, *SchriftStandard = nullptr;
    QLineEdit *Ausdruck = nullptr;
    QLineEdit *Bedingung = nullptr;
    QComboBox *Textausrichtung = nullptr;
    QCheckBox *Rahmen = nullptr;
    QDoubleSpinBox *Linienstaerke = nullptr;
    QSpinBox *Ebene = nullptr;
    QLabel *ZeileTitel = nullptr, *SpalteTitel = nullptr;
    QComboBox *ZeileArt = nullptr;
    QLineEdit *ZeileBedingung = nullptr;
    QPushButton *ZeileSchrift = nullptr, *ZeileFarbe = nullptr, *ZeileSchriftStandard = nullptr;
    QPushButton *NeueZeile = nullptr, *ZeileLoeschen = nullptr, *NeueSpalte = nullptr;
    QLineEdit *SpalteAusdruck = nullptr;
    QDoubleSpinBox *SpalteBreite = nullptr;
    QPushButton *SpalteSchrift = nullptr, *SpalteFarbe = nullptr, *SpalteSchriftStandard = nullptr;
    QComboBox *SpalteAusrichtung = nullptr;
    QCheckBox *SpalteRahmen = nullptr;
    QPushButton *SpalteLoeschen = nullptr;
    QPushButton *Rueckgaengig = nullptr, *Wiederholen = nullptr;
    QPushButton *Speichern = nullptr, *SpeichernUnter = nullptr, *Schliessen = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPagePanel();
    QWidget *buildObjectPanel();
    QWidget *buildLinePanel();
    QWidget *buildColumnPanel();
    void refresh();
    void fillTree();
    void showPanel();
    void showPageSettings();
    void connectEdits();
    LayoutObject *currentObject();
    LayoutLine *currentLine();
    LayoutColumn *currentColumn();
    // The font dialog (and colour dialog) on a font string; nothing when
    // cancelled. `fallback` is the font in effect when `font` is empty.
    std::optional<QString> pickFont(const QString &font, const QString &fallback);
    std::optional<QString> pickColor(const QString &font, const QString &fallback);
    QString effectiveLineFont() const;
    QString effectiveColumnFont() const;
    bool writeTo(const QString &path);
    void insertName(const QString &name);

    QString m_path;
    QString m_prefix;
    Layout m_layout;
    QString m_savedText;
    bool m_savedOnce = false;
    bool m_loading = false;
    QList<Layout> m_undo, m_redo;
    QString m_lastMergeKey;
    std::optional<Layout> m_gestureStart;
    QList<int> m_selection;
    DesignerFocus m_focus;
    QLineEdit *m_lastExpressionEdit = nullptr;
    QScrollArea *m_pageArea = nullptr;
};

// The page as the designer and the sketch show it: every object in place,
// names shown as themselves, table lines one under the other.
Page sketchPage(const Layout &layout);

// The sketch picture beside a layout: its name with the last letter "V".
QString sketchFile(const QString &layoutPath);

// Writes page 1 of the layout, names shown as themselves, as its sketch
// picture, whole or not at all; false with the reason when it cannot.
bool writeSketch(const Layout &layout, const QString &layoutPath, QString *why = nullptr);

// Opens the designer on the layout file and returns when it closes: 0 after
// a save, 1 when closed without saving, a negative code when it cannot open.
qint32 runDesigner(QWidget *owner, const QString &title, qint32 kind, const QString &path,
                   const QList<Definition> &variables, const QList<Definition> &fields);

}  // namespace report
