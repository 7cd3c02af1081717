#pragma once

// Peak memory of a run in a process of its own (a process's peak only
// grows): the benchmark starts itself with an argument that makes it do one
// run and print its peak resident size in kB.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

inline qint64 PeakResidentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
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
