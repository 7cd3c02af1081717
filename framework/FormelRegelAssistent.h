#pragma once

// The condition dialog: composes a condition block, plain text that says for
// which materials an expression is tested and which texts or standard texts
// are used when it holds or not. The editor inserts the block at its cursor;
// nothing in the program evaluates it.
//
// Block lines, joined by CR LF; every line between the first and the last
// begins with a TAB:
//   [CondStart] / CondSample= / CondResult= / CondTrue= / CondFalse= / CondInfo= / [CondEnd]

#include <QDialog>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SeekCls;

namespace grid {
class SpreadGrid;
}

// The program-wide result: emptied when the dialog loads, the block once the
// user inserts.
QString &CondBlockText();

class FormelRegelAssistent : public QDialog {
    Q_OBJECT
public:
    static constexpr int FormulaMaxLength = 250;
    // Table numbers of the look-ups: parameters, materials, standard texts.
    static constexpr qint16 ParameterTable = 5, MaterialTable = 7, StdTextTable = 19;

    explicit FormelRegelAssistent(QWidget *parent = nullptr);
    ~FormelRegelAssistent() override;

    // Shows the dialog modal and returns the block to insert ("" for none).
    static QString Show(QWidget *owner);

    // ---- Controls ----
    QGroupBox *MaterialFrame = nullptr;
    QCheckBox *MatCheck = nullptr;
    grid::SpreadGrid *MaterialTab = nullptr;
    QGroupBox *FormelFrame = nullptr;
    QPlainTextEdit *Formel = nullptr;
    QLabel *ParaTabLab = nullptr;
    grid::SpreadGrid *ParaTab = nullptr;
    QLabel *AusdruckHinweisLab = nullptr;
    QGroupBox *StdTextErgebnisFrame = nullptr;
    QLabel *TextTrueLab = nullptr;
    QCheckBox *StdTextTrueCheck = nullptr;
    grid::SpreadGrid *TextTrueTab = nullptr;
    QCheckBox *TextTrueCheck = nullptr;
    QLineEdit *TextTrue = nullptr;
    QLabel *TextFalseLab = nullptr;
    QCheckBox *StdTextFalseCheck = nullptr;
    grid::SpreadGrid *TextFalseTab = nullptr;
    QCheckBox *TextFalseCheck = nullptr;
    QLineEdit *TextFalse = nullptr;
    QPushButton *BMAccept = nullptr;

    // Shows the first failed check's message and returns False.
    bool CheckInput();
    // Writes the block of the current entries into CondBlockText.
    void BuildConditionBlock();
    // The expression with every line break and TAB as one blank.
    QString GetFormulaText() const;
    // The message of check n (1 to 8), as CheckInput shows it.
    static QString CheckMessage(int n);

    // The look-up that leaving an edited cell of one of the grids runs.
    void SearchCell(grid::SpreadGrid *grid, int col, int row);

    // Registers the parameter and material tables under their numbers when no
    // table holds those numbers yet.
    static void EnsureLookupTables();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitDialog();
    void connectGrid(grid::SpreadGrid *grid);
    void markNewRow(grid::SpreadGrid *grid, int col);
    void searchParameter(int col, int row);
    void insertIntoFormula(const QString &text);
    void limitFormula();
    // Puts MatCheck into the material frame's title, behind "1.".
    void placeMaterialCheck();

    std::unique_ptr<SeekCls> m_seek;
    bool m_unloaded = false;
    bool m_limiting = false;
};
