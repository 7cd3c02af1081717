#include "platform/report/ProgressBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace report {

ProgressBox::ProgressBox(QWidget *owner, const QString &title) : QDialog(owner)
{
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowTitle(title);
    // Modal: nothing else of the program takes input while a print runs.
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setMinimumWidth(320);
    Text->setMinimumHeight(80);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Abbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    Abbrechen->setObjectName(QStringLiteral("Abbrechen"));
    layout->addWidget(Text);
    layout->addWidget(Gauge);
    layout->addWidget(Abbrechen, 0, Qt::AlignHCenter);
    connect(Abbrechen, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        Abbrechen->setEnabled(false);
    });
}

void ProgressBox::setText(const QString &text, int percent)
{
    Text->setText(text);
    Gauge->setValue(qBound(0, percent, 100));
}

void ProgressBox::closeEvent(QCloseEvent *event)
{
    // Closing the box is a cancel, not an end of the print.
    m_cancelled = true;
    event->ignore();
}

}  // namespace report
