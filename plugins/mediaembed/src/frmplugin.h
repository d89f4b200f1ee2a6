#pragma once

#include "embedtag.h"
#include "plugindialog.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace mediaembed {

/**
 * frmPlugin of cMediaEmbed, "Media Player plugin": the kind of media, its address, an optional
 * size, six player switches and an optional plug-ins page; cmdOk writes the EMBED element.
 */
class FrmPlugin : public plugin::PluginDialog
{
    Q_OBJECT

public:
    explicit FrmPlugin(kvn::TextBuffer &generator, QWidget *parent = nullptr);
    ~FrmPlugin() override;

    /** The options as the controls show them now. */
    EmbedTagOptions options() const;

    /** Where the plug-ins page field points when the dialog opens. */
    static QString defaultPluginsPage();

protected:
    void writeFragment(kvn::TextBuffer &out) override;

private:
    QComboBox *m_combo1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QCheckBox *m_ckSpecifyWidth = nullptr;
    QLineEdit *m_txtWidth = nullptr;
    QCheckBox *m_ckSpecifyHeight = nullptr;
    QLineEdit *m_txtHeight = nullptr;
    std::array<QCheckBox *, 6> m_switches{};
    QCheckBox *m_check7 = nullptr;
    QLineEdit *m_text1 = nullptr;
};

} // namespace mediaembed
