#include "shell/Login.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>

#include "framework/HandlerWait.h"
#include "framework/MainWindowService.h"
#include "platform/ui/ExitService.h"
#include "platform/vb/Strings.h"
#include "platform/ui/HiddenControls.h"
#include "shell/ArbeitsPlatzCls.h"
#include "shell/Passwords.h"
#include "shell/ProgramLogo.h"
#include "shell/ShellState.h"
#include "shell/User.h"
#include "shell/Version.h"
#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"
#include "util/VBToolsGlobals.h"

namespace {

QPointer<Login> g_current;

// 8535 x 4545 twips at 15 twips per pixel.
constexpr int FormWidth = 569;
constexpr int FormHeight = 303;
// Where the login controls sit.
constexpr int LabelX = 90;
constexpr int BoxX = 220;
constexpr int BoxWidth = 250;
constexpr int NameY = 120;
constexpr int PasswordY = 156;
constexpr int OkY = 230;

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// The size the label asks for with its one line of plain text (no margins,
// no frame), measured once: adjustSize() would lay the text out three times
// on the way, and the splash screen shows at every start.
void fitToText(QLabel *l)
{
    l->ensurePolished();
    const QRect text = l->fontMetrics().boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::TextExpandTabs, l->text());
    l->resize(text.size().expandedTo(l->minimumSize()));
}

}  // namespace

Login::Login(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Login"));
    setProperty("Tag", QStringLiteral("LOGIN"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(FormWidth, FormHeight);
    // The background and the product picture are painted (paintEvent): the
    // window is the splash screen of every start, and style sheets would
    // cost it a style of their own. The painted background covers the whole
    // window, so the window's own fill beneath it is skipped.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *picture = label(this, "Produktbild", QString());
    picture->setGeometry(16, 16, 56, 56);

    ProjektLab = label(this, "ProjektLab", QString());
    ProjektLab->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    ProjektLab->move(88, 14);
    VersionLab = label(this, "VersionLab", QString());
    VersionLab->setFont(QFont(QStringLiteral("Arial"), 15));
    VersionLab->move(90, 58);
    Rights = label(this, "Rights", QStringLiteral("®"));
    Rights->setProperty("index", 0);

    Mode = label(this, "Mode", QStringLiteral("System wird gestartet ....."));
    Mode->setGeometry(90, 140, 400, 24);
    Mode->hide();

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Plain);
    QPalette linePalette = Line1->palette();
    linePalette.setColor(QPalette::WindowText, QColor(0xc0, 0xc0, 0xc0));
    Line1->setPalette(linePalette);
    // 15 twips (one pixel) above BMOK, from PasswortLab's left to Password's right.
    Line1->setGeometry(LabelX, OkY - 2, BoxX + BoxWidth - LabelX, 2);

    FormMode = new ui::HiddenCheckBox(this, QStringLiteral("FormMode"));
    FormMode->onChange(this, [this](int value) {
        if (value)
            switchToDialog();
    });

    // The title's two parts: before the first blank, and after the second.
    const QString title = QString(shell::AppTitle()).replace(QLatin1Char('&'), QLatin1String("&&"));
    const int first = title.indexOf(QLatin1Char(' '));
    const int second = first < 0 ? -1 : title.indexOf(QLatin1Char(' '), first + 1);
    ProjektLab->setText(first < 0 ? title : title.left(first));
    VersionLab->setText(second < 0 ? QString() : title.mid(second + 1));
    for (QLabel *l : {ProjektLab, VersionLab, Rights})
        fitToText(l);
    Rights->move(ProjektLab->geometry().right() + 1, ProjektLab->y());
    setWindowTitle(QStringLiteral("Benutzeranmeldung [in ") + shell::AppTitle() + QStringLiteral("]"));

    g_current = this;
}

void Login::makeDialogControls()
{
    User = label(this, "User", QStringLiteral("Benutzer"));
    User->setGeometry(LabelX, NameY, 120, 24);
    PasswortLab = label(this, "PasswortLab", QStringLiteral("Passwort"));
    PasswortLab->setGeometry(LabelX, PasswordY, 120, 24);
    BenutzerName = new QLineEdit(this);
    BenutzerName->setObjectName(QStringLiteral("BenutzerName"));
    BenutzerName->setMaxLength(20);
    BenutzerName->setGeometry(BoxX, NameY, BoxWidth, 26);
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setMaxLength(25);
    Password->setGeometry(BoxX, PasswordY, BoxWidth, 26);

    BMOK = new QPushButton(QStringLiteral("&OK"), this);
    BMOK->setObjectName(QStringLiteral("BMOK"));
    BMOK->setDefault(true);
    BMOK->setEnabled(false);
    BMOK->setGeometry(250, OkY, 100, 30);
    BMAbbruch = new QPushButton(QStringLiteral("&Abbruch"), this);
    BMAbbruch->setObjectName(QStringLiteral("BMAbbruch"));
    BMAbbruch->setGeometry(370, OkY, 100, 30);

    CapitalizeTyping(BenutzerName);
    BenutzerName->installEventFilter(this);
    Password->installEventFilter(this);
    // Both boxes filled, in either order, make OK ready at once; an empty name
    // never logs in.
    auto filled = [this] {
        if (BenutzerName->text().trimmed().isEmpty())
            BMOK->setEnabled(false);
        else if (!Password->text().isEmpty())
            BMOK->setEnabled(true);
    };
    connect(BenutzerName, &QLineEdit::textChanged, this, filled);
    connect(Password, &QLineEdit::textChanged, this, filled);
    connect(BMOK, &QPushButton::clicked, this, &Login::okClicked);
    connect(BMAbbruch, &QPushButton::clicked, this, &Login::cancelClicked);
}

Login::~Login()
{
    if (!m_unloaded)
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(false));
}

Login *Login::current()
{
    return g_current.data();
}

void Login::CapitalizeTyping(QLineEdit *box)
{
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
        QString up = text;
        bool changed = false;
        for (QChar &c : up) {
            const ushort u = c.unicode();
            if ((u >= 'a' && u <= 'z') || u == 0xE4 || u == 0xF6 || u == 0xFC) {
                c = QChar(u - 32);
                changed = true;
            }
        }
        if (changed) {
            const int pos = box->cursorPosition();
            box->setText(up);
            box->setCursorPosition(pos);
        }
    });
}

void Login::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    VBTools::CenterForm(this);
    if (BenutzerName && !BenutzerName->text().trimmed().isEmpty() && BenutzerName->isVisible())
        Password->setFocus();
}

bool Login::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const bool entered = VBTools::EnteredControl(event);
        if (watched == BenutzerName && entered)
            BenutzerName->selectAll();
        if (watched == Password) {
            if (entered)
                Password->selectAll();
            BMOK->setEnabled(!BenutzerName->text().trimmed().isEmpty());
        }
    } else if (event->type() == QEvent::FocusOut && watched == BenutzerName) {
        if (BenutzerName->text() == QLatin1String("#"))
            BenutzerName->setText(QStringLiteral("HYGIENEWARTUNG"));
    }
    return QDialog::eventFilter(watched, event);
}

void Login::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // Top to bottom: each line is one colour, which the raster engine fills
    // without working out every pixel.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0xe8, 0xf1, 0xf8));
    background.setColorAt(1, QColor(0xb9, 0xd3, 0xe6));
    // In bands: a fill of the whole window at once is split over the thread
    // pool, whose start and wake-ups cost the splash screen more than the fill.
    constexpr int Band = 64;
    for (int y = 0; y < height(); y += Band)
        painter.fillRect(QRect(0, y, width(), qMin(Band, height() - y)), background);
    if (QWidget *picture = findChild<QLabel *>(QStringLiteral("Produktbild")))
        painter.drawPixmap(picture->geometry(), shell::ProgramLogo(picture->width()));
}

void Login::switchToDialog()
{
    if (!BenutzerName)
        makeDialogControls();
    BMOK->setText(LanguageBas::GetText(67));
    BMAbbruch->setText(LanguageBas::GetText(6));
    User->setText(LanguageBas::GetText(1264));
    PasswortLab->setText(LanguageBas::GetText(156));
    Mode->hide();
    for (QWidget *w : {static_cast<QWidget *>(User), static_cast<QWidget *>(PasswortLab),
                       static_cast<QWidget *>(BenutzerName), static_cast<QWidget *>(Password),
                       static_cast<QWidget *>(BMOK), static_cast<QWidget *>(BMAbbruch)})
        w->show();
    BenutzerName->setText(ArbeitsPlatzCls::instance().LastUser());
    if (BenutzerName->text().isEmpty())
        BenutzerName->setFocus();
    else
        Password->setFocus();
    BMOK->setEnabled(!BenutzerName->text().trimmed().isEmpty());
    VBTools::WaitCursorOff();
}

QString Login::detailText() const
{
    // The program file itself: the program folder holds the installed data,
    // not the executable.
    return QStringLiteral("Version: %1.%2.%3|Pfad: %4")
        .arg(shell::VersionMajor)
        .arg(shell::VersionMinor)
        .arg(shell::VersionRevision)
        .arg(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

void Login::okClicked()
{
    // While a check waits for another workstation's write, window events
    // run; the wait keeps keys and clicks away from this window, so OK again
    // is no second log-in. A close asked for during the check comes once the
    // check is over (the waits hold it). It ends the program as a close
    // without a log-in does, whatever the check found.
    const framework::HandlerOf handler(this);
    const auto checked = qScopeGuard([this] {
        if (!framework::ClosePending(this))
            return;
        User::ResetUser();
        VBTools::WaitCursorOff();
        close();
    });
    VBTools::WaitCursorOn();
    UserCls &user = UserCls::instance();
    user.NorvexAGSupervisor(false);
    const QString name = BenutzerName->text();
    const QString password = Password->text();
    const QString detail = detailText();

    if (m_awaitSupervisor) {
        // The maintenance secret was right; SUPERVISOR's own password decides.
        const User::LoginCheck found = User::VerifyPassword(QStringLiteral("SUPERVISOR"), password);
        if (framework::ClosePending(this) || notRead(found))
            return;
        m_awaitSupervisor = false;
        if (found != User::LoginCheck::Verified) {
            LanguageBas::ShowMsg(6030);
            failed(name, detail);
            VBTools::WaitCursorOff();
            return;
        }
        user.NorvexAGSupervisor(true);
    } else if (vb::UCase(name.trimmed()) == QLatin1String("SUPERVISOR")) {
        const QString secret = Passwords::MaintenanceSecretHash();
        if (!secret.isEmpty() && Passwords::VerifySecret(password, secret)) {
            m_awaitSupervisor = true;
            LanguageBas::ShowMsg(6031);
            Password->clear();
            Password->setFocus();
            VBTools::WaitCursorOff();
            return;
        }
    }

    const User::LoginCheck found = User::CheckLogin(name, password);
    if (framework::ClosePending(this) || notRead(found))
        return;
    if (found == User::LoginCheck::Verified) {
        ArbeitsPlatzCls::instance().LastUser(name);
        loggedIn();
        UserLogCls &log = UserLogCls::instance();
        log.LogText(QStringLiteral("Anmeldung vom Benutzer ") + user.Benutzer);
        log.LogActivity(1, user.Benutzer, detail, QString(), QString(), user.Benutzer);
        Mode->show();
        VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(false));
    } else {
        failed(name, detail);
    }
    VBTools::WaitCursorOff();
}

bool Login::notRead(User::LoginCheck found)
{
    // A read that could not be made is no try: the password stays for the
    // next. Giving up the wait ends the start.
    if (found != User::LoginCheck::NotRead && found != User::LoginCheck::GaveUp)
        return false;
    VBTools::WaitCursorOff();
    if (found == User::LoginCheck::GaveUp)
        close();
    return true;
}

void Login::loggedIn()
{
    for (QWidget *w : {static_cast<QWidget *>(User), static_cast<QWidget *>(PasswortLab),
                       static_cast<QWidget *>(BenutzerName), static_cast<QWidget *>(Password),
                       static_cast<QWidget *>(BMOK), static_cast<QWidget *>(BMAbbruch)})
        w->hide();
}

void Login::failed(const QString &name, const QString &detail)
{
    UserLogCls &log = UserLogCls::instance();
    log.LogText(QStringLiteral("Anmeldung von Benutzer ") + name + QStringLiteral(" fehlgeschlagen"));
    log.LogActivity(7, name, detail, QString(), QString(), name);
    ++m_tries;
    if (m_tries < 3) {
        Password->clear();
        Password->setFocus();
        return;
    }
    LanguageBas::ShowMsg(15);
    VBTools::WaitCursorOff();
    ui::ExitService::instance().exitProgram(1);
    close();
}

void Login::cancelClicked()
{
    if (framework::MainWindowService *w = framework::MainWindowService::instance())
        w->unload();
    ui::ExitService::instance().exitProgram(0);
    close();
}

void Login::reject()
{
    // Escape does not close the login window; Cancel does.
}

void Login::closeEvent(QCloseEvent *event)
{
    m_unloaded = true;
    VBTools::SetGlobalValue(VBTools::GVFormModus, vb::Variant(false));
    // Not QDialog::closeEvent, which would go through reject().
    QWidget::closeEvent(event);
}
