/*
 * Wraps the unzip engine behind an object model of properties, per-entry accessors and signals.
 * The options, entry list, target folder, expansion limit and last outcome live in cUnzipPrivate.
 * Directory() and Unzip() both go through runEngine, which builds a fresh UnzipEngine for each
 * call and gives it a table of lambdas that turn the engine's requests into cUnzip signals on the
 * caller's thread. The listing callback fills the entry list that the 1-based accessors read, and
 * Unzip() turns the selection back into entry names. Index errors and name-count errors stay in
 * m_raised until the next checked call or runEngine clears them, or takeRaisedError() takes them.
 */
#include "cunzip.h"

#include "unzipengine.h"

#include <utility>

namespace kvnunzip {

namespace {

// One listed archive entry. The path is split into folder and name so that Unzip() can join them
// again with '/'.
struct Entry
{
    QString name;
    QString folder;
    QString method;
    QDateTime date;
    qint64 size = 0;
    qint64 packedSize = 0;
    qint32 ratio = 0;
    quint32 crc = 0;
    bool encrypted = false;
    bool selected = false;
};

constexpr int SubscriptOutOfRange = 9;

} // namespace

class cUnzipPrivate
{
public:
    explicit cUnzipPrivate(cUnzip *owner) : q(owner) {}

    // Clears the previous error first, so errorNumber() reflects only this call. Indexes are
    // 1-based: with 3 entries, 1 to 3 pass, while 0 or 4 raise error 9 and the caller returns its
    // empty value.
    bool checkIndex(int index)
    {
        m_raised = {};
        if (index >= 1 && index <= m_entries.size())
            return true;
        raise(QStringLiteral("kvnUnzip.cUnzip"));
        return false;
    }
    void raise(const QString &source)
    {
        m_raised = {SubscriptOutOfRange, QStringLiteral("Subscript out of range"), source};
    }
    void tell(const QString &message)
    {
        // Only euzAllMessages and euzPartialMessages let this message through; euzNoMessages
        // silences it.
        if (m_options.quietLevel < cUnzip::euzNoMessages)
            Q_EMIT q->Progress(1, message);
    }
    qint32 runEngine(const QStringList &names);
    UnzipCallbacks callbacks();

    cUnzip *q;
    UnzipOptions m_options;
    QList<Entry> m_entries;
    QString m_unzipFolder;
    QStringList m_lastNames;
    qint64 m_expansionLimit = 0;
    int m_lastResult = 0;
    QString m_lastResultText;
    kvn::RaisedError m_raised;
    bool m_passwordRefused = false; // during the running call: asked no more
};

UnzipCallbacks cUnzipPrivate::callbacks()
{
    // The engine calls back while the call runs, on this thread: each object hears only its own
    // call, even when a handler starts a call of another object.
    UnzipCallbacks table;
    table.print = [this](const QString &message) { Q_EMIT q->Progress(1, message); };
    // The answer starts as euzDoNotOverwrite, so a handler that leaves it alone keeps the existing
    // file.
    table.replace = [this](const QString &file) -> qint32 {
        int answer = cUnzip::euzDoNotOverwrite;
        Q_EMIT q->OverwritePrompt(file, answer);
        return answer;
    };
    // Returning 1 refuses. A cancel or a blank answer after trimming sets m_passwordRefused, so
    // later encrypted entries in the same run are refused without asking again. An accepted
    // password is cut to at most 254 UTF-8 bytes.
    table.password = [this](QByteArray &password, const QString &) -> qint32 {
        if (m_passwordRefused)
            return 1;
        QString text;
        bool cancel = false;
        Q_EMIT q->PasswordRequest(text, cancel);
        text = text.trimmed();
        if (cancel || text.isEmpty()) {
            m_passwordRefused = true;
            return 1;
        }
        password = text.toUtf8().left(254);
        return 0;
    };
    table.listing = [this](const ListedEntry &listed) {
        if (listed.name.isEmpty())
            return;
        Entry entry;
        // Splits at the last slash: "a/b/c.txt" gives folder "a/b" and name "c.txt". With no
        // slash, slash is -1, the folder stays empty and mid(0) keeps the whole name.
        const qsizetype slash = listed.name.lastIndexOf(u'/');
        entry.folder = slash < 0 ? QString() : listed.name.left(slash);
        entry.name = listed.name.mid(slash + 1);
        entry.method = listed.method;
        entry.date = listed.date;
        entry.size = listed.size;
        entry.packedSize = listed.packedSize;
        entry.ratio = listed.ratio;
        entry.crc = listed.crc;
        entry.encrypted = listed.encrypted;
        // New entries start selected, so an untouched listing extracts everything.
        entry.selected = true;
        m_entries.append(entry);
    };
    // Any handler that sets cancel stops the engine through the return value 1.
    table.service = [this](const QString &name, qint64) -> qint32 {
        bool cancel = false;
        Q_EMIT q->Cancel(name, cancel);
        return cancel ? 1 : 0;
    };
    return table;
}

// Resets the password refusal and the raised error so that each run starts clean, then records the
// engine's result and text for LastResult and LastResultText.
qint32 cUnzipPrivate::runEngine(const QStringList &names)
{
    m_passwordRefused = false;
    m_raised = {};
    UnzipEngine engine;
    engine.setExpansionLimit(m_expansionLimit);
    const qint32 result = engine.run(names, {}, m_options, callbacks());
    m_lastResult = result;
    m_lastResultText = engine.errorString();
    if (result == UnzipFailed) {
        // The names go to the engine in lists of fixed length: too many is raised to the
        // caller as an index past the list's end, from the engine.
        if (names.size() > UnzipEngine::MaxNames)
            raise(QStringLiteral("kvnunzip.VBUnzip"));
    }
    return result;
}

cUnzip::cUnzip(QObject *parent) : QObject(parent), d(std::make_unique<cUnzipPrivate>(this)) {}

cUnzip::~cUnzip() = default;

bool cUnzip::ExtractOnlyNewer() const
{
    return d->m_options.extractOnlyNewer != 0;
}
void cUnzip::setExtractOnlyNewer(bool on)
{
    d->m_options.extractOnlyNewer = on ? 1 : 0;
}
bool cUnzip::SpaceToUnderScore() const
{
    return d->m_options.spaceToUnderscore != 0;
}
void cUnzip::setSpaceToUnderScore(bool on)
{
    d->m_options.spaceToUnderscore = on ? 1 : 0;
}
bool cUnzip::PromptToOverwrite() const
{
    return d->m_options.promptToOverwrite != 0;
}
void cUnzip::setPromptToOverwrite(bool on)
{
    d->m_options.promptToOverwrite = on ? 1 : 0;
}
bool cUnzip::TestZip() const
{
    return d->m_options.testOnly != 0;
}
void cUnzip::setTestZip(bool on)
{
    d->m_options.testOnly = on ? 1 : 0;
}
bool cUnzip::UseFolderNames() const
{
    return d->m_options.useFolderNames != 0;
}
void cUnzip::setUseFolderNames(bool on)
{
    d->m_options.useFolderNames = on ? 1 : 0;
}
bool cUnzip::OverwriteExisting() const
{
    return d->m_options.overwriteAll != 0;
}
void cUnzip::setOverwriteExisting(bool on)
{
    d->m_options.overwriteAll = on ? 1 : 0;
}
bool cUnzip::ConvertCRToCRLF() const
{
    return d->m_options.translateLineEnds != 0;
}
void cUnzip::setConvertCRToCRLF(bool on)
{
    d->m_options.translateLineEnds = on ? 1 : 0;
}
bool cUnzip::CaseSensitiveFileNames() const
{
    return d->m_options.caseSensitive != 0;
}
void cUnzip::setCaseSensitiveFileNames(bool on)
{
    d->m_options.caseSensitive = on ? 1 : 0;
}

cUnzip::EUZMsgLevel cUnzip::MessageLevel() const
{
    return EUZMsgLevel(d->m_options.quietLevel);
}

void cUnzip::setMessageLevel(EUZMsgLevel level)
{
    d->m_options.quietLevel = level;
}

QString cUnzip::ZipFile() const
{
    return d->m_options.zipFile;
}

void cUnzip::setZipFile(const QString &path)
{
    d->m_options.zipFile = path;
    d->m_entries.clear();
}

QString cUnzip::UnzipFolder() const
{
    return d->m_unzipFolder;
}
void cUnzip::setUnzipFolder(const QString &path)
{
    d->m_unzipFolder = path;
}
int cUnzip::FileCount() const
{
    return int(d->m_entries.size());
}
qint64 cUnzip::ExpansionLimit() const
{
    return d->m_expansionLimit;
}
int cUnzip::LastResult() const
{
    return d->m_lastResult;
}
QString cUnzip::LastResultText() const
{
    return d->m_lastResultText;
}
void cUnzip::setExpansionLimit(qint64 bytes)
{
    // Negative limits are stored as 0.
    d->m_expansionLimit = qMax<qint64>(0, bytes);
}
QString cUnzip::NameEncoding() const
{
    return d->m_options.nameEncoding;
}
void cUnzip::setNameEncoding(const QString &encoding)
{
    d->m_options.nameEncoding = encoding;
}

QString cUnzip::Filename(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).name : QString();
}

QString cUnzip::FileDirectory(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).folder : QString();
}

qint64 cUnzip::FileSize(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).size : 0;
}

qint64 cUnzip::FilePackedSize(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).packedSize : 0;
}

int cUnzip::FileCompressionRatio(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).ratio : 0;
}

QDateTime cUnzip::FileDate(int index)
{
    // Stored dates are converted to local time each time they are read.
    return d->checkIndex(index) ? d->m_entries.at(index - 1).date.toLocalTime() : QDateTime();
}

quint32 cUnzip::FileCRC(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).crc : 0;
}

QString cUnzip::FileCompressionMethod(int index)
{
    return d->checkIndex(index) ? d->m_entries.at(index - 1).method : QString();
}

bool cUnzip::FileEncrypted(int index)
{
    return d->checkIndex(index) && d->m_entries.at(index - 1).encrypted;
}

bool cUnzip::FileSelected(int index)
{
    return d->checkIndex(index) && d->m_entries.at(index - 1).selected;
}

void cUnzip::FileSelected(int index, bool selected)
{
    if (d->checkIndex(index))
        d->m_entries[index - 1].selected = selected;
}

int cUnzip::Directory()
{
    // Clearing the target folder and setting listOnly makes this a listing run. The entry list is
    // not cleared here, so a second call appends the entries again; only setZipFile() empties the
    // list.
    d->m_options.targetFolder.clear();
    d->m_options.listOnly = 1;
    d->runEngine({});
    // The listing's result is not the caller's concern: the entry list says what was found.
    return 0;
}

bool cUnzip::Unzip()
{
    // An empty ZipFile never reaches the engine. It fails here with result UnzipFailed, a message
    // reported through tell(), and no raised error.
    if (d->m_options.zipFile.isEmpty()) {
        // Nothing to hand the engine; said as the engine says its failures.
        d->m_raised = {};
        d->m_lastResult = UnzipFailed;
        d->m_lastResultText = QStringLiteral("error:  no archive given (ZipFile is empty)");
        d->tell(d->m_lastResultText);
        return false;
    }
    QStringList names;
    // Collects the selected entries as "folder/name". If every entry is selected, including when
    // the list is empty, the names are dropped and the engine extracts the whole archive. For
    // example, with 3 entries of which 2 are selected, only those 2 paths are passed.
    bool all = true;
    for (const Entry &entry : std::as_const(d->m_entries)) {
        if (!entry.selected) {
            all = false;
            continue;
        }
        names.append(entry.folder.isEmpty() ? entry.name : entry.folder + u'/' + entry.name);
    }
    if (all)
        names.clear();
    d->m_lastNames = names;
    d->m_options.listOnly = 0;
    d->m_options.targetFolder = d->m_unzipFolder;
    // Success here means only that the result is not UnzipFailed, so a run that skipped some
    // entries still returns true.
    return d->runEngine(names) != UnzipFailed;
}

void cUnzip::GetVersion(int &lMajor, int &lMinor, int &lRevision, QDateTime &dDate,
                        QString &sExtraInfo)
{
    Q_UNUSED(dDate)
    UnzipEngine::version(lMajor, lMinor, lRevision);
    // The extra information is always ten spaces.
    sExtraInfo = QString(10, u' ');
}

int cUnzip::errorNumber() const
{
    return d->m_raised.number;
}
QString cUnzip::errorString() const
{
    return d->m_raised.description;
}
QString cUnzip::errorSource() const
{
    return d->m_raised.source;
}
kvn::RaisedError cUnzip::takeRaisedError()
{
    // Returns the stored error and resets it to empty in the same step.
    return std::exchange(d->m_raised, {});
}
QStringList cUnzip::lastNames() const
{
    return d->m_lastNames;
}

} // namespace kvnunzip
