#pragma once

// Environment values and the clock, behind services that tests can set.

#include <QDateTime>
#include <QHash>
#include <QString>

namespace win {

// The data folder of a program in `programDir`: an installed program keeps
// its data in ../share/meravo beside its bin/ folder, a build tree beside
// the program. Ends in "/".
QString dataFolderOf(const QString &programDir);

class Environment {
public:
    virtual ~Environment() = default;
    // The value of an environment variable; "" when it is not set.
    virtual QString variable(const QString &name) const;
    virtual QString hostName() const;
    // Stands for the Windows folder: $XDG_CONFIG_HOME, default ~/.config, ending in "/".
    virtual QString windowsFolder() const;
    // The folder of the program's installed data, ending in "/".
    virtual QString programFolder() const;

    static Environment &instance();
    static void install(Environment *env);  // not owned; nullptr restores the real one
};

// An environment whose values a test sets; unset variables fall back to "".
class FakeEnvironment : public Environment {
public:
    QHash<QString, QString> variables;
    QString host = QStringLiteral("testhost");
    QString windowsDir;
    QString programDir;

    QString variable(const QString &name) const override { return variables.value(name); }
    QString hostName() const override { return host; }
    QString windowsFolder() const override { return windowsDir; }
    QString programFolder() const override { return programDir; }
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    // Milliseconds since some fixed point; only differences matter.
    virtual qint64 tickCount() const;

    static Clock &instance();
    static void install(Clock *clock);  // not owned; nullptr restores the real one
};

class FakeClock : public Clock {
public:
    QDateTime current = QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0));
    qint64 ticks = 0;
    QDateTime now() const override { return current; }
    qint64 tickCount() const override { return ticks; }
};

}  // namespace win
