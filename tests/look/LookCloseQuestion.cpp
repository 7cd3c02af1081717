// The question a window with unsaved work asks when its close box is
// clicked, drawn over the window that asks it.

#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "framework/HandOver.h"
#include "planning/Planung.h"
#include "platform/ui/MessageService.h"
#include "tests/look/Look.h"

namespace {

// Keeps the box a window asks and answers it with Cancel, so that the
// window stays open for its picture.
class QuestionCatcher : public ui::MessageService {
public:
    int show(const QString &text, const QString &title, int style) override
    {
        m_text = text;
        m_title = title;
        m_style = style;
        return ui::cancellingAnswer(style);
    }

    // The box as the program shows it, framed with its title inside `window`.
    void drawOver(QWidget *window) const
    {
        auto *frame = new QFrame(window);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setAutoFillBackground(true);
        auto *title = new QLabel(m_title, frame);
        title->setStyleSheet(QStringLiteral("background: #2B4C7E; color: white; font-weight: bold; padding: 3px;"));
        QMessageBox *box = ui::QtMessageService::makeBox(m_text, m_title, m_style, frame);
        box->setWindowFlags(Qt::Widget);
        // The box takes its size when it is shown.
        frame->show();
        box->show();
        const int titleHeight = title->sizeHint().height();
        title->setGeometry(1, 1, box->width(), titleHeight);
        box->move(1, 1 + titleHeight);
        frame->resize(box->width() + 2, box->height() + titleHeight + 2);
        frame->move((window->width() - frame->width()) / 2, (window->height() - frame->height()) / 3);
    }

private:
    QString m_text, m_title;
    int m_style = 0;
};

// The close box clicked on `window`: the question it asks, drawn over it.
void askToClose(QWidget *window)
{
    ui::MessageService &previous = ui::MessageService::instance();
    QuestionCatcher catcher;
    ui::MessageService::install(&catcher);
    window->close();
    ui::MessageService::install(&previous);
    catcher.drawOver(window);
}

}  // namespace

LOOK_PAGE("planning-Planung-close-question")
{
    look::exec({
        QStringLiteral("INSERT OR IGNORE INTO MV_BEREICH (BA_RECID, BA_CODE, BA_BEZEICH, BA_TYP) VALUES "
                       "(1, 'ST1', 'Station 1 Innere Medizin', 1), (2, 'ST2', 'Station 2 Chirurgie', 1)"),
        QStringLiteral("INSERT OR IGNORE INTO MV_PLANUNG (PLA_RECID, PLA_ABLAUF, PLA_OBJEKT, PLA_STATION, "
                       "PLA_HYGGUELTIGKEIT, PLA_ZEILENTYP, PLA_BEMERKUNG) VALUES "
                       "(60, 0, 1, '0001\\0002\\', 1, 1, 'nach jeder Benutzung')"),
        QStringLiteral("INSERT OR IGNORE INTO MV_PLANRELA (PR_PLAN, PR_STATION, PR_POSITION, PR_GRUPPE) VALUES "
                       "(60, 1, 1, 0), (60, 2, 1, 0)"),
    });
    // The area-plan editor as the main window opens it; the pages after
    // this one find the hand-over values as they were.
    framework::HandOverValues &h = framework::HandOver();
    const framework::HandOverValues before = h;
    h.PlanungsArt = 1;
    h.IstHygieneplan = true;
    h.IstPflegeStandard = false;
    auto *form = new Planung;
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    look::show(form);
    form->BufToScr(60);
    form->Text1->setPlainText(QStringLiteral("nach jeder Benutzung und bei Verschmutzung"));
    askToClose(form);
    h = before;
    return form;
}
