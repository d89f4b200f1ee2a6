#pragma once

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "kvnerrorraiser.h"
#include "kvnpersistentcontrol.h"

#include <memory>

namespace kvnpgb {

class ucProgressBarPrivate;

/**
 * kvnprgbar.ucProgressBar: a progress bar in one of ten drawing styles, painted into an
 * off-screen image that is shown in one copy. Writes that change the saved properties emit
 * PropertyChanged with the property's name so that the container saves the control again.
 * Errors of a write (a Value that cannot be mapped, a value outside an enumeration, something
 * that is no picture) are left in ErrNumber and ErrMessage, and the property keeps its value.
 * A refused Scrolling, Orientation, BrushStyle or Image is also raised, so that a late-bound
 * caller's write fails with it.
 */
class ucProgressBar : public QWidget, public kvn::PersistentControl, public kvn::ErrorRaiser
{
    Q_OBJECT
    Q_INTERFACES(kvn::PersistentControl kvn::ErrorRaiser)
    Q_PROPERTY(BrushStyle BrushStyle READ brushStyle WRITE setBrushStyle)
    Q_PROPERTY(uint Color READ color WRITE setColor)
    Q_PROPERTY(QFont Font READ textFont WRITE setTextFont)
    Q_PROPERTY(qlonglong hwnd READ hwnd WRITE setHwnd DESIGNABLE false STORED false)
    Q_PROPERTY(qlonglong hdc READ hdc WRITE setHdc DESIGNABLE false STORED false)
    // A late-bound host hands over whatever it holds: a picture, or a file path as text.
    Q_PROPERTY(QVariant Image READ imageValue WRITE setImageValue)
    Q_PROPERTY(int Min READ minimum WRITE setMinimum)
    Q_PROPERTY(int Max READ maximum WRITE setMaximum)
    Q_PROPERTY(cOrientation Orientation READ orientation WRITE setOrientation)
    Q_PROPERTY(cScrolling Scrolling READ scrolling WRITE setScrolling)
    Q_PROPERTY(bool ShowText READ showText WRITE setShowText)
    Q_PROPERTY(int Value READ value WRITE setValue)
    Q_PROPERTY(int ErrNumber READ errNumber DESIGNABLE false STORED false)
    Q_PROPERTY(QString ErrMessage READ errMessage DESIGNABLE false STORED false)

public:
    enum class cScrolling {
        ccScrollingStandard = 0,
        ccScrollingSmooth = 1,
        ccScrollingSearch = 2,
        ccScrollingOfficeXP = 3,
        ccScrollingPastel = 4,
        ccScrollingJavT = 5,
        ccScrollingMediaPlayer = 6,
        ccScrollingCustomBrush = 7,
        ccScrollingPicture = 8,
        ccScrollingMetallic = 9,
    };
    Q_ENUM(cScrolling)

    enum class cOrientation {
        ccOrientationHorizontal = 0,
        ccOrientationVertical = 1,
    };
    Q_ENUM(cOrientation)

    enum class BrushStyle {
        HS_HORIZONTAL = 0,
        HS_VERTICAL = 1,
        HS_FDIAGONAL = 2,
        HS_BDIAGONAL = 3,
        HS_CROSS = 4,
        HS_DIAGCROSS = 5,
        HS_SOLID = 6,
    };
    Q_ENUM(BrushStyle)

    /** Error numbers left in ErrNumber by a write that is refused. */
    static constexpr int errOverflow = 6;
    static constexpr int errDivisionByZero = 11;
    static constexpr int errFileNotFound = 53;
    static constexpr int errInvalidPropertyValue = 380;
    static constexpr int errInvalidPicture = 481;

    explicit ucProgressBar(QWidget *parent = nullptr);
    ~ucProgressBar() override;

    /** Runs the drawing pass into the off-screen image and shows it. */
    Q_INVOKABLE void DrawProgressBar();
    /** A one-pixel line from (X, Y) up to, not including, (Width, Height) on the surface
     *  whose handle is @p cHdc. */
    Q_INVOKABLE void DrawLine(int X, int Y, int Width, int Height, qlonglong cHdc, uint Color);
    /** Gradient lines from @p lEndColor (line 0) to @p lStartcolor; the colours come back
     *  resolved. The line count is @p X2 when @p bH, else @p Y2. */
    Q_INVOKABLE void DrawGradient(uint &lEndColor, uint &lStartcolor, int X, int Y, int X2, int Y2,
                                  qlonglong hdc, bool bH = false);
    /** Copies the off-screen image to the window; a width or height of 0 or less means the
     *  whole image. */
    Q_INVOKABLE void pDraw(qlonglong hdc, int xSrc = 0, int ySrc = 0, int WidthSrc = 0,
                           int HeightSrc = 0, int xDst = 0, int yDst = 0);

    BrushStyle brushStyle() const;
    void setBrushStyle(BrushStyle style);
    uint color() const;
    void setColor(uint color);
    QFont textFont() const;
    void setTextFont(const QFont &font);
    qlonglong hwnd() const;
    void setHwnd(qlonglong window);
    qlonglong hdc() const;
    void setHdc(qlonglong handle);
    QPixmap image() const;
    void setImage(const QPixmap &image);
    /** The picture, or an invalid variant when there is none. */
    QVariant imageValue() const;
    /**
     * Takes a QPixmap, QImage or QBitmap, or the path of a picture file as text; an invalid
     * variant or an empty text removes the picture. Anything else is refused: 380 for a value
     * that is no picture, 53 for a file that does not exist, 481 for a file that holds none.
     */
    void setImageValue(const QVariant &image);
    int minimum() const;
    void setMinimum(int minimum);
    int maximum() const;
    void setMaximum(int maximum);
    cOrientation orientation() const;
    void setOrientation(cOrientation orientation);
    cScrolling scrolling() const;
    void setScrolling(cScrolling scrolling);
    bool showText() const;
    void setShowText(bool show);
    int value() const;
    void setValue(int value);
    int errNumber() const;
    QString errMessage() const;

    /** The internal percentage that Value maps to and the drawing uses. */
    int percentage() const;
    /** The off-screen image as last drawn; it may be larger than the control. */
    QImage surface() const;
    /** How many drawing passes have changed the image since creation. */
    int passCount() const;

    QSize sizeHint() const override;

    /** The error the last refused Scrolling, Orientation, BrushStyle or Image write raised,
     *  from "kvnprgbar.ucProgressBar"; taking clears it. */
    kvn::RaisedError takeRaisedError() override;

    void readProperties(const kvn::PropertyBag &bag) override;
    void writeProperties(kvn::PropertyBag &bag) const override;

Q_SIGNALS:
    /** The container should save the control's properties again. */
    void PropertyChanged(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<ucProgressBarPrivate> d;
    Q_DISABLE_COPY(ucProgressBar)
};

} // namespace kvnpgb
