#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

class QCheckBox;
class QLineEdit;

namespace tavolo {

/**
 * Asks the values of a statement's parameters in one window: a field per name and a NULL box
 * beside it. The values a sheet gave last time are filled in. A value is sent as text, which
 * the database turns into the type the statement needs; NULL is sent as NULL.
 */
class FrmParameters : public QDialog
{
    Q_OBJECT
public:
    /** @p names in the order they first appear; @p remembered gives the values shown first
     *  (a null QVariant for NULL). */
    FrmParameters(const QStringList &names, const QHash<QString, QVariant> &remembered,
                  QWidget *parent = nullptr);

    /** The values given, by name: text, or a null QVariant for NULL. */
    QHash<QString, QVariant> values() const;

    /** Shows the window modally; on OK puts the values into @p values (by name, the others
     *  kept). @return false when cancelled. */
    static bool ask(QWidget *parent, const QStringList &names, QHash<QString, QVariant> *values);

private:
    QStringList m_names;
    QList<QLineEdit *> m_edits;
    QList<QCheckBox *> m_nulls;
};

} // namespace tavolo
