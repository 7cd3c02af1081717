#pragma once

// Writes one HTML page with at most one table: a new page, or a page of our
// own making to which rows are added. The table's layout is kept in a comment
// on the page, so that a later run appends rows in the same layout.

#include <array>

#include <QList>
#include <QString>

#include "platform/vb/Variant.h"

class QWidget;

class HTMLCls {
public:
    // Codes of GetLastError: the call that was refused and why.
    enum ErrorCode : qint32 {
        ErrPageOpen = 1,  // InitHTML/InitHTMLAppend: a page is already open
        ErrNoPage = 2,  // no page is open
        ErrNoFileName = 3,  // InitHTMLAppend: empty file name
        ErrTableStillOpen = 4,  // CloseHTML: a table of a new page is still open
        ErrTableOpen = 5,  // InitTable: a table is already open
        ErrNoRowWritten = 6,  // CloseTable: the table has no row
        ErrNoTable = 7,  // InitTableCols/PrintTableRow: no table is open
        ErrColumnOutOfRange = 8,  // InitTableCols: no such column
        ErrPrintInTable = 9,  // PrintHTML: a table is open
        ErrFileMissing = 10,  // InitHTMLAppend: the file does not exist
        ErrMarkerMissing = 11,  // InitHTMLAppend: the table marker is missing
        ErrColumnCount = 12,  // InitTable: column count outside 1..MaxColumns
    };
    static constexpr int MaxColumns = 12;

    // True when the page was opened for appending.
    bool Append = false;
    // True: a file that cannot be read or written shows no box; the caller
    // reports FileError() itself.
    bool Silent = false;

    void Clear();
    bool CloseTable();
    // The text made safe for HTML; also written back into the argument.
    static QString GetHtmlText(QString &sString);
    qint32 GetLastError() const { return m_lastError; }
    // The system's reason why the page's file could not be read or written;
    // empty when no file operation failed.
    QString FileError() const { return m_fileError; }
    bool InitHTMLAppend(const QString &FileWithPath, bool AppendTop);
    bool InitHTML(const QString &Titel, const QString &FileWithPath, const QString &Backcolor);
    // True when written; the page text when there is no file name; Empty on failure.
    vb::Variant CloseHTML(QWidget *Card, bool show);
    bool InitTable(qint32 AnzSpalten, const QString &Breite, const QString &Align, qint32 Border);
    // Empty settings leave the column's setting as it is.
    bool InitTableCols(qint32 Spalte, const QString &Width = QString(), const QString &Align = QString(),
                       const QString &Font = QString(), const QString &FontSize = QString(),
                       const QString &FontColor = QString(), const QString &Backcolor = QString(),
                       const QString &height = QString());
    bool PrintHTML(QString &Text, const QString &Align = QString(), const QString &Font = QString(),
                   const QString &FontSize = QString(), const QString &FontColor = QString(), bool bold = false);
    // Element 0 of Text fills column 1.
    bool PrintTableRow(bool bold, const QList<vb::Variant> &Text);

private:
    struct Column {
        QString align, width, height, fontFace, fontSize, backColor, fontColor;
    };
    struct Table {
        QString align, width, border;
        qint32 columnCount = 0;
        bool headWritten = false;
        std::array<Column, MaxColumns> columns;
    };

    bool refuse(qint32 code);
    QString settingsComment() const;

    bool m_pageOpen = false;
    QString m_path;
    int m_tableLevel = 0;
    qint32 m_lastError = 0;
    QString m_fileError;
    QString m_text;
    QString m_tail;
    Table m_table;
};
