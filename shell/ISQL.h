#pragma once

// The interactive SQL window, a maintenance tool for supervisors: it runs one
// statement at a time against the current database, shows query results,
// keeps a history, shows the database structure (tables, columns, indexes)
// and writes a structure dump.

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace grid {
class SpreadGrid;
}

class ISQL : public QWidget {
    Q_OBJECT
public:
    explicit ISQL(QWidget *parent = nullptr);

    // Runs the statement of txtSQL. False when nothing ran or it failed.
    bool Execute();
    // The full value of a result cell into txtMemo.
    void ShowCellValue(int col, int row);
    // Reads the structure tree (the first visit of the structure tab).
    void ReadStructure();
    // Columns and indexes of a table into tblCol and tblIndex.
    void ShowTable(const QString &table);
    // Writes the structure dump; False when cancelled.
    bool DumpStructure();
    // The table part of a statement, for the full value of a cell.
    static QString TablePart(const QString &statement);
    // Whether the text holds more than one statement: anything but ";" and
    // blanks after the first ";" that ends a statement, read as PostgreSQL
    // reads it. A ";" inside quoted text (E'...' too), a double-quoted name, a
    // comment (-- or nested /* */) or a dollar-quoted text does not end one; a
    // "$" inside a name is part of the name.
    static bool TextAfterFirstStatement(const QString &statement);
    // The history entry shown last.
    QString History() const;
    // Field type names (nothing calls it).
    static QString FieldTypeName(int type);
    // The dump file.
    static QString DumpFile();

    QPlainTextEdit *txtSQL = nullptr;
    QLabel *labelMaxRow = nullptr;
    QLineEdit *txtMax = nullptr;
    QPushButton *BMExecute = nullptr;
    QPushButton *BMDumpDB = nullptr;
    QCheckBox *chkFullDump = nullptr;
    QCheckBox *chkClip = nullptr;
    QTabWidget *MainTab = nullptr;
    grid::SpreadGrid *tblSQL = nullptr;
    QPlainTextEdit *txtHistory = nullptr;
    QTreeWidget *DBTree = nullptr;
    grid::SpreadGrid *tblCol = nullptr;
    grid::SpreadGrid *tblIndex = nullptr;
    QLineEdit *txtDBType = nullptr;
    QCheckBox *chkSystemTables = nullptr;
    QPlainTextEdit *txtMemo = nullptr;
    QMenu *PopMenu = nullptr;
    QSplitter *Splitter = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addHistory(const QString &status, const QString &statement);
    void setBusy(bool busy);
    bool runQuery(const QString &statement, bool exec);
    bool runStatement(const QString &statement);
    void fillBranch(QTreeWidgetItem *branch, const QString &sql, int nameColumn, int ownerColumn, bool system,
                    const QString &emptyText, const QString &emptyKey, int picture);
    QList<QTreeWidgetItem *> tableNodes() const;
    QString dumpTable(const QString &table, bool full);
    void treeClicked(QTreeWidgetItem *item, bool right);
    void treeDoubleClicked(QTreeWidgetItem *item);
    bool supervisor() const;

    int m_recidColumn = 0;
    QString m_lastStatement;
    QString m_currentTable;
    bool m_structureRead = false;
    bool m_showTables = true;
    bool m_showViews = true;
};
