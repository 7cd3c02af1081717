#pragma once

// Tab pressed again and again from the focus widget, as a user walks a form:
// the controls that get the focus, each once, in order.

#include <QApplication>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "platform/grid/SpreadGrid.h"

namespace testsupport {

// The focus widget's name, with its index where controls share a name.
inline QString focusName()
{
    const QWidget *w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("<none>");
    // A page tab stands for its tab box, a grid's cell editor for its grid.
    if (qobject_cast<const QTabBar *>(w) && qobject_cast<const QTabWidget *>(w->parentWidget()))
        w = w->parentWidget();
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (qobject_cast<const grid::SpreadGrid *>(p)) {
            w = p;
            break;
        }
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    const QVariant index = w->property("Index");
    if (index.isValid() && w->objectName() != QLatin1String("Code"))
        name += QStringLiteral("(%1)").arg(index.toInt());
    return name;
}

// Presses Tab from the focus widget until the focus comes back to it, comes
// back to another control it passed, or stays where it is; each control
// once, in the order it gets the focus, then where the walk ended: the
// control it came back to, "(stays)" where the focus stayed put, or
// "(stuck)" where Tab kept it moving inside one control. In a grid, which
// keeps Tab for its cells, it presses Ctrl+Tab, the key that leaves a
// control using Tab. A list that drops down where Tab arrives keeps the
// keyboard: the walk ends there with "(list open)".
inline QStringList tabWalk()
{
    const auto focusGrid = []() -> grid::SpreadGrid * {
        for (QWidget *p = QApplication::focusWidget(); p; p = p->parentWidget())
            if (auto *g = qobject_cast<grid::SpreadGrid *>(p))
                return g;
        return nullptr;
    };
    const auto where = [&focusGrid] {
        QString key = focusName();
        if (const grid::SpreadGrid *g = focusGrid())
            key += QStringLiteral("@%1,%2").arg(g->ActiveCol()).arg(g->ActiveRow());
        return key;
    };
    QStringList walk{focusName()};
    QString last = where();
    for (int i = 0; i < 1000; ++i) {
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab,
                        focusGrid() ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::processEvents();
        if (QWidget *list = QApplication::activePopupWidget()) {
            list->close();
            walk << focusName() << QStringLiteral("(list open)");
            return walk;
        }
        const QString name = focusName();
        const QString now = where();
        if (now == last) {
            walk << QStringLiteral("(stays)");
            return walk;
        }
        last = now;
        // Still in the control: a grid that takes Ctrl+Tab as Tab moves
        // from cell to cell.
        if (name == walk.last())
            continue;
        walk << name;
        // Back at the start, or a circle that leaves out the start.
        if (walk.indexOf(name) < walk.size() - 1)
            return walk;
    }
    walk << QStringLiteral("(stuck)");
    return walk;
}

}  // namespace testsupport
