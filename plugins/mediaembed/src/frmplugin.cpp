/*
 * Builds the EMBED dialog: a group box with the file-type list, the address with a file chooser,
 * width and height options and six switches, then a plug-ins page option and the OK picture below
 * it. Each check box that guards a field enables that field while ticked. options() reads the
 * controls into EmbedTagOptions, and writeFragment() passes them to writeEmbedTag(), so the text
 * of a field whose box is unticked never reaches the output.
 */
#include "frmplugin.h"

#include "filetypes.h"
#include "picturebutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace mediaembed {

namespace {

QLineEdit *makeField(const QString &name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setMinimumWidth(100);
    return field;
}

// A check box that switches its field on and off.
QCheckBox *makeOption(const QString &name, const QString &caption, QLineEdit *field,
                      QWidget *parent)
{
    auto *check = new QCheckBox(caption, parent);
    check->setObjectName(name);
    // The check box is the field's caption; a screen reader names the field after it.
    field->setAccessibleName(QString(caption).remove(u':').trimmed());
    // Starts disabled to match the box, which starts unticked.
    field->setEnabled(false);
    // The field's enabled state only mirrors the box; options() reads the box itself.
    QObject::connect(check, &QCheckBox::toggled, field, &QWidget::setEnabled);
    return check;
}

QLabel *makeLabel(const QString &name, const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Ties the label to the control it names.
    label->setBuddy(buddy);
    return label;
}

} // namespace

FrmPlugin::FrmPlugin(kvn::TextBuffer &generator, QWidget *parent) : PluginDialog(generator, parent)
{
    setWindowTitle(u"Media Player plugin"_s);
    setColours(QColor(0, 0, 128), QColor(192, 255, 255));

    auto *fraEmbed = new QGroupBox(u"Set up your script with the EMBED tag"_s, this);
    fraEmbed->setObjectName(u"fraEmbed"_s);
    auto *grid = new QGridLayout(fraEmbed);

    m_combo1 = new QComboBox(fraEmbed);
    m_combo1->setObjectName(u"Combo1"_s);
    // Entries come in table order; index -1 leaves none chosen, so the type falls back to the
    // address.
    for (const FileType &type : fileTypes())
        m_combo1->addItem(type.entry);
    m_combo1->setCurrentIndex(-1);
    grid->addWidget(makeLabel(u"lblFileType"_s, u"File type:"_s, m_combo1, fraEmbed), 0, 0);
    grid->addWidget(m_combo1, 0, 1, 1, 3);

    m_text2 = makeField(u"Text2"_s, u"http://"_s, fraEmbed);
    m_text2->setMinimumWidth(280);
    auto *command1 = new QToolButton(fraEmbed);
    command1->setObjectName(u"Command1"_s);
    command1->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    command1->setToolTip(u"Pick a media file from your own computer"_s);
    command1->setAccessibleName(u"Choose a file ..."_s);
    connect(command1, &QToolButton::clicked, this, [this] {
        // The filter pairs each caption with ";"-separated patterns, one per extension in the type
        // table; an empty result means the choice was cancelled.
        const QString url = chooseFileUrl(
            u"Media files|*.aif;*.aiff;*.aifc;*.fairf;*.asf;*.axx;*.au;*.snd;*.avi;*.flc;*.fli;"
            "*.mid;*.midi;*.mod;*.xm;*.s3m;*.stm;*.mtm;*.ult;*.uni;*.it;*.mp2;*.mp3;*.mpeg;*.mpg;"
            "*.mpe;*.qt;*.mov;*.ra;*.ram;*.wav;*.wax;*.wm;*.wma;*.wmv;*.wmx;*.wvx|All files|*.*"_s);
        if (!url.isEmpty())
            m_text2->setText(url);
    });
    auto *address = new QHBoxLayout;
    address->addWidget(m_text2);
    address->addWidget(command1);
    grid->addWidget(makeLabel(u"lblUrl"_s, u"URL:"_s, m_text2, fraEmbed), 1, 0);
    grid->addLayout(address, 1, 1, 1, 3);

    m_txtWidth = makeField(u"txtWidth"_s, QString(), fraEmbed);
    m_ckSpecifyWidth = makeOption(u"ckSpecifyWidth"_s, u"Width:"_s, m_txtWidth, fraEmbed);
    m_txtHeight = makeField(u"txtHeight"_s, QString(), fraEmbed);
    m_ckSpecifyHeight = makeOption(u"ckSpecifyHeight"_s, u"Height:"_s, m_txtHeight, fraEmbed);
    grid->addWidget(m_ckSpecifyWidth, 2, 0);
    grid->addWidget(m_txtWidth, 2, 1);
    grid->addWidget(m_ckSpecifyHeight, 2, 2);
    grid->addWidget(m_txtHeight, 2, 3);

    const std::array<QString, 6> captions{u"Enable player controls"_s, u"Autostart playing"_s,
                                          u"Auto movie rewind"_s,      u"Auto player sizeing"_s,
                                          u"Show display"_s,           u"Show statusbar"_s};
    for (size_t i = 0; i < captions.size(); ++i) {
        m_switches[i] = new QCheckBox(captions.at(i), fraEmbed);
        m_switches[i]->setObjectName(u"Check"_s + QString::number(i + 1));
        // Two switches per row from row 3, each spanning two columns: i=0 lands at row 3 column 0,
        // i=5 at row 5 column 2.
        grid->addWidget(m_switches[i], 3 + int(i) / 2, int(i) % 2 * 2, 1, 2);
    }

    // Parented to the dialog, not the group, so the plug-ins page option sits outside the group
    // box.
    m_text1 = makeField(u"Text1"_s, defaultPluginsPage(), this);
    // Shows the address from its start instead of its end.
    m_text1->setCursorPosition(0);
    m_check7 = makeOption(u"Check7"_s, u"Plugins page:"_s, m_text1, this);
    auto *pluginsPage = new QHBoxLayout;
    pluginsPage->addWidget(m_check7);
    pluginsPage->addWidget(m_text1, 1);

    auto *layout = new QVBoxLayout(this);
    // The dialog keeps the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(fraEmbed);
    layout->addLayout(pluginsPage);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okPicture());
    layout->addLayout(buttons);

    // Called last, once every control exists.
    finishLoad();
}

FrmPlugin::~FrmPlugin() = default;

QString FrmPlugin::defaultPluginsPage()
{
    return u"https://www.microsoft.com/windows/windowsmedia/download/"_s;
}

EmbedTagOptions FrmPlugin::options() const
{
    EmbedTagOptions options;
    // With no entry chosen, fileType stays empty and writeEmbedTag() looks at the address instead.
    if (m_combo1->currentIndex() >= 0)
        options.fileType = m_combo1->currentText();
    options.url = m_text2->text();
    if (m_ckSpecifyWidth->isChecked())
        options.width = m_txtWidth->text();
    if (m_ckSpecifyHeight->isChecked())
        options.height = m_txtHeight->text();
    for (size_t i = 0; i < m_switches.size(); ++i)
        options.switches[i] = m_switches.at(i)->isChecked();
    if (m_check7->isChecked())
        options.pluginsPage = m_text1->text();
    return options;
}

void FrmPlugin::writeFragment(kvn::TextBuffer &out)
{
    // The tests show that clicking the OK picture leaves this output in the generator buffer.
    writeEmbedTag(options(), out);
}

} // namespace mediaembed
