#pragma once

// The editor's sandbox: the framework sandbox with the editor's messages, a
// standard-text table, a search list that reads the statement it is given
// (one row is taken at once, several rows take the scripted choice), and a
// way to drive the modal editor from inside its own event loop.

#include <QApplication>
#include <functional>

#include "data/DBTOOLS.h"
#include "data/SQLDefinition.h"
#include "framework/Edit.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/ui/HiddenControls.h"
#include "tests/framework/FrameworkFixture.h"
#include "tests/framework/ModalDriver.h"
#include "util/Global.h"
#include "util/ProjektDefaultsCLS.h"

class EditorFixture : public FrameworkFixture {
protected:
    struct ListShown {
        QString sql;
        bool fastReturn = true;
        QList<qint32> rows;
    };

    void SetUp() override
    {
        FrameworkFixture::SetUp();
        testsupport::resetServices();
        previousFolder = QDir::currentPath();  // the editor makes its folder current
        GLOBAL::ProjektDefaults().StdTextDBID = 19;
        GLOBAL::ProjektDefaults().EditorDefaultFont = QStringLiteral("Liberation Sans");
        GLOBAL::ProjektDefaults().EditorDefaultFontSize = 10;
        shell.initials = QStringLiteral("AB");
        shell.setFolder(1, path("db/"));
        Edit::SetUseRTFText(true);
        Edit::SetStdTextPicker([this](SQLDefinition &statement, const Edit::StdTextPick &pick) {
            return pickFromStatement(statement, pick);
        });
        useDatabase({QStringLiteral("CREATE TABLE MV_STDTEXT (STD_RECID INTEGER PRIMARY KEY, STD_CODE VARCHAR(20), "
                                    "STD_TEXT VARCHAR(200), STD_RTFTEXT TEXT)")});
    }

    void TearDown() override
    {
        Edit::UnloadEditor();
        Edit::SetStdTextPicker({});
        Edit::SetHyperlinkDialog({});
        Edit::SetSearchDialog({});
        Edit::SetConditionDialog({});
        QDir::setCurrent(previousFolder);
        FrameworkFixture::TearDown();
    }

    QList<Message> messages() const override
    {
        return {{22, 3}, {540, 4}, {710, 2}, {2582, 3}, {2583, 2}, {2594, 3}};
    }

    void addStdText(int recid, const QString &code, const QString &text, const QString &rtf)
    {
        QString sql = QStringLiteral("INSERT INTO MV_STDTEXT VALUES (%1, %2, %3, %4)")
                          .arg(recid)
                          .arg(DBTOOLS::SQLString(code), DBTOOLS::SQLString(text), DBTOOLS::SQLString(rtf));
        ASSERT_TRUE(DBTOOLS::ExecSQL(sql)) << sql.toStdString();
    }

    static QString rtfOf(const QString &plain)
    {
        return QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ") + plain + QStringLiteral("\\par}");
    }

    // The rows of the statement; several rows take `choice` (0: none).
    qint32 pickFromStatement(SQLDefinition &statement, const Edit::StdTextPick &pick)
    {
        ListShown shown;
        shown.sql = statement.SQL();
        shown.fastReturn = pick.fastReturn;
        DBTOOLS::RecordsetPtr rs;
        if (DBTOOLS::OpenRS(rs, shown.sql)) {
            for (; !rs->eof(); rs->moveNext())
                shown.rows.append(rs->value(0).toLong());
        }
        lists.append(shown);
        if (shown.rows.isEmpty())
            return 0;
        if (shown.rows.size() == 1 && pick.fastReturn)
            return shown.rows.first();
        return choice;
    }

    // Runs `steps` on the shown editor from inside its event loop; an editor
    // that the steps leave open is closed accepting and the test fails.
    void whenShown(std::function<void(EditRTF &)> steps)
    {
        whenShownBy<EditRTF>([] { return Edit::LoadedEditorForm(); },
                             [](EditRTF &form) { return form.isVisible() && !form.unloaded(); },
                             [](EditRTF &form) { form.closeAccepting(); }, std::move(steps));
    }

    QString edit(const QString &text, std::function<void(EditRTF &)> steps, bool rtf = true, int maxLength = 4000,
                 bool readOnly = false)
    {
        whenShown(std::move(steps));
        return Edit::ShowEditor(nullptr, text, maxLength, readOnly, rtf, true);
    }

    // Places the cursor and sends a key to the box.
    static void putCursor(EditRTF &form, int position, int length = 0)
    {
        form.Text->setSelStart(position);
        form.Text->setSelLength(length);
    }

    QList<ListShown> lists;
    qint32 choice = 0;
    QString previousFolder;
};
