#pragma once

// The small window that explains the row colours of a running area switch,
// and the notice shown while areas are checked.

#include <QWidget>

class QLabel;

class Legende : public QWidget {
    Q_OBJECT
public:
    // With `shortHeight` the fourth row (the red one) is hidden.
    explicit Legende(QWidget *owner, bool shortHeight);

    QLabel *Box[4] = {};
    QLabel *Label[4] = {};
};

class PleaseWait : public QWidget {
    Q_OBJECT
public:
    explicit PleaseWait(QWidget *owner = nullptr);

    QLabel *Label1 = nullptr;
};
