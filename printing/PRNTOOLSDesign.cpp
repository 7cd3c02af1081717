// The designer, layout files, font strings and the version information.

#include "framework/HandlerWait.h"
#include "printing/PRNTOOLSState.h"

#include "platform/report/Library.h"
#include "platform/win/Paths.h"
#include "util/Global.h"
#include "util/LanguageBas.h"
#include "util/ProjektDefaultsCLS.h"
#include "util/VBToolsFiles.h"
#include "util/VBToolsForms.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace PRNTOOLS {

using namespace detail;

// Opens layouts in the engine's designer, finds layout files and their descriptions, converts
// label fonts to and from the engine's font strings, and fills two labels with version details.
// Designing and path lookup go through the four folders in the module state by index and take the
// first that holds the file. The designer calls use the shared job handle, so a job must be open
// before them, and they leave the engine's code in LastResult. The two font functions depend on
// the same item order in the string, so a change to one needs the matching change in the other.
void DesignLayout(QWidget *form)
{
    ModuleState &s = S();
    report::Library *lib = Lib();
    if (!lib)
        return;
    if (GLOBAL::ProjektDefaults().ProgIsNorvex) {
        // The partner edition designs its converted layout in the first
        // folder, with the page flags defined empty for the designer.
        s.LastResult = ConvertLayoutNames(s.Job.FORMULARNAME) ? -1 : 0;
        DefinePageFlags(0, true);
        const QString folder = s.LayoutFolders[0];
        if (!folder.isEmpty())
            QDir::setCurrent(folder);
        framework::RunEvents();
        // From here on FORMULARNAME holds a full path instead of a bare name, so code that needs
        // the plain name has to take it earlier.
        s.Job.FORMULARNAME = win::findPathNoCase(win::joinPath(folder, s.Job.FORMULARNAME));
        s.LastResult = lib->defineLayout(Job(), form, LanguageBas::ProgramTitle(), s.Job.PROJECTTYPE, s.Job.FORMULARNAME);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        const QString folder = s.LayoutFolders[i];
        // An empty slot is an unconfigured folder. Gaps between slots are allowed, so the loop
        // goes on instead of ending here.
        if (folder.isEmpty())
            continue;
        const QString path = win::findPathNoCase(win::joinPath(folder, s.Job.FORMULARNAME));
        if (!QFileInfo(path).isFile())
            continue;
        QDir::setCurrent(folder);
        framework::RunEvents();
        s.Job.FORMULARNAME = path;
        s.LastResult = lib->defineLayout(Job(), form, LanguageBas::ProgramTitle(), s.Job.PROJECTTYPE, path);
        return;
    }
}

// Takes FORMULARPATH as the complete path of the file and searches no folder. If it is not a file,
// LastResult keeps its earlier value.
void DesignLayoutInPath(QWidget *form)
{
    report::Library *lib = Lib();
    if (lib && QFileInfo(S().Job.FORMULARPATH).isFile())
        S().LastResult = lib->defineLayout(Job(), form, LanguageBas::ProgramTitle(), S().Job.PROJECTTYPE, S().Job.FORMULARPATH);
}

QString GetFormularPath()
{
    return GetFormularPath(0);
}

QString GetFormularPath(int index)
{
    // Out-of-range values are clamped: -1 gives folder 0 and 7 gives folder 3, while
    // LayoutFolder() returns an empty string for both.
    return S().LayoutFolders[qBound(0, index, 3)];
}

QString GetFormularPath(const QString &fileName)
{
    const QString folder = FindInLayoutFolders(fileName);
    // The lookup returns just the folder, so the path is built again with the same trimmed name
    // and the same case-insensitive search.
    return folder.isEmpty() ? QString() : win::findPathNoCase(win::joinPath(folder, fileName.trimmed()));
}

bool LayoutExists(const QString &fileName)
{
    return !FindInLayoutFolders(fileName).isEmpty();
}

QString GetFormularDescription(const QString &fileName)
{
    QString result = QStringLiteral("unbekanntes Dateiformat oder Datei nicht vorhanden");
    for (int i = 0; i < 4; ++i) {
        const QString folder = S().LayoutFolders[i];
        if (folder.isEmpty())
            continue;
        const QString path = win::findPathNoCase(win::joinPath(folder, fileName.trimmed()));
        if (QFileInfo(path).isFile())
            result = LayoutValue(path, QStringLiteral("Description"), QStringLiteral("Text"));
    }
    return result;
}

void CreateLayoutSketch(const QString &)
{
}

QString GetLLFontString(QWidget *control)
{
    if (!control)
        return DefaultLLFontString;
    const QFont f = control->font();
    const QColor c = control->palette().color(QPalette::WindowText);
    // Qt returns -1 as the point size of a font set in pixels; 8 stands in for it.
    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : 8;
    // Halves go to the even number, as the classic rounding does.
    auto roundEven = [](double v) { return int(std::nearbyint(v)); };
    const int s = roundEven(size);
    // With 7.5 points, s is 8 and 7.5 / 3 = 2.5 rounds to 2, so the height is 10 and is written as
    // -10.
    const int height = s + roundEven(size / 3.0);
    return QStringLiteral("{(%1,%2,%3),%4,-%5,0,0,0,%6,%7,%8,%9,0,3,2,1,34,%10}")
        .arg(c.red()).arg(c.green()).arg(c.blue()).arg(s).arg(height)
        .arg(f.bold() ? 700 : 400).arg(f.italic() ? 255 : 0).arg(f.underline() ? 1 : 0).arg(f.strikeOut() ? 1 : 0)
        .arg(f.family());
}

// Reads the string by item position. An empty fontString is also replaced for the caller, even
// when the control turns out not to be a label.
void ApplyLLFontString(QString &fontString, QWidget *control, bool setCaption)
{
    if (fontString.isEmpty())
        fontString = DefaultLLFontString;
    auto *label = qobject_cast<QLabel *>(control);
    if (!control || !label)
        return;  // only labels take a font string here
    const QStringList items = fontString.split(QLatin1Char(','));
    // The face is item 17, so a shorter string leaves the label unchanged.
    if (items.size() < 18)
        return;
    // Reads the leading number and stops at the first other character: "128)" gives 128, and text
    // without a leading number gives 0.
    auto num = [](const QString &t) {
        QString d;
        for (const QChar ch : t.trimmed()) {
            if (ch.isDigit() || (d.isEmpty() && ch == QLatin1Char('-')) || ch == QLatin1Char('.'))
                d += ch;
            else
                break;
        }
        return d.toDouble();
    };
    QString face = items[17];
    if (face.endsWith(QLatin1Char('}')))
        face.chop(1);
    QFont f = label->font();
    f.setFamily(face);
    f.setBold(num(items[8]) > 600);
    f.setItalic(num(items[9]) == 255);
    f.setUnderline(num(items[10]) == 1);
    f.setStrikeOut(num(items[11]) == 1);
    const double size = num(items[3]);
    // QFont needs a size above zero; otherwise the label keeps the size it has.
    if (size > 0)
        f.setPointSizeF(size);
    label->setFont(f);
    // Skips the two characters "{(" before the red value, so "{(255" gives 255.
    const int red = qBound(0, qRound(num(items[0].mid(2))), 255);
    const int green = qBound(0, qRound(num(items[1])), 255);
    const int blue = qBound(0, qRound(num(items[2])), 255);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(red, green, blue));
    label->setPalette(pal);
    if (setCaption)
        label->setText(face);
}

void AddVersionInfo(QLabel *description, QLabel *value)
{
    const ModuleState &s = S();
    const QString crlf = QStringLiteral("\r\n");
    if (description) {
        QString d = description->text();
        d += LanguageBas::GetText(2017) + QLatin1Char(' ') + crlf;
        d += QStringLiteral("Version ") + crlf;
        d += LanguageBas::GetText(2018) + crlf;
        // One blank line for each extra folder keeps the lines after it level with the value
        // label, which lists those folders.
        for (int i = 1; i < 4; ++i)
            if (!s.LayoutFolders[i].isEmpty())
                d += crlf;
        d += LanguageBas::GetText(2019) + QLatin1Char(' ') + crlf;
        d += LanguageBas::GetText(2020) + crlf;
        d += LanguageBas::GetText(2021);
        description->setText(d);
    }
    if (value) {
        QString v = value->text();
        v += crlf;
        if (IsLLInstalled() && Lib())
            v += QStringLiteral("%1.%2").arg(Lib()->version(1)).arg(Lib()->version(2), 2, 10, QLatin1Char('0')) + crlf;
        else
            v += QStringLiteral("DRUCKMODUL LL11 NICHT INSTALLIERT!") + crlf;
        v += s.LayoutFolders[0] + crlf;
        for (int i = 1; i < 4; ++i)
            if (!s.LayoutFolders[i].isEmpty())
                v += s.LayoutFolders[i] + crlf;
        v += s.PrinterDefaultsFolder + crlf;
        v += s.TempFolder + crlf;
        v += s.StorageBaseName;
        value->setText(v);
    }
}

}  // namespace PRNTOOLS
