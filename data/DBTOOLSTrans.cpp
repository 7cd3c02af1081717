// Transactions and the recordset wrappers.

#include "data/DBTOOLSTrans.h"

#include "data/DBTOOLSConnect.h"
#include "data/DBTOOLSRegistry.h"
#include "data/DBTOOLSState.h"
#include "data/DBTOOLSTables.h"
#include "platform/ui/MessageService.h"
#include "util/LanguageBas.h"
#include "util/VBToolsSystem.h"

namespace DBTOOLS {

namespace {

using detail::state;

constexpr int kNoObject = 91;

bool directChannel(int options)
{
    return GetServerType() == ServerType::MSSQL && (options & db::dbSQLPassThrough) && !state().oneChannel;
}

enum class TransStep { Begin, Commit, Rollback };

bool transaction(TransStep step, int options, SilentFlag silent)
{
    static const char *const words[] = {"BeginTrans", "CommitTrans", "Rollback"};
    db::Workspace *workspace = TransactionWorkspace(options);
    bool ok = false;
    if (!workspace)
        detail::setEngineError(kNoObject, QStringLiteral("Kein Arbeitsbereich für die Transaktion"));
    else if (step == TransStep::Begin)
        ok = workspace->beginTrans();
    else if (step == TransStep::Commit)
        ok = workspace->commitTrans();
    else
        ok = workspace->rollback();
    if (!ok)
        ShowDBErrors(QLatin1String(words[int(step)]), silent);
    // The direct connection starts afresh after its transaction ended; not
    // after a nested one, which would lose the outer transaction. When the
    // server can't be reached again the program ends as message 2383 says,
    // asking nothing: no window's work could be saved any more. What the
    // transaction did stands and is reported as it went.
    if (step != TransStep::Begin && workspace && directChannel(options) && workspace->transactionLevel() == 0 &&
        !ReopenConnection())
        VBTools::EndProgram(QString(), ui::ExitService::Question::Skip, VBTools::DatabaseGoneStatus);
    return ok;
}

// Runs one recordset call under the common error reporting.
template <typename Call>
bool recordsetCall(db::Recordset *rs, qint16 mode, Call call)
{
    auto &s = state();
    s.lastDBError = 0;
    s.lastDBErrorText.clear();
    s.lastDBErrorReason.clear();
    if (rs && call(rs))
        return true;
    if (!rs)
        detail::setEngineError(kNoObject, QStringLiteral("Kein Datensatz geöffnet"));
    if (mode != 1)
        ShowDBErrors(QString(), false);
    return false;
}

}  // namespace

db::Workspace *TransactionWorkspace(int options)
{
    return directChannel(options) ? state().odbcWorkspace : db::engine().workspace(0);
}

namespace {

QString &transactionError()
{
    static QString text;
    return text;
}

// The database's reason is kept before the roll-back, which may report its
// own; without the statement or the step ("BeginTrans"), which tell a user
// nothing.
void keepTransactionError()
{
    transactionError() = GetLastErrorReason().trimmed();
}

}  // namespace

QString LastTransactionError()
{
    return transactionError();
}

Transaction::Transaction(int options, SilentFlag silent) : m_options(options), m_silent(silent)
{
    transactionError().clear();
    m_open = DBBeginTrans(m_options, m_silent);
    if (!m_open)
        keepTransactionError();
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_open)
        return false;
    m_open = false;
    if (DBCommitTrans(m_options, m_silent))
        return true;
    keepTransactionError();
    DBRollback(m_options, true);
    return false;
}

void Transaction::rollback()
{
    if (m_open) {
        keepTransactionError();
        DBRollback(m_options, true);
    }
    m_open = false;
}

bool InTransaction(const std::function<bool()> &work, int options)
{
    Transaction transaction(options);
    return transaction.started() && work() && transaction.commit();
}

bool DBBeginTrans(int options, SilentFlag silent)
{
    return transaction(TransStep::Begin, options, silent);
}

bool DBCommitTrans(int options, SilentFlag silent)
{
    return transaction(TransStep::Commit, options, silent);
}

bool DBRollback(int options, SilentFlag silent)
{
    return transaction(TransStep::Rollback, options, silent);
}

bool RSAddNew(db::Recordset *rs, qint16 mode)
{
    return recordsetCall(rs, mode, [](db::Recordset *r) { return r->addNew(); });
}

bool RSUpdate(db::Recordset *rs, qint16 mode)
{
    return recordsetCall(rs, mode, [](db::Recordset *r) { return r->update(); });
}

bool RSDelete(db::Recordset *rs, qint16 mode)
{
    return recordsetCall(rs, mode, [](db::Recordset *r) { return r->deleteRecord(); });
}

bool RSEdit(db::Recordset *rs, qint16 mode)
{
    auto &s = state();
    s.lastDBError = 0;
    s.lastDBErrorText.clear();
    if (rs && rs->edit())
        return true;
    if (mode == 1)
        return false;
    if (!rs)
        detail::setEngineError(kNoObject, QStringLiteral("Kein Datensatz geöffnet"));
    const int number = db::engine().errors().number();
    ShowDBErrors(QString(), false);
    if (number != db::err::DataChanged)
        return false;
    const int answer = ui::MessageService::instance().show(LanguageBas::GetMsgText(6880), detail::boxTitle(),
                                                           ui::YesNo | ui::Question | ui::DefaultButton2);
    if (answer != ui::AnswerYes) {
        LanguageBas::ShowMsg(6900, 0);
        return false;
    }
    if (rs->edit())
        return true;
    LanguageBas::ShowMsg(6890, 0);
    return false;
}

qint32 UpdateWithRecid(db::Recordset *rs, qint32 &recid, qint16 mode, std::optional<qint16> tabNr,
                       SilentFlag silent)
{
    if (rs && tabNr && *tabNr > 0 && GetServerType() == ServerType::Oracle && HasAutoRecid(*tabNr)) {
        recid = GetNextSequenceValue(*tabNr, silent.silences());
        // Without a key from the sequence the row would be stored under key 0.
        if (recid == 0) {
            if (GetLastDBError() == 0) {
                detail::setEngineError(db::err::NoCurrentRecord, QStringLiteral("Die Sequenz ") +
                                                                     GetSequenceName(vb::Variant(*tabNr)) +
                                                                     QStringLiteral(" lieferte keinen Wert"));
                ShowDBErrors(QString(), silent);
            }
            return 0;
        }
        rs->setValue(QString(GetTabPrefix(*tabNr) + QStringLiteral("RECID")), vb::Variant(recid));
        SetLastTabNr(*tabNr);
    }
    const bool inserting = rs && rs->editMode() == db::dbEditAdd;
    if (!RSUpdate(rs, mode))
        return 0;
    if (recid != 0)
        return recid;
    // On the database file the new row's key is the one the insert gave it.
    if (GetServerType() == ServerType::Jet)
        return inserting ? qint32(rs->lastInsertId()) : 0;
    return GetLastRecid(0, std::nullopt, -1, silent);
}

}  // namespace DBTOOLS
