#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavolo {

/**
 * A small editor for one user ODBC data source: its name, its driver (from the installed ones)
 * and its keys as "key=value" lines, with a user name and a password kept out of that list.
 * Saving writes the source into the user's odbc.ini, the password only when "Save password in
 * odbc.ini" is ticked; "Test" tries a connection with what is typed, password included.
 */
class DsnEditor : public QWidget
{
    Q_OBJECT
public:
    explicit DsnEditor(QWidget *parent = nullptr);
    ~DsnEditor() override;

    /** Fills the fields from user data source @p name. @return false when there is none. */
    bool load(const QString &name);
    /** Tries to connect with the fields as they are and says how it went. */
    bool test();
    /** Writes the data source. @return false when it was not written. */
    [[nodiscard]] bool save();

Q_SIGNALS:
    /** A data source was written. */
    void saved(const QString &name);

protected:
    /** Escape closes the editor as Close does. */
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString connectionString() const;
    // The keys to connect with; the password among them only when @p withPassword.
    QList<QPair<QString, QString>> keys(bool withPassword) const;

    QLineEdit *m_name = nullptr;
    QComboBox *m_driver = nullptr;
    QPlainTextEdit *m_keys = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_savePassword = nullptr;
};

} // namespace tavolo
