#pragma once

// The box shown while a print runs: a text of a few lines, a percentage and
// "Abbrechen". A click on "Abbrechen" makes the engine's next call answer a
// user abort.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace report {

class ProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit ProgressBox(QWidget *owner, const QString &title);
    void setText(const QString &text, int percent);
    bool cancelled() const { return m_cancelled; }

    QLabel *Text = nullptr;
    QProgressBar *Gauge = nullptr;
    QPushButton *Abbrechen = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_cancelled = false;
};

}  // namespace report
