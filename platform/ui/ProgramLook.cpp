/*
 * Sets the application font first and then installs Qt's German texts, so the font stays set even
 * when the texts cannot be loaded.
 */
#include "platform/ui/ProgramLook.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

QFont ProgramFont()
{
    QFont font(QString::fromLatin1(ProgramFontFamily));
    font.setPointSizeF(ProgramFontPointSize);
    font.setBold(false);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

bool LoadToolkitTranslations(QApplication &app)
{
    static QTranslator *translator = nullptr;
    // Set only after a successful load: a failed attempt can be repeated, while a successful one
    // never installs a second translator.
    if (translator)
        return true;
    // The application owns the translator, which has to outlive this call because installing it
    // does not copy it.
    auto *candidate = new QTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the widgets' texts; "qt" is the meta catalogue that pulls
    // in the others where a distribution ships it.
    if (!candidate->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                         folder)
        && !candidate->load(QStringLiteral("qtbase_de"), folder)) {
        delete candidate;
        return false;
    }
    QApplication::installTranslator(candidate);
    translator = candidate;
    return true;
}

bool ApplyProgramLook(QApplication &app)
{
    QApplication::setFont(ProgramFont());
    return LoadToolkitTranslations(app);
}

}  // namespace ui
