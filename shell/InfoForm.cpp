/*
 * Shows program details in two columns of text, titles in lblDescription and values in lBtEXT,
 * over a painted gradient. The constructor builds the window with empty columns; SetInfo() fills
 * it through FillInfo() and then runs it modally. The columns match only line by line, so titles
 * and values need the same number of items in the same order. A separate part looks up a
 * system-information program in the registry: FindSysInfo() decides whether the button is seen,
 * and StartSysInfo() reads the registry again on each click.
 */
#include "shell/InfoForm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/PrintStartService.h"
#include "platform/ui/MessageService.h"
#include "platform/win/Environment.h"
#include "platform/win/Processes.h"
#include "shell/Gfx.h"
#include "shell/ProgramLogo.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/ShellServices.h"

namespace {

// PATH in the first key is taken as the program file itself, MSINFO in the second only as its
// folder.
const QString kSysInfoKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString kSysInfoLocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QColor kLabelColor(0x40, 0x40, 0x40);

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // The translucent background lets the gradient of paintEvent() show behind the text.
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, kLabelColor);
    label->setPalette(p);
    return label;
}

// The help file beside the program, as start-up looks for it.
QString helpFile()
{
    const QString folder = win::Environment::instance().programFolder();
    for (const char *name : {"Meravo.chm", "Meravo6.chm"}) {
        const QString file = QDir(folder).filePath(QLatin1String(name));
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

}  // namespace

InfoForm::InfoForm(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("InfoForm"));
    setProperty("Tag", QStringLiteral("INFOFORM"));
    setWindowTitle(QStringLiteral("Programm Informationen"));
    setModal(true);

    lblTitle = makeLabel(this, "lblTitle", QStringLiteral("Anwendungstitel"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPointSizeF(15.75);
    titleFont.setBold(true);
    lblTitle->setFont(titleFont);
    lblVersion = makeLabel(this, "lblVersion", QString());
    QFont small(QStringLiteral("Arial"));
    small.setPointSizeF(8.25);
    lblVersion->setFont(small);
    lblVersion->setWordWrap(true);
    lblHelp = makeLabel(this, "lblHelp", QStringLiteral("Online Hilfe nicht verfügbar"));
    lblDescription = makeLabel(this, "lblDescription", QString());
    lBtEXT = makeLabel(this, "lBtEXT", QString());
    lBtEXT->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lBtEXT->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LogoTE = makeLabel(this, "LogoTE", QString());
    LogoTE->setFixedSize(64, 64);
    LogoTE->setPixmap(shell::ProgramLogo(64));

    BMSysInfo = new QPushButton(QStringLiteral("&Systeminfo..."), this);
    BMSysInfo->setObjectName(QStringLiteral("BMSysInfo"));
    BMOK = new QPushButton(QStringLiteral("OK"), this);
    BMOK->setObjectName(QStringLiteral("BMOK"));
    BMOK->setDefault(true);
    connect(BMSysInfo, &QPushButton::clicked, this, &InfoForm::StartSysInfo);
    connect(BMOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *head = new QHBoxLayout;
    head->addWidget(LogoTE, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(lblTitle);
    titles->addWidget(lblVersion);
    titles->addWidget(lblHelp);
    head->addLayout(titles, 1);
    auto *columns = new QHBoxLayout;
    columns->addWidget(lblDescription);
    columns->addSpacing(16);
    columns->addWidget(lBtEXT, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BMSysInfo);
    buttons->addWidget(BMOK);
    auto *all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addSpacing(12);
    all->addLayout(columns, 1);
    all->addSpacing(12);
    all->addLayout(buttons);
    setMinimumWidth(560);

    // Load: the button shows only when the program is installed.
    BMSysInfo->setVisible(!FindSysInfo().isEmpty());
    adjustSize();
    // Centred only after adjustSize(), since the position depends on the size.
    VBTools::CenterForm(this);
}

void InfoForm::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    Gfx::FillGradient(painter, rect(), QColor(255, 255, 255), QColor(221, 221, 221));
    QDialog::paintEvent(event);
}

// Adds to the text that the label holds instead of replacing it. Each item gets a line break of
// its own: "A||B" becomes A, an empty line and B. An empty list still adds one empty line, as
// split() returns one empty item for it.
void InfoForm::appendLines(QLabel *label, const QString &items)
{
    QString text = label->text();
    for (const QString &item : items.split(QLatin1Char('|')))
        text += item + QLatin1Char('\n');
    label->setText(text);
}

QString InfoForm::VersionLine()
{
    // When the application has no version set, 6.0.0 stands in, so the line shows no gap.
    const QString version = QCoreApplication::applicationVersion().isEmpty()
                                ? QStringLiteral("6.0.0")
                                : QCoreApplication::applicationVersion();
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return QStringLiteral("V ") + version + QLatin1Char(' ') + LanguageBas::GetText(2016) + QLatin1Char(' ') +
           QDir::toNativeSeparators(program.absoluteFilePath());
}

void InfoForm::FillInfo(const QString &titel, const QString &wert)
{
    // "|"-lists: every item is a line, an empty item an empty line; the list's
    // closing "|" ends the last line.
    auto lines = [](const QString &list) {
        QString l = list;
        // Takes off one "|" only: "A|B|" becomes two items, while "A||" keeps an empty item after
        // A and so its empty line.
        if (l.endsWith(QLatin1Char('|')))
            l.chop(1);
        return l;
    };
    appendLines(lblDescription, lines(titel));
    appendLines(lBtEXT, lines(wert));
    if (QWidget *main = util::ShellServices::instance().mainWindow())
        setWindowIcon(main->windowIcon());
    // Both calls are given the labels themselves, so they come after the caller's lines and before
    // adjustSize().
    framework::PrintStartService::instance().AddVersionInfo(lblDescription, lBtEXT);
    LanguageBas::ShowLanguageVersion(lblDescription, lBtEXT);
    lblVersion->setText(VersionLine());
    const QString help = helpFile();
    // With no help file the label keeps the constructor's text, which says that help is not
    // available.
    if (!help.isEmpty())
        lblHelp->setText(LanguageBas::GetText(2015) + QLatin1Char(' ') + QFileInfo(help).fileName());
    lblTitle->setText(LanguageBas::ProgramTitle());
    // Sized again, because the columns were still empty when the constructor did it.
    adjustSize();
}

void InfoForm::SetInfo(const QString &titel, const QString &wert)
{
    FillInfo(titel, wert);
    exec();
}

bool InfoForm::ReadRegistryValue(win::RegistryHive root, const QString &keyPath, const QString &valueName,
                                 QString &value)
{
    // Cleared first, so that no failure below leaves an old value with the caller.
    value.clear();
    if (!win::Registry::keyExists(root, keyPath))
        return false;
    // The key is opened for reading and writing: a store that cannot be
    // written counts as a key that cannot be opened.
    const QFileInfo store(win::Registry::storeFile());
    // A store file that does not exist yet is judged by its folder, where it would have to be
    // made.
    if (store.exists() ? !store.isWritable() : !QFileInfo(store.absolutePath()).isWritable())
        return false;
    win::RegistryValue v;
    if (!win::Registry::readValue(root, keyPath, valueName, &v))
        return false;
    switch (v.type) {
    case win::RegistryType::String:
    case win::RegistryType::ExpandString:
        value = v.text;
        return true;
    case win::RegistryType::Dword:
        // A number is handed back as decimal text, so 0x10 arrives as "16".
        value = QString::number(v.number);
        return true;
    // Types other than text and double word count as a failed read, and value stays empty.
    default:
        return false;
    }
}

// Tries the file named by PATH first, and goes on to the folder in MSINFO when PATH cannot be read
// or names no existing file. A path is returned only if the file is there, so an empty result
// means that neither way led to one.
QString InfoForm::FindSysInfo()
{
    QString path;
    if (ReadRegistryValue(win::RegistryHive::LocalMachine, kSysInfoKey, QStringLiteral("PATH"), path) &&
        QFileInfo(path).isFile())
        return path;
    QString folder;
    if (ReadRegistryValue(win::RegistryHive::LocalMachine, kSysInfoLocationKey, QStringLiteral("MSINFO"), folder)) {
        const QString file = QDir(folder).filePath(QStringLiteral("MSINFO32.EXE"));
        if (QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

void InfoForm::StartSysInfo()
{
    QString path;
    bool started = false;
    // A readable PATH is started without a look at the file, and it settles the choice: the folder
    // in MSINFO is tried only when PATH cannot be read.
    if (ReadRegistryValue(win::RegistryHive::LocalMachine, kSysInfoKey, QStringLiteral("PATH"), path)) {
        started = win::Processes::instance().start(path, {}, false);
    } else if (ReadRegistryValue(win::RegistryHive::LocalMachine, kSysInfoLocationKey, QStringLiteral("MSINFO"),
                                 path)) {
        const QString file = QDir(path).filePath(QStringLiteral("MSINFO32.EXE"));
        if (QFileInfo(file).isFile())
            started = win::Processes::instance().start(file, {}, false);
    }
    // Still false when neither value could be read, when the file in the MSINFO folder is missing
    // and when the start itself failed; one message covers them.
    if (!started)
        ui::MessageService::instance().show(QStringLiteral("Systeminformationsprogramm zur Zeit nicht verfügbar."),
                                            LanguageBas::ProgramTitle(), ui::OkOnly);
}

void InfoForm::SetButtonCaptions()
{
    BMSysInfo->setText(LanguageBas::GetText(1656));
    BMOK->setText(LanguageBas::GetText(1645));
}
