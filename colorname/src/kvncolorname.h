#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace colorname {

class kvnColorNamePrivate;

/**
 * kvncolname.kvnColorName: a list of 90 named web colours, one row per colour with its name,
 * its "#RRGGBB" notation and a swatch. Clicking any part of a row stores the colour in the five
 * text properties and raises SelectColor with the same texts.
 *
 * The five properties are plain storage for the client: writing one changes neither the list
 * nor the other properties and raises no event. They are not saved with the container's form.
 *
 * From the keyboard, Tab reaches the list, the arrow, page, Home and End keys move a framed
 * current row (scrolled into view), and Enter or Space choose it as a click does.
 */
class kvnColorName : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ColorName READ colorName WRITE setColorName DESIGNABLE false STORED false)
    Q_PROPERTY(QString ColorValue READ colorValue WRITE setColorValue DESIGNABLE false STORED false)
    Q_PROPERTY(QString RedValue READ redValue WRITE setRedValue DESIGNABLE false STORED false)
    Q_PROPERTY(QString GreenValue READ greenValue WRITE setGreenValue DESIGNABLE false STORED false)
    Q_PROPERTY(QString BlueValue READ blueValue WRITE setBlueValue DESIGNABLE false STORED false)

public:
    explicit kvnColorName(QWidget *parent = nullptr);
    ~kvnColorName() override;

    QString colorName() const;
    void setColorName(const QString &value);
    QString colorValue() const;
    void setColorValue(const QString &value);
    QString redValue() const;
    void setRedValue(const QString &value);
    QString greenValue() const;
    void setGreenValue(const QString &value);
    QString blueValue() const;
    void setBlueValue(const QString &value);

    QSize sizeHint() const override;

Q_SIGNALS:
    /** A row was clicked; the arguments are the new values of the five properties. */
    void SelectColor(const QString &ColorName, const QString &ColorValue, const QString &RedValue,
                     const QString &GreenValue, const QString &BlueValue);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void selectRow(int row);
    void setCurrentRow(int row);

    std::unique_ptr<kvnColorNamePrivate> d;
    Q_DISABLE_COPY(kvnColorName)
};

} // namespace colorname
