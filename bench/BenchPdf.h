#pragma once

// The pages of a PDF file as its page objects count them; 0 when the file
// is missing or holds none. Enough for the files the toolkit writes, whose
// object dictionaries are not compressed.

#include <cctype>

#include <QByteArray>
#include <QFile>
#include <QString>

inline int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = f.readAll();
    if (!data.startsWith("%PDF"))
        return 0;
    int pages = 0;
    const QByteArray key("/Type /Page");
    for (qsizetype at = data.indexOf(key); at >= 0; at = data.indexOf(key, at + key.size())) {
        const qsizetype next = at + key.size();
        if (next >= data.size() || !std::isalnum(static_cast<unsigned char>(data.at(next))))
            ++pages;
    }
    return pages;
}
