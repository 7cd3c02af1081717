#pragma once

// The program information window: title, version and program file, the help
// file, the caller's labelled values (folders, current database), the version
// lines of the report library and the language database, and a button that
// starts the system-information program when one is installed.

#include <QDialog>
#include <QString>

#include "platform/win/Registry.h"

class QLabel;
class QPushButton;

class InfoForm : public QDialog {
    Q_OBJECT
public:
    explicit InfoForm(QWidget *owner = nullptr);

    // Fills the two columns from "|"-separated titles and values and shows the
    // window modal (returns when it is closed).
    void SetInfo(const QString &titel, const QString &wert);
    // Fills the window as SetInfo does, without showing it.
    void FillInfo(const QString &titel, const QString &wert);

    // Starts the system-information program, or says it is not available.
    void StartSysInfo();
    // The path of the system-information program; empty when none is installed.
    static QString FindSysInfo();
    // Reads a text or double-word value; false with an empty value when the
    // key cannot be opened for reading and writing or the value is missing.
    static bool ReadRegistryValue(win::RegistryHive root, const QString &keyPath, const QString &valueName,
                                  QString &value);
    // Button captions from the language texts (nothing calls it).
    void SetButtonCaptions();

    // The version line: "V " + version + " " + text 2016 + " " + program folder + program file.
    static QString VersionLine();

    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblHelp = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lBtEXT = nullptr;
    QLabel *LogoTE = nullptr;
    QPushButton *BMSysInfo = nullptr;
    QPushButton *BMOK = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void appendLines(QLabel *label, const QString &items);
};
