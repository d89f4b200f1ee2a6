// Feeds arbitrary bytes to the profile parser, reads and writes values, and checks that an
// update changes nothing but the one value.
#include "kvnprofile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    kvn::ProfileDocument document(bytes);
    const QStringList sections = document.sectionNames();

    const QString section = sections.isEmpty() ? QStringLiteral("Fuzz") : sections.constFirst();
    const QStringList entries = document.section(section);
    const QString key = entries.isEmpty() ? QStringLiteral("key")
                                          : entries.constFirst().section(QLatin1Char('='), 0, 0);
    (void)document.value(section, key);

    // Every other section reads the same after an update.
    QList<QStringList> before;
    for (const QString &name : sections)
        before.append(document.section(name));
    if (!document.setValue(section, key, QStringLiteral("fuzzed value")))
        return 0;
    const kvn::ProfileDocument reread(document.toBytes());
    if (reread.value(section, key) != QStringLiteral("fuzzed value"))
        std::abort();
    for (int i = 1; i < sections.size(); ++i) {
        if (sections.at(i).compare(section, Qt::CaseInsensitive) != 0 &&
            reread.section(sections.at(i)) != before.at(i)) {
            std::abort();
        }
    }
    return 0;
}
