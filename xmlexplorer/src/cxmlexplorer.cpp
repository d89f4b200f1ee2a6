/*
 * Holds the host's file and languages folder; StartExplorer loads the shared language set from
 * that folder, then shows the tree window modally on the file until it closes.
 */
#include "cxmlexplorer.h"

#include "frmviewtree.h"
#include "kvnlanguageset.h"

namespace xmlexplorer {

cXmlExplorer::cXmlExplorer(QObject *parent) : QObject(parent) {}

cXmlExplorer::~cXmlExplorer() = default;

QString cXmlExplorer::FileName() const
{
    return m_fileName;
}

void cXmlExplorer::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

void cXmlExplorer::StartExplorer()
{
    // Definitions that cannot be used are skipped and logged; the window notes them.
    static_cast<void>(languages().Load(m_langPath));
    FrmViewTree window(&languages());
    window.loadFile(m_fileName);
    window.exec();
}

QString cXmlExplorer::LangPath() const
{
    return m_langPath;
}

void cXmlExplorer::setLangPath(const QString &folder)
{
    m_langPath = folder;
}

kvn::LanguageSet &cXmlExplorer::languages()
{
    // Built once on the first call; every caller, including later StartExplorer runs, gets this
    // same set.
    static kvn::LanguageSet set(kvn::LanguageSet::Variant::XmlExplorer);
    return set;
}

} // namespace xmlexplorer
