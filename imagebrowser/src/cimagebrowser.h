#pragma once

#include <QObject>

namespace imagebrowser {

/**
 * KVNImageBrowser.cImageBrowser: the image browser as the host drives it. StartBrowse() shows
 * the browser window and returns when the user closes it.
 */
class cImageBrowser : public QObject
{
    Q_OBJECT

public:
    explicit cImageBrowser(QObject *parent = nullptr);
    ~cImageBrowser() override;

    /** Shows the browser window modally; a fresh window every time. */
    Q_INVOKABLE void StartBrowse();
};

} // namespace imagebrowser
