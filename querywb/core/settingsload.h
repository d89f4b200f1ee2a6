#pragma once

#include "kvnprofile.h"

#include <QString>
#include <QStringList>

namespace tavolo {

/**
 * One reading of the settings file for a whole load. While one lives, every read of it
 * (ReadSetting() and the load functions of tavolosettings.h) answers from the file as it was read
 * when the load began, and every write that reaches the file is made to that reading too, so a
 * long file is read and parsed once rather than once a key. Loads nest; the innermost answers.
 * For the window's thread only.
 */
class SettingsLoad
{
public:
    /** Reads @p fileName (a file in the program folder) once. */
    explicit SettingsLoad(const QString &fileName);
    ~SettingsLoad();
    SettingsLoad(const SettingsLoad &) = delete;
    SettingsLoad &operator=(const SettingsLoad &) = delete;

    /** The load of @p fileName under way, or nullptr. */
    static SettingsLoad *current(const QString &fileName);

    QString value(const QString &section, const QString &key) const;
    QStringList section(const QString &section) const;
    /** Takes a value that was written to the file. */
    void written(const QString &section, const QString &key, const QString &value);

    /** How many times this process has read a settings file from disk, whether for a load or for
     *  one key or section outside of one. */
    static int fileReads();
    /** Counts one read outside of a load. */
    static void countRead();

private:
    QString m_fileName;
    kvn::ProfileDocument m_document;
    SettingsLoad *m_outer = nullptr;
};

} // namespace tavolo
