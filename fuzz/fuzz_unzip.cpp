// Feeds arbitrary bytes to the unzip engine as an archive file: the engine's own walk of the
// central directory (localHeaderOffsets) and its reading of each entry's local header and data
// by the workers, in a test run that writes nothing, and a listing.
#include "fuzzinput.h"
#include "unzipengine.h"
#include "unzipextract.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t MaxInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = new QTemporaryDir;
    if (size > MaxInput)
        return 0;
    const QString path = folder->filePath(QStringLiteral("fuzz.zip"));
    writeFuzzInput(path, QByteArrayView(data, qsizetype(size)));

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    quint64 prefix = 0;
    const std::vector<quint64> offsets = kvnunzip::localHeaderOffsets(fd, &prefix);
    ::close(fd);
    if (prefix > size)
        std::abort();

    kvnunzip::UnzipCallbacks callbacks;
    callbacks.password = [](QByteArray &password, const QString &) {
        password = "secret";
        return 0;
    };
    kvnunzip::UnzipOptions options;
    options.zipFile = path;
    options.testOnly = 1;
    kvnunzip::UnzipEngine engine;
    engine.setExpansionLimit(1 << 20);
    const qint32 tested = engine.run({}, {}, options, callbacks);
    if (tested == kvnunzip::UnzipFailed && engine.errorString().isEmpty())
        std::abort();

    options.testOnly = 0;
    options.listOnly = 1;
    qint64 listed = 0;
    callbacks.listing = [&listed](const kvnunzip::ListedEntry &) { ++listed; };
    (void)engine.run({}, {}, options, callbacks);
    return 0;
}
