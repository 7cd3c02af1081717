#pragma once

// Exporting the current data database under a new name in the database
// folder, optionally without planning data; the copy becomes the current
// data database. The copy is made complete under a temporary name first, so
// a failure leaves no half copy and the previous database open.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DBExport : public QDialog {
    Q_OBJECT
public:
    explicit DBExport(QWidget *owner = nullptr);

    // The export; False when it was refused, cancelled or failed.
    bool Accept();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *ExportDateiTxt = nullptr;
    QLineEdit *NeueDateiTxt = nullptr;
    QCheckBox *Loeschen = nullptr;
    QPushButton *BMAccept = nullptr;
    QPushButton *BMEnd = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool fail(const QString &temporary, int message, const QString &text);
};
