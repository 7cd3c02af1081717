/*
 * Draws the progress window and turns a close request into a break. Gauger creates its child
 * widgets once, the dial at the bottom, the needle line above it, and the labels, the button and
 * the message box on top. Positions given in twips or drawing units are converted to pixels in one
 * place, so that dial, needle and labels fit together at different screen resolutions. The needle
 * moves when a caller changes the line's end points, which requests a repaint. A break is
 * remembered in the hidden UserBreak button, and the window itself closes after allowClose.
 */
#include "framework/Gauger.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "util/LanguageBas.h"
#include "util/VBToolsForms.h"

namespace {

// The dial in drawing units: the needle turns around (235, 215) with a
// length of 140.
constexpr double PivotX = 235, PivotY = 215, NeedleLength = 140;

}  // namespace

// The dial covers the whole window, so it lets the mouse through to what lies beneath.
GaugeDial::GaugeDial(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TachoBild"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GaugeDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(32, 44, 64));
    const QPointF pivot = Gauger::unitsToPixels(PivotX, PivotY);
    // The scale lies 10 units beyond the needle's tip: 150 units are 1800 twips, or 120 pixels at
    // 96 pixels per inch. Subtracting the pivot turns the converted point into a length.
    const double radius = Gauger::unitsToPixels(PivotX + NeedleLength + 10, PivotY).x() - pivot.x();
    const QRectF circle(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    // The scale: a half circle from red (left) over yellow to green (right).
    QConicalGradient gradient(pivot, 0);
    // A conical gradient runs counter-clockwise from three o'clock, so 0.25 is the top and 0.5 the
    // left end. The lower half is not drawn and needs no colours.
    gradient.setColorAt(0.0, QColor(60, 170, 80));
    gradient.setColorAt(0.25, QColor(230, 200, 60));
    gradient.setColorAt(0.5, QColor(200, 70, 60));
    QPainterPath arc;
    arc.moveTo(pivot);
    arc.arcTo(circle, 0, 180);
    arc.closeSubpath();
    p.fillPath(arc, QColor(48, 64, 92));
    p.setPen(QPen(QBrush(gradient), qMax(2.0, radius / 12)));
    // drawArc counts in sixteenths of a degree, while arcTo above takes plain degrees.
    p.drawArc(circle, 0, 180 * 16);
    p.setPen(QPen(QColor(220, 225, 235), 1.5));
    for (int i = 0; i <= 10; ++i) {
        // Eleven marks, 18 degrees apart: i = 0 is the left end, 5 the top and 10 the right end.
        // The sine is subtracted because y grows downwards on the screen.
        const double angle = i * M_PI / 10;
        const QPointF outer(pivot.x() - radius * std::cos(angle), pivot.y() - radius * std::sin(angle));
        const QPointF inner(pivot.x() - 0.88 * radius * std::cos(angle), pivot.y() - 0.88 * radius * std::sin(angle));
        p.drawLine(inner, outer);
    }
}

GaugeLine::GaugeLine(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Line1"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// update() merely queues the repaint, so the needle is seen to move once window events run.
void GaugeLine::setStart(double x, double y)
{
    m_x1 = x;
    m_y1 = y;
    update();
}

void GaugeLine::setEnd(double x, double y)
{
    m_x2 = x;
    m_y2 = y;
    update();
}

void GaugeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(Gauger::unitsToPixels(m_x1, m_y1), Gauger::unitsToPixels(m_x2, m_y2));
}

Gauger::Gauger(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Gauger"));
    setProperty("Tag", QStringLiteral("GAUGE"));

    TachoBild = new GaugeDial(this);
    TachoBild->hide();
    Line1 = new GaugeLine(this);

    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
        return l;
    };
    UsedTimeLab = label("UsedTimeLab", QString());
    UsedTime = label("UsedTime", QStringLiteral("00:00"));
    UsedRecordsLab = label("UsedRecordsLab", QString());
    UsedRecords = label("UsedRecords", QStringLiteral("0"));

    BMBreak = new QPushButton(this);
    BMBreak->setObjectName(QStringLiteral("BMBreak"));
    QFont bold = BMBreak->font();
    bold.setBold(true);
    BMBreak->setFont(bold);
    UserBreak = new QRadioButton(this);
    UserBreak->setObjectName(QStringLiteral("UserBreak"));
    UserBreak->hide();
    // The hidden radio button serves as a flag: further clicks leave it set, so a break is not
    // lost before the caller looks.
    connect(BMBreak, &QPushButton::clicked, UserBreak, [this] { UserBreak->setChecked(true); });

    DisplayFrame = new QFrame(this);
    DisplayFrame->setObjectName(QStringLiteral("DisplayFrame"));
    DisplayFrame->setAutoFillBackground(true);
    DisplayFrame->hide();
    DisplayLab = new QLabel(this);
    DisplayLab->setObjectName(QStringLiteral("DisplayLab"));
    DisplayLab->setFrameShape(QFrame::Box);
    DisplayLab->setAlignment(Qt::AlignCenter);
    DisplayLab->setWordWrap(true);
    QFont displayFont = DisplayLab->font();
    displayFont.setBold(true);
    displayFont.setPointSizeF(9.75);
    DisplayLab->setFont(displayFont);
    DisplayLab->hide();

    place(UsedTimeLab, 240, 2760, 1260, 255);
    place(UsedTime, 1500, 2760, 1000, 255);
    place(UsedRecordsLab, 2820, 2760, 1260, 255);
    place(UsedRecords, 4080, 2760, 1000, 255);
    place(BMBreak, 2040, 3060, 1500, 400);
    place(DisplayFrame, 60, 60, 5480, 1280);
    place(DisplayLab, 180, 180, 5240, 1040);

    BMBreak->setText(LanguageBas::GetText(7));
    // Comes after the dial and the line exist, because it resizes both.
    setSizeTwips(TachoWidth, TachoHeight);
}

// Rounds to the nearest pixel: 5580 twips at 96 pixels per inch are 372.
int Gauger::twipsToPixels(double twips)
{
    return qRound(twips * VBTools::GetScreenPixelsPerInch() / VBTools::TwipsPerInch);
}

QPointF Gauger::unitsToPixels(double x, double y)
{
    const double perTwip = VBTools::GetScreenPixelsPerInch() / VBTools::TwipsPerInch;
    return {x * DrawingUnit * perTwip, y * DrawingUnit * perTwip};
}

void Gauger::place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void Gauger::setSizeTwips(int width, int height)
{
    setFixedSize(twipsToPixels(width), twipsToPixels(height));
    TachoBild->setGeometry(rect());
    Line1->setGeometry(rect());
}

void Gauger::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // Refused even when it counts as a break: the window has to stay until its caller has noticed
    // the flag and ended the gauge. With the button disabled or hidden the request has no effect.
    event->ignore();
    if (BMBreak->isEnabled() && BMBreak->isVisible())
        BMBreak->click();
}
