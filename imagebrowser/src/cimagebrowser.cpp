/*
 * Opens a new modal thumbnail window each time the host calls StartBrowse().
 */
#include "cimagebrowser.h"

#include "frmthumbs.h"

namespace imagebrowser {

cImageBrowser::cImageBrowser(QObject *parent) : QObject(parent) {}

cImageBrowser::~cImageBrowser() = default;

void cImageBrowser::StartBrowse()
{
    FrmThumbs window;
    window.exec();
}

} // namespace imagebrowser
