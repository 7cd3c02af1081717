#pragma once

#include <QMainWindow>
#include <QString>

// The main window. Its Tag is the first part of every window-position key.
class MainMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit MainMenu(QWidget *parent = nullptr);

    QString Tag() const { return m_tag; }

private:
    QString m_tag = QStringLiteral("Meravo");
};
