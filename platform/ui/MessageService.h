#pragma once

// Every message box of the program goes through one MessageService, so that
// tests can answer boxes from a script and never wait on a window.

#include <QList>
#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace ui {

// Style = symbol + buttons + default button, as the classic message box takes it.
// Plain ints, because styles are sums of the three parts.
inline constexpr int OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5;
inline constexpr int NoSymbol = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64;
inline constexpr int DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512;
inline constexpr int AnswerOk = 1, AnswerCancel = 2, AnswerAbort = 3, AnswerRetry = 4, AnswerIgnore = 5,
                     AnswerYes = 6, AnswerNo = 7;

inline int buttonsOf(int style) { return style & 0x0F; }
inline int symbolOf(int style) { return style & 0xF0; }
inline int defaultOf(int style) { return style & 0xF00; }

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the box and returns the answer (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
    virtual int show(const QString &text, const QString &title, int style) = 0;

    // The service in use; a QtMessageService until another one is installed.
    static MessageService &instance();
    // Installs a service (not owned); nullptr goes back to the Qt service.
    static void install(MessageService *service);
};

// The real boxes, on QMessageBox.
class QtMessageService : public MessageService {
public:
    int show(const QString &text, const QString &title, int style) override;
    // The box that show() runs, not shown yet.
    static QMessageBox *makeBox(const QString &text, const QString &title, int style, QWidget *parent = nullptr);
    // The window a box shown now belongs to: the one a BoxOwner names, else
    // the active window (an open list's window for the list), else the modal
    // one, else the one the last box handed the keys back to; else null.
    static QWidget *askingWindow();
};

// A scripted service for tests: OK-only boxes answer themselves, every other
// box takes the next scripted answer; a box with none left is reported through
// `onUnscripted` (which a test main wires to a test failure) and answered with
// the box's cancelling answer.
class ScriptedMessageService : public MessageService {
public:
    struct Shown {
        QString text;
        QString title;
        int style = 0;
        int answer = 0;
    };

    int show(const QString &text, const QString &title, int style) override;

    void answerNext(int answer) { m_script.append(answer); }
    const QList<Shown> &shown() const { return m_shown; }
    int pendingAnswers() const { return int(m_script.size()); }
    void clear()
    {
        m_shown.clear();
        m_script.clear();
    }

    std::function<void(const QString &text, int style)> onUnscripted;
    // Called as each box comes up, while the program waits for its answer.
    std::function<void(const QString &text)> onShown;

private:
    QList<int> m_script;
    QList<Shown> m_shown;
};

// The answer that closes a box without a choice (Cancel, No or OK).
int cancellingAnswer(int style);

}  // namespace ui
