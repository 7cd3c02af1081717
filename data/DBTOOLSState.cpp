/*
 * Holds the one State object that the database runtime shares, created at the first call of
 * state(), and small helpers for titles, error texts and masking.
 */
#include "data/DBTOOLSState.h"

#include <QRegularExpression>

#include "platform/win/Environment.h"
#include "util/LanguageBas.h"

namespace DBTOOLS::detail {

State &state()
{
    static State s;
    return s;
}

qint64 tickCount()
{
    return win::Clock::instance().tickCount();
}

QString boxTitle()
{
    return LanguageBas::ProgramTitle();
}

QString numberNote(int number)
{
    return QStringLiteral(" (Fehler %1)").arg(number);
}

QString maskPasswords(const QString &text)
{
    // The value ends at the next semicolon, so "DSN=a;pwd = x;UID=b" becomes "DSN=a;pwd
    // =*****;UID=b": the keyword keeps its spelling and the other parts stay readable.
    static const QRegularExpression pwd(QStringLiteral("\\b(PWD|PASSWORD)(\\s*=)[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (!text.contains(QLatin1String("PWD"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive))
        return text;
    QString masked = text;
    masked.replace(pwd, QStringLiteral("\\1\\2*****"));
    return masked;
}

void setEngineError(int number, const QString &description)
{
    db::engine().errorList().set(number, description, QStringLiteral("DBTOOLS"));
}

}  // namespace DBTOOLS::detail
