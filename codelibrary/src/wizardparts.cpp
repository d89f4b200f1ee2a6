/*
 * Builds the pieces the library's dialogs share: the window frame, the white header band, labels
 * that start at "None", push buttons and the text of a failed folder operation. Each builder
 * creates its widgets under the given parent, so Qt's parent ownership frees them with the dialog,
 * and no builder keeps state between calls.
 */
#include "wizardparts.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace codelibrary {

void WizardParts::setUpDialog(QDialog *dialog, const QString &name, const QString &caption)
{
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    // Setting the flags replaces the window's defaults, so the minimise and maximise buttons are
    // left out.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

QWidget *WizardParts::header(QWidget *parent, const QString &title, const QString &line)
{
    auto *band = new QWidget(parent);
    // The band stands out as a text field does, in the desktop's colours.
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(band);
    auto *heading = new QLabel(title, band);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setForegroundRole(QPalette::Text);
    layout->addWidget(heading);
    // With an empty line the band holds the bold title alone.
    if (!line.isEmpty()) {
        auto *text = new QLabel(line, band);
        text->setWordWrap(true);
        text->setForegroundRole(QPalette::Text);
        layout->addWidget(text);
    }
    return band;
}

QLabel *WizardParts::selectionLabel(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(QStringLiteral("None"), parent);
    label->setObjectName(name);
    return label;
}

QString WizardParts::failure(const QString &first, const QStringList &causes)
{
    // For example "X" with causes {"a", "b"} gives five lines: X, the line on causes, 65 dashes,
    // a, b.
    return (QStringList{first, QStringLiteral("This error is caused by either of the following."),
                        QString(65, QLatin1Char('-'))} +
            causes)
        .join(QLatin1Char('\n'));
}

QPushButton *WizardParts::button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a button that takes focus does not become the default, so Enter keeps
    // going to the dialog's default button.
    b->setAutoDefault(false);
    return b;
}

} // namespace codelibrary
