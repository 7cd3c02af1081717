#include "util/VBToolsIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "platform/ui/MessageService.h"
#include "platform/vb/Strings.h"
#include "platform/win/Environment.h"
#include "platform/win/Paths.h"
#include "platform/win/PrivateProfile.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsFiles.h"

namespace VBTools {

namespace {

QString iniFile(const QString &file)
{
    return file.isEmpty() ? util::ShellServices::instance().iniFileName() : file;
}

// The value of one %ITEM% of a configured folder; false when it stays unresolved.
bool resolveItem(const QString &name, QString *value)
{
    const win::Environment &env = win::Environment::instance();
    if (name == QLatin1String("NORVEXCLIENTNAME")) {
        *value = env.variable(QStringLiteral("CLIENTNAME"));
        if (value->isEmpty())
            *value = env.variable(QStringLiteral("COMPUTERNAME"));
        // No COMPUTERNAME outside Windows: the host's name stands for it.
        if (value->isEmpty())
            *value = env.hostName();
        return true;
    }
    if (name == QLatin1String("NORVEXAPPNAME")) {
        // The project defaults' program name is this executable's name; it is
        // taken directly because the project defaults read configured folders
        // while they are being made.
        *value = QCoreApplication::instance()
                     ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                     : QStringLiteral("Meravo");
        return true;
    }
    *value = env.variable(name);
    return !value->isEmpty();
}

void showFolderFailure(const QString &folder)
{
    if (LanguageBas::OpenLanguageDB(true, false)) {
        LanguageBas::ShowMsgVar(2545, folder, QString(), QString(), ui::OkOnly);
        LanguageBas::CloseLanguageRecordset();
        return;
    }
    ui::MessageService::instance().show(QStringLiteral("Fehler beim Anlegen des Ordners: \n\n") + folder,
                                        LanguageBas::ProgramTitle(), ui::OkOnly);
}

QString formatWhole(const vb::Variant &value)
{
    if (value.isNull())
        return QString();
    // Formatting to "0" rounds a half away from zero.
    return QString::number(qint64(std::round(value.toDouble())));
}

}  // namespace

vb::Variant ReadIni(const QString &section, const QString &key, const vb::Variant &defaultValue, const QString &file)
{
    if (defaultValue.isString())
        return win::PrivateProfile::readString(iniFile(file), section, key, defaultValue.text(), IniReadBuffer);
    return vb::Variant(win::PrivateProfile::readInt(iniFile(file), section, key, defaultValue.toLong()));
}

bool WriteIni(const QString &section, const QString &key, const vb::Variant &value, const QString &file,
              QString *reason)
{
    return WriteIniValues({{section, key, value}}, file, reason);
}

bool WriteIniValues(const QList<IniValue> &values, const QString &file, QString *reason)
{
    QList<win::PrivateProfile::Value> texts;
    for (const IniValue &v : values)
        texts.append({v.section, v.key, v.value.isString() ? vb::Trim(v.value.text()) : formatWhole(v.value)});
    return win::PrivateProfile::writeStrings(iniFile(file), texts, reason);
}

QString IniFilePath(const QString &file)
{
    return win::findPathNoCase(win::profileFilePath(iniFile(file)));
}

bool IniFileExists()
{
    const QString name = util::ShellServices::instance().iniFileName();
    if (win::hasSeparator(name) || win::hasDriveLetter(name))
        return FileExists(name);
    return FileExists(win::Environment::instance().windowsFolder() + name);
}

QString GetIniDirectory(const QString &section, const QString &key, const vb::Variant &defaultValue,
                        const QString &file, bool silent, bool /*unused*/, bool create)
{
    QString value = ReadIni(section, key, defaultValue, file).toString();
    if (value.isEmpty())
        return QString();

    bool unresolved = false;
    if (value.contains(QLatin1Char('%'))) {
        static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
        QStringList parts = value.split(separators);
        if (parts.size() > 1 && parts.last().isEmpty())
            parts.removeLast();
        QString rebuilt;
        for (QString part : parts) {
            if (part.size() >= 2 && part.startsWith(QLatin1Char('%')) && part.endsWith(QLatin1Char('%'))) {
                const QString name = vb::UCase(part.mid(1, part.size() - 2));
                QString resolved;
                if (resolveItem(name, &resolved)) {
                    part = resolved;
                } else {
                    unresolved = true;
                    if (!silent)
                        LanguageBas::ShowMsgVar(22190, key, name, QString(), ui::OkOnly);
                }
            }
            rebuilt += part + QLatin1Char('/');
        }
        value = rebuilt;
    }
    const QString folder = win::withTrailingSeparator(win::nativePath(value));

    const bool autoCreate = create || ReadIni(QStringLiteral("DIRECTORY"), QStringLiteral("AUTOCREATEDIR"),
                                              QStringLiteral("0")).toString() == QLatin1String("1");
    if (!autoCreate || unresolved || util::ShellServices::instance().developerMode())
        return folder;
    if (QFileInfo(folder).isDir())
        return folder;
    // A folder whose place cannot even be looked at is reported also when silent.
    if (win::probePath(folder) == win::PathState::Unreachable)
        showFolderFailure(folder);
    else if (!CreateFolderPath(folder, true) && !silent)
        showFolderFailure(folder);
    return folder;
}

QString GetEnvironment(const QString &name)
{
    return win::Environment::instance().variable(name);
}

bool CreateFolderPath(const QString &path, bool skipQuestion)
{
    QString native = win::nativePath(vb::Trim(path));
    if (native.isEmpty())
        return false;
    // Absolute from here on: creating a parent changes the current folder.
    native = QDir::cleanPath(QDir::current().absoluteFilePath(native));

    // A drive letter stands for the log folder, which is made on first use;
    // when that is impossible the "drive" is not available.
    if (win::hasDriveLetter(vb::Trim(path))) {
        const QString root = win::logFolder();
        if (!QFileInfo(root).isDir() && !QDir().mkpath(root)) {
            LanguageBas::ShowMsgVar(22130, vb::UCase(vb::Trim(path).left(2)), QString(), QString(), ui::OkOnly);
            return false;
        }
    }

    switch (win::probePath(native)) {
    case win::PathState::Exists:
        if (!QFileInfo(native).isDir())
            return false;
        if (!skipQuestion && LanguageBas::ShowMsgVar(22160, vb::UCase(path), QString(), QString(), ui::YesNo) ==
                                 ui::AnswerNo)
            return false;
        QDir::setCurrent(native);
        return true;
    case win::PathState::Unreachable:
        return false;
    case win::PathState::Missing:
        break;
    }

    // Parent first, then this level.
    const int cut = win::lastSeparator(native);
    if (cut > 0 && !CreateFolderPath(native.left(cut), true))
        return false;
    if (!QDir().mkdir(native) && !QFileInfo(native).isDir())
        return false;
    QDir::setCurrent(native);
    return true;
}

bool MakeFolderPath(const QString &path)
{
    const QString native = win::nativePath(path);
    if (native.isEmpty())
        return false;
    // Each level in turn; a level that cannot be made is left for the next
    // one to fail on, as the result tells whether the whole path stands.
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i < native.size() && native.at(i) != QLatin1Char('/'))
            continue;
        const QString level = native.left(i);
        if (win::probePath(level) == win::PathState::Missing)
            QDir().mkdir(level);
    }
    return QFileInfo(native).isDir();
}

}  // namespace VBTools
