#pragma once

// The record of this workstation and the user activity log. Only the last
// user is live: it carries the INI key LastUser of section Environment through
// the login. Everything that would read or write their tables is gated: the
// workstation record acts only from schema version 420 on, and the activity
// log writes nothing for product ids 21 and 30.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class ArbeitsPlatzCls {
public:
    qint32 Key = 0;
    QString Name;
    QString PCName;
    QString Port;
    qint16 Programm = 0;
    bool Other = false;

    bool CheckProgrammVersion(qint16 programId, const QString &requiredVersion, int messageNumber, bool setFlag);
    // The clinic record's switch that turns the version test on; this
    // system's clinic record has none, so only tests set it.
    static void setVersionTestSwitch(bool on);
    void SetClientID();
    QString LastUser() const { return m_lastUser; }
    double LastUserChange() const { return m_lastChange; }
    double FirstUserChange() const { return m_firstChange; }
    QString FirstUser() const { return m_firstUser; }
    // Stores the user with today's date as last user (on a new record also as
    // first user), then saves the user fields.
    void LastUser(const QString &user);
    QString IPAdresse() const;
    bool Save(bool userSave);
    void Options(const QString &section, const QString &key, const QString &defaultValue, const QString &value);
    QString Options(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    void Load(qint32 otherKey = 0);
    QString OptionsDefDirectory(const QString &key, const QString &defaultValue = QString()) const;
    void OptionsDefDirectory(const QString &key, const QString &value);
    // True when the clinic record's schema version is 420 or more.
    bool UpdateCheck() const;
    static QString ProgrammVersion();
    QString OptionSetting() const { return m_options; }
    void OptionSetting(const QString &text) { m_options = text; }
    QString PositionSetting() const;
    void PositionSetting(const QString &text);
    bool IsNew() const { return m_new; }

    static ArbeitsPlatzCls &instance();
    static void reset();

private:
    QString whereOfThis() const;
    // Puts what this program changed since it read the row into `stored`,
    // the setting text as stored now: another program's entries stay.
    QString withOwnChanges(const QString &stored, bool userSave) const;
    // The row's columns as this program last read or wrote them.
    struct Read {
        QString options, position, port, editorDir;
    };
    Read m_read;
    // The keys that Options changed since then, as "section\nkey".
    QStringList m_changedKeys;
    QString m_lastUser;
    QString m_firstUser;
    double m_lastChange = 0;
    double m_firstChange = 0;
    QString m_options;
    QString m_position;
    bool m_new = false;
    QString m_prefix;
};

class UserLogCls {
public:
    qint32 UserType() const { return m_userType; }
    void UserType(qint32 type) { m_userType = type; }
    QString LogText() const { return m_logText; }
    void LogText(const QString &text) { m_logText = text; }
    qint32 Init(qint32 userType);
    bool LogActivityExt(qint32 logType, qint16 table, qint32 recid, const QString &text1, const QString &text2,
                        const QString &text3, const QString &extended, const QString &user = QString());
    bool LogActivity(qint32 logType, const QString &text1, const QString &text2, const QString &text3,
                     const QString &extended, const QString &user = QString());
    bool WriteLogEntry(qint32 logType, qint16 table, qint32 recid, const QString &text1, const QString &text2,
                       const QString &text3, const QString &extended, const QString &user);

    static UserLogCls &instance();

private:
    qint32 m_userType = 0;
    QString m_logText;
};
