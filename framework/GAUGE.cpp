#include "framework/GAUGE.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "framework/Gauger.h"
#include "framework/HandlerWait.h"
#include "platform/vb/Dates.h"
#include "platform/vb/Format.h"
#include "platform/vb/Strings.h"
#include "util/LanguageBas.h"
#include "util/ShellServices.h"
#include "util/VBToolsForms.h"

namespace GAUGE {

namespace {

// The gauge texts: time label, record label, caption of the disabled break button.
constexpr int GaugeTextsMessage = 22670;
constexpr int BreakCaptionText = 7;
constexpr double Pi = 3.14159;
constexpr double PivotX = 235, PivotY = 215, NeedleLength = 140;
constexpr qint32 MaxMoves = 120;
constexpr int MaxStepPower = 8;
constexpr qint32 CloseStep = 3;

struct Module {
    State state;
    QPointer<Gauger> window;
    // The window whose handler runs with the gauge, and whether the gauge
    // found it enabled: the close gives back only what the gauge took.
    QPointer<QWidget> owner;
    bool ownerEnabled = true;
    // An owner that was hidden when the gauge disabled it, and whether it
    // was enabled then: the close puts it back as it was, still hidden.
    QPointer<QWidget> hiddenOwner;
    bool hiddenOwnerEnabled = true;
    double startTime = 0;
    QString texts;  // read once per run
};

Module &module()
{
    static Module m;
    return m;
}

void runEvents()
{
    // No window goes while the gauge's work is still on the stack.
    framework::RunEvents();
}

void unloadWindow()
{
    Module &m = module();
    if (!m.window)
        return;
    m.window->allowClose();
    m.window->hide();
    delete m.window;
}

// A new window, replacing a loaded one.
Gauger *loadWindow()
{
    Module &m = module();
    unloadWindow();
    m.window = new Gauger(util::ShellServices::instance().mainWindow());
    m.window->lower();
    return m.window;
}

// The owner takes no input while the gauge is shown.
void disableOwner(QWidget *owner)
{
    if (!owner)
        return;
    Module &m = module();
    if (m.owner != owner) {
        m.owner = owner;
        m.ownerEnabled = owner->isEnabled();
    }
    if (!owner->isVisible() && m.hiddenOwner != owner) {
        m.hiddenOwner = owner;
        m.hiddenOwnerEnabled = owner->isEnabled();
    }
    owner->setEnabled(false);
}

// A shown owner is enabled and shown again; one that was hidden (a main
// window before the log-in, say) gets back its own state and stays hidden.
void releaseOwner(QWidget *owner)
{
    Module &m = module();
    if (owner && owner == m.hiddenOwner && !owner->isVisible()) {
        owner->setEnabled(m.hiddenOwnerEnabled);
    } else if (owner) {
        // A window that another form had taken the input from before the
        // gauge stays without it: that form gives it back.
        if (owner != m.owner || m.ownerEnabled)
            owner->setEnabled(true);
        owner->show();
    }
    m.hiddenOwner = nullptr;
    m.owner = nullptr;
}

void drawNeedle()
{
    Module &m = module();
    if (!m.window)
        return;
    const double angle = double(m.state.position) / m.state.maximum * Pi;
    m.window->Line1->setEnd(PivotX - NeedleLength * std::cos(angle), PivotY - NeedleLength * std::sin(angle));
    runEvents();
}

bool userBreak()
{
    Module &m = module();
    return m.window && m.window->UserBreak->isChecked();
}

QString messageText(const vb::Variant &message, const QString &replacement)
{
    if (!message.isNumberType())
        return message.toString();
    const int n = message.toLong();
    return replacement.isEmpty() ? LanguageBas::GetMsgText(n) : LanguageBas::GetMsgTextVar(n, replacement);
}

}  // namespace

void GaugeStart(QWidget *owner, const QString &caption, qint32 startPosition, qint32 recordCount, bool breakAllowed)
{
    Module &m = module();
    disableOwner(owner);
    m.state.breakResult = false;

    Gauger *w = loadWindow();
    VBTools::CenterForm(w);
    w->show();

    m.state.maximum = 100;
    m.state.position = startPosition;
    if (m.texts.isEmpty())
        m.texts = LanguageBas::GetMsgText(GaugeTextsMessage);
    w->UsedRecordsLab->setText(LanguageBas::GetListItem(m.texts, 2));
    w->UsedTimeLab->setText(LanguageBas::GetListItem(m.texts, 1));
    w->TachoBild->show();
    w->setWindowTitle(caption);
    if (!breakAllowed) {
        w->BMBreak->setEnabled(false);
        w->BMBreak->setText(LanguageBas::GetListItem(m.texts, 3));
    }

    // At most about 120 needle moves: the count is halved (a half to the even
    // neighbour) until it is small enough, the step doubling each time.
    double count = qMax<qint32>(0, recordCount);
    int k = 0;
    while (k < MaxStepPower && count > MaxMoves) {
        count = vb::RoundHalfEven(count / 2);
        ++k;
    }
    m.state.stepSize = qint32(1) << k;
    m.state.countdown = m.state.stepSize;
    m.state.maximum = qint32(count) + 1;

    w->Line1->setStart(PivotX, PivotY);
    m.startTime = vb::Now();
    m.state.active = true;
    drawNeedle();
    if (m.window) {
        m.window->show();
        m.window->repaint();
    }
}

bool GaugeStep(qint32 recordNumber)
{
    runEvents();
    Module &m = module();
    if (!m.state.active || !m.window)
        return true;
    if (m.state.countdown <= 1) {
        m.state.countdown = m.state.stepSize;
        if (m.state.position + 1 <= m.state.maximum) {
            ++m.state.position;
            drawNeedle();
        }
        if (!m.window)
            return true;
        m.window->UsedTime->setText(vb::Format(vb::Variant::date(vb::Now() - m.startTime), QStringLiteral("nn:ss")));
        m.window->UsedRecords->setText(vb::Str(recordNumber));
        m.window->UsedRecords->resize(Gauger::twipsToPixels(1000), m.window->UsedRecords->height());
    } else {
        --m.state.countdown;
    }
    if (!m.window)
        return true;
    m.window->raise();
    return !userBreak();
}

void GaugeClose(QWidget *owner)
{
    Module &m = module();
    if (!m.state.active)
        return;
    if (m.window && !m.window->Line1->isHidden()) {
        // The needle runs on to the end unless the user breaks meanwhile.
        while (m.window && m.state.position < m.state.maximum && !userBreak()) {
            m.state.position = qMin(m.state.position + CloseStep, m.state.maximum);
            drawNeedle();
        }
        m.state.breakResult = userBreak();
    }
    releaseOwner(owner);
    unloadWindow();
    m.state.active = false;
}

void GaugeShowText(QWidget *owner, const vb::Variant &message, const QString &caption, const QString &replacement)
{
    Module &m = module();
    if (m.state.active)
        GaugeClose(owner);
    disableOwner(owner);

    Gauger *w = loadWindow();
    w->setSizeTwips(Gauger::TextWidth, Gauger::TextHeight);
    VBTools::CenterForm(w);

    VBTools::ShowControls(w->DisplayFrame, w->DisplayLab);
    VBTools::HideControls(w->UsedRecordsLab, w->UsedTimeLab, w->Line1, w->TachoBild);
    w->DisplayLab->setText(messageText(message, replacement));
    w->setWindowTitle(caption);
    w->show();
    w->repaint();
    m.state.active = true;
    runEvents();
}

void SetGaugeText(const vb::Variant &text)
{
    Module &m = module();
    if (!m.state.active || !m.window)
        return;
    m.window->DisplayLab->setText(text.isNumberType() ? messageText(text, QString()) : vb::Trim(text.toString()));
    m.window->DisplayLab->repaint();
}

bool GaugeUserBreak()
{
    const Module &m = module();
    return m.state.active && m.state.breakResult;
}

void GaugeHide()
{
    Module &m = module();
    if (m.state.active && m.window)
        m.window->hide();
}

void SetGaugeBreakCaption(const QString &caption)
{
    Module &m = module();
    if (m.state.active && m.window)
        m.window->BMBreak->setText(caption);
}

State GaugeState()
{
    return module().state;
}

Gauger *GaugeWindow()
{
    return module().window;
}

QWidget *GaugeOwner()
{
    return module().owner;
}

}  // namespace GAUGE
