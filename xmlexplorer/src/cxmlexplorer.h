#pragma once

#include <QObject>
#include <QString>

namespace kvn {
class LanguageSet;
}

namespace xmlexplorer {

/**
 * KvnXmlExplorer.cXmlExplorer: the XML explorer as the host drives it. The host names the file
 * (FileName) and the languages folder (LangPath), then StartExplorer() shows the window and
 * returns when the user leaves it through "Exit".
 */
class cXmlExplorer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString LangPath READ LangPath WRITE setLangPath)

public:
    explicit cXmlExplorer(QObject *parent = nullptr);
    ~cXmlExplorer() override;

    QString FileName() const;
    void setFileName(const QString &fileName);
    /** Loads the languages of LangPath and shows the explorer window modally. */
    Q_INVOKABLE void StartExplorer();
    QString LangPath() const;
    void setLangPath(const QString &folder);

    /** The library's one language set, shared by all its windows. */
    static kvn::LanguageSet &languages();

private:
    QString m_fileName;
    QString m_langPath;
};

} // namespace xmlexplorer
