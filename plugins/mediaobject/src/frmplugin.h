#pragma once

#include "objecttag.h"
#include "plugindialog.h"

#include <QList>

class QCheckBox;
class QLineEdit;

namespace mediaobject {

/**
 * frmPlugin of cMediaObject, "Vendrel": the width, the height and the player parameters, each
 * switched on by its own check box, and cmdOk, which writes the player's OBJECT element.
 */
class FrmPlugin : public plugin::PluginDialog
{
    Q_OBJECT

public:
    explicit FrmPlugin(kvn::TextBuffer &generator, QWidget *parent = nullptr);
    ~FrmPlugin() override;

    /** The options as the controls show them now. */
    ObjectTagOptions options() const;

protected:
    void writeFragment(kvn::TextBuffer &out) override;

private:
    struct Option
    {
        QCheckBox *check = nullptr;
        QWidget *input = nullptr;
    };

    QWidget *makeParameter(int index, QWidget *parent);

    Option m_width;
    Option m_height;
    /** In the order of playerParameters(). */
    QList<Option> m_parameters;
};

} // namespace mediaobject
