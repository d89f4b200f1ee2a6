#pragma once

#include "kvnprompt.h"

#include <QStringList>

namespace kvn {

/** Shows the real Qt dialogs. */
class QtPromptBackend : public PromptBackend
{
public:
    MsgResult message(QWidget *parent, const QString &text, MsgButtons buttons, MsgIcon icon,
                      const QString &caption, MsgDefault defaultButton) override;
    bool input(QWidget *parent, const QString &prompt, const QString &caption,
               const QString &defaultText, QString *answer) override;
    FileDialogResult openFile(QWidget *parent, const FileDialogRequest &request) override;
    FileDialogResult saveFile(QWidget *parent, const FileDialogRequest &request) override;
    bool choosePrinter(QWidget *parent, QPrinter *printer) override;
};

/** The results a box of @p buttons offers, left to right. */
QList<MsgResult> buttonResults(MsgButtons buttons);
QString resultName(MsgResult result);
QString iconName(MsgIcon icon);
/** "Text files|*.txt;*.sql|All|*.*" as Qt name filters ("Text files (*.txt *.sql)", ...). */
KVNENGINE_EXPORT QStringList qtNameFilters(const QString &filter);

} // namespace kvn
