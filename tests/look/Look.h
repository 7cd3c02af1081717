#pragma once

// The picture program: it opens every form and control of the program with
// German sample content and writes one PNG per form state (page) into the
// output folder, so that a developer can look at each form as a user sees it.
//
// Each folder adds its pages in its own file tests/look/Look<Folder>.cpp:
//
//   LOOK_PAGE("framework-HTMLlink-web")
//   {
//       auto *form = new HTMLlink(&Edit::EditorForm());
//       form->hyplink->setText(QStringLiteral("www.klinikum-beispiel.de"));
//       return form;
//   }
//
// A page returns a new top-level widget in the state to show (it is shown,
// laid out, photographed and then deleted), or nullptr to skip. A page that
// needs the widget shown before it changes it calls look::show() itself.
//
// Every page runs in one sandbox: Windows and program folders in a temporary
// folder, the program's own language database, a settings table, project
// defaults, the table registry and a current database made from the
// program's schema description holding the sample rows of look::sampleRows()
// (a page adds its own rows with look::exec()). Message boxes answer
// themselves and are listed in the run's report, never shown.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace look {

using Builder = std::function<QWidget *()>;

// Registers a page under a name (the PNG file name without ".png"; begin it
// with the folder: "framework-...", "catalogs-..."). Returns true.
bool addPage(const QString &name, Builder build);

// Shows the widget and lets layouts, deferred sizes and timers settle.
void show(QWidget *widget);
// Resizes a form for its picture; the screen check keeps judging the size at
// which the form opened (it is shown first if it is not yet).
void resizeForPicture(QWidget *widget, int width, int height);
// Lets pending events run for a moment.
void settle(int milliseconds = 30);

// Runs statements on the current database; a failing one is reported and
// the run goes on.
void exec(const QStringList &statements);

// The sandbox folder (with a trailing "/"): "db/", "prog/", "config/" below it.
QString sandboxPath(const QString &relative = QString());

}  // namespace look

#define LOOK_CONCAT_INNER(a, b) a##b
#define LOOK_CONCAT(a, b) LOOK_CONCAT_INNER(a, b)
#define LOOK_PAGE(name)                                                                                     \
    static QWidget *LOOK_CONCAT(lookPage_, __LINE__)();                                                     \
    [[maybe_unused]] static const bool LOOK_CONCAT(lookRegistered_, __LINE__) =                             \
        look::addPage(QStringLiteral(name), &LOOK_CONCAT(lookPage_, __LINE__));                             \
    static QWidget *LOOK_CONCAT(lookPage_, __LINE__)()
