#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace codelibrary {

/** What the library's dialogs share: their frame, header band and failure texts. */
class WizardParts
{
public:
    /** A fixed-size dialog without minimise and maximise buttons, named and captioned. */
    static void setUpDialog(QDialog *dialog, const QString &name, const QString &caption);
    /** The white header band: @p title in bold and, when given, @p line below it. */
    static QWidget *header(QWidget *parent, const QString &title, const QString &line);
    /** A label of a "Selected" frame, showing "None". */
    static QLabel *selectionLabel(QWidget *parent, const QString &name);
    /** A push button named @p name that is never the dialog's default. */
    static QPushButton *button(QWidget *parent, const char *name, const char *caption);
    /** The error box of a failed folder operation: @p first, the line on causes, a line of 65
     *  dashes, then @p causes, one per line. */
    static QString failure(const QString &first, const QStringList &causes);
};

} // namespace codelibrary
