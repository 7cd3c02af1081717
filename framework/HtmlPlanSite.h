#pragma once

// The layout of the published plan site below the HTML target folder: its
// root folder, the kind folders and page prefixes, page, product and PDF
// names. Every name the site writes is lower case; a link compares names
// without regard to case.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace HtmlPlanSite {

inline const QString Root = QStringLiteral("html-plan");
inline const QString ProductFolder = QStringLiteral("produkte");
inline const QString PdfFolder = QStringLiteral("pdf");
inline const QString ImageFolder = QStringLiteral("images");
inline const QString IndexPage = QStringLiteral("index.htm");
inline const QString MenuPage = QStringLiteral("menu.htm");
inline const QString HomePage = QStringLiteral("home.htm");

// The seven plan kinds in their order (kind number 1 to 7).
const QStringList &KindNames();
// 1..7 for a kind name (any letter case), 0 when unknown.
int KindNumber(const QString &kindName);
// The kind folder (the kind name in lower case) and the page prefix ("s",
// "p" or "m"); empty for an unknown kind.
QString KindFolder(const QString &kindName);
QString PagePrefix(const QString &kindName);
// Kind folder + "/" + prefix, as links to area pages begin.
QString PageBase(const QString &kindName);

// A designation as a name part: trimmed, without \ / : * ? " < > , |, lower
// case.
QString CleanName(const QString &designation);
// Numbers with at least `digits` digits: an area of 10000 and more keeps all
// its digits.
QString Digits(qint64 number, int digits);

// Page names inside a kind folder.
QString KindPage(int kindNumber);                                     // "00001.htm"
QString AreaPage(const QString &kindName, qint32 areaId);             // "s0012.htm"
QString AreaPageLong(const QString &areaName);                        // "intensivstation 3.htm"
QString AreaGroupPage(const QString &kindName, qint32 areaId, qint32 groupId);  // "s0012g005.htm"
QString AreaGroupPageLong(const QString &areaName, const QString &groupName);   // "station-gruppe.htm"

// The product page of a disinfectant: "pro" + record number + ".htm".
QString ProductPage(qint32 productId);

// The name (without folder or extension) of a PDF copy or a split export
// file: the title's first three letters, "-s", the area in four digits (and
// "-g" with the group in four digits), or with long names the title, "-",
// the area (and "-" the group) cleaned; lower case.
QString PdfBaseName(const QString &title, qint32 areaId, qint32 groupId, bool withGroup, bool longNames,
                    const QString &areaName, const QString &groupName);
// The link to a PDF copy from a page of a kind folder.
QString PdfLink(const QString &baseName);

// The anchor of a plan line ("#" and six digits without the "#") and of an
// area or group section.
QString LineAnchor(qint32 planId);
QString SectionAnchor(const QString &areaName, const QString &groupName);

}  // namespace HtmlPlanSite
