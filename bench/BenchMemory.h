#pragma once

// Peak memory of a run in a process of its own (a process's peak only
// grows): the benchmark starts itself with an argument that makes it do one
// run and print its peak resident size in kB.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

// A size in kB from this process's status ("VmHWM", "VmRSS"); 0 when unknown.
inline qint64 StatusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return 0;
}

inline qint64 PeakResidentKb()
{
    return StatusKb("VmHWM");
}

// The peak that this program reports when started with `argument`.
inline qint64 PeakOfChildKb(const QString &argument)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {argument});
    // A child that failed reports nothing worth comparing.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLongLong();
}
