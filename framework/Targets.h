#pragma once

// The registry of targets: every form and routine that a command, a plan editor
// or a catalogue form opens by its name ("Planung", "StammDru",
// "StatWechsel.TestAendernPlan"). app/ fills it at start-up, since it alone links
// every application folder; the folders open each other only through it, and
// their tests register fakes.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

class QWidget;

namespace framework {

// How a form is shown: modeless with its owner, or modal (the call returns when
// the form has closed).
enum class ShowAs { Modeless, Modal };

class Targets {
public:
    // Makes the form, owned by `owner` (may be null). The form must not be shown
    // yet; the registry shows it as asked.
    using FormFactory = std::function<QWidget *(QWidget *owner)>;
    using Routine = std::function<QVariant(const QVariantList &args)>;

    static Targets &instance();

    void registerForm(const QString &name, FormFactory factory);
    void registerRoutine(const QString &name, Routine routine);
    void unregister(const QString &name);
    void clear();

    bool hasForm(const QString &name) const;
    bool hasRoutine(const QString &name) const;
    bool has(const QString &name) const { return hasForm(name) || hasRoutine(name); }
    // Registered entries, forms and routines together.
    int count() const { return int(m_forms.size() + m_routines.size()); }

    // Makes and shows the form. Modeless: returns the shown window, which deletes
    // itself when closed. Modal: runs it and returns null after it has closed.
    // An unknown name returns null and shows nothing.
    QWidget *open(const QString &name, QWidget *owner = nullptr, ShowAs how = ShowAs::Modeless);
    // Makes the form without showing it (a caller that must set it up first);
    // null for an unknown name.
    QWidget *create(const QString &name, QWidget *owner = nullptr);
    // The open window that was made under this name (the last one), or null.
    QWidget *find(const QString &name) const;

    // Runs a routine; an invalid QVariant for an unknown name.
    QVariant call(const QString &name, const QVariantList &args = {}) const;

private:
    QHash<QString, FormFactory> m_forms;
    QHash<QString, Routine> m_routines;
    QHash<QString, QPointer<QWidget>> m_open;
};

}  // namespace framework
