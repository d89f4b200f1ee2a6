/*
 * Reads a settings file from the program folder into a profile document and keeps the live loads
 * in a stack linked through m_outer. Code further down can then find the load of a given file with
 * current() instead of reading the file again. reads counts the file reads, and written() keeps a
 * load's copy in step with values written.
 */
#include "settingsload.h"

#include "tavolosettings.h"

#include <QFile>

namespace tavolo {

namespace {

SettingsLoad *innermost = nullptr;
int reads = 0;

} // namespace

// A file that cannot be opened leaves the document empty, yet it still counts as a read and
// becomes the innermost load.
SettingsLoad::SettingsLoad(const QString &fileName) : m_fileName(fileName), m_outer(innermost)
{
    QFile file(programFolder() + fileName);
    if (file.open(QIODevice::ReadOnly))
        m_document = kvn::ProfileDocument(file.readAll());
    ++reads;
    innermost = this;
}

SettingsLoad::~SettingsLoad()
{
    // Restores the previous innermost load, so loads are expected to end in the reverse of the
    // order they began.
    innermost = m_outer;
}

SettingsLoad *SettingsLoad::current(const QString &fileName)
{
    // Searches from the innermost load outwards, matching the file name without regard to case.
    for (SettingsLoad *load = innermost; load; load = load->m_outer) {
        if (load->m_fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return load;
    }
    return nullptr;
}

QString SettingsLoad::value(const QString &section, const QString &key) const
{
    return m_document.value(section, key);
}

QStringList SettingsLoad::section(const QString &section) const
{
    return m_document.section(section);
}

void SettingsLoad::written(const QString &section, const QString &key, const QString &value)
{
    m_document.setValue(section, key, value);
}

int SettingsLoad::fileReads()
{
    return reads;
}

void SettingsLoad::countRead()
{
    ++reads;
}

} // namespace tavolo
