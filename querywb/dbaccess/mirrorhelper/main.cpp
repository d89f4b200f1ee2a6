// tavolo-mdbmirror SOURCE TARGET SIZE MODIFIED
//
// Copies the Access file SOURCE into TARGET, an empty SQLite file the workbench made, and records
// SIZE and MODIFIED (milliseconds since the epoch) as the source's stamp. The workbench starts it
// for each mirror it needs and reads its standard output (see mdbmirrorformat.h); it is no program
// for people to run.

#include "mdbmirrorbuilder.h"
#include "mdbmirrorformat.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Whole lines in one write each, so the reader never sees half of one.
void writeLine(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n =
            ::write(STDOUT_FILENO, text.constData() + written, size_t(text.size() - written));
        if (n < 0)
            return; // the workbench has gone; nothing is left to tell
        written += n;
    }
}

} // namespace

int main(int argc, char **argv)
{
    using namespace DbAccess;
    // A file that makes libmdb loop must not keep this process running after the workbench that
    // waits for it has gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    if (argc != 5) {
        writeLine(QByteArray(MdbMirrorFormat::kFailLine) + "wrong arguments");
        return MdbMirrorFormat::kExitUsage;
    }
    bool sizeOk = false;
    bool modifiedOk = false;
    MdbMirrorBuilder::Source source;
    source.path = QFile::decodeName(argv[1]);
    source.size = QByteArray(argv[3]).toLongLong(&sizeOk);
    source.modified = QByteArray(argv[4]).toLongLong(&modifiedOk);
    if (!sizeOk || !modifiedOk) {
        writeLine(QByteArray(MdbMirrorFormat::kFailLine) + "wrong arguments");
        return MdbMirrorFormat::kExitUsage;
    }

    MdbMirrorBuilder builder([](int percent) {
        writeLine(QByteArray(MdbMirrorFormat::kProgressLine) + QByteArray::number(percent));
    });
    if (!builder.build(source, QFile::decodeName(argv[2]))) {
        QString why = builder.errorString();
        why.replace(QLatin1Char('\n'), QLatin1Char(' '));
        writeLine(QByteArray(MdbMirrorFormat::kFailLine) + why.toUtf8());
        return MdbMirrorFormat::kExitFailed;
    }
    return 0;
}
