#include "plugindialog.h"

#include "picturebutton.h"

#include "kvnprompt.h"
#include "kvntextbuffer.h"
#include "kvnutility.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace plugin {

namespace {

// Drawn at the screen's pixel density, so that it stays sharp on a high-density screen.
QPixmap drawOkPicture(const QPalette &palette)
{
    const QRectF area(0, 0, 72, 30);
    const qreal density = qApp->devicePixelRatio();
    QPixmap picture((area.size() * density).toSize());
    picture.setDevicePixelRatio(density);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(area.adjusted(1, 1, -1, -1), 6, 6);
    painter.fillPath(frame, palette.color(QPalette::Highlight));
    painter.setPen(QPen(palette.color(QPalette::HighlightedText), 2));
    painter.drawPath(frame);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("OK"));
    return picture;
}

} // namespace

PluginDialog::PluginDialog(kvn::TextBuffer &generator, QWidget *parent)
    : QDialog(parent), m_generator(generator)
{
    setObjectName(QStringLiteral("frmPlugin"));
    // A fixed frame with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // OK joins the dialog when the subclass lays it out, after its options, so that Tab reaches
    // it last.
    m_cmdOk = new PictureButton(drawOkPicture(QApplication::palette()));
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setAccessibleName(QStringLiteral("OK"));
    connect(m_cmdOk, &PictureButton::clicked, this, &PluginDialog::okClicked);
}

PluginDialog::~PluginDialog()
{
    if (!m_cmdOk->parent())
        delete m_cmdOk;
}

void PluginDialog::setColours(const QColor &background, const QColor &field)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    colours.setColor(QPalette::WindowText,
                     QApplication::palette().color(QPalette::Active, QPalette::HighlightedText));
    colours.setColor(QPalette::Base, field);
    colours.setColor(QPalette::Button, field);
    colours.setColor(QPalette::Text, Qt::black);
    colours.setColor(QPalette::ButtonText, Qt::black);
    colours.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    setPalette(colours);
    setAutoFillBackground(true);
}

void PluginDialog::finishLoad()
{
    if (!m_cmdOk->parent())
        m_cmdOk->setParent(this);
    m_cmdOk->setDefault(true); // Enter in a field is OK
    kvn::setUpWindow(this, nullptr);
    kvn::setUpWindow(this, false, false, false, false);
}

QString PluginDialog::chooseFileUrl(const QString &filter)
{
    kvn::FileDialogRequest request;
    request.title = QStringLiteral("Choose a file ...");
    request.filter = filter;
    request.folderKey = QStringLiteral("media");
    const kvn::FileDialogResult chosen = kvn::Prompt::openFile(this, request);
    if (!chosen.accepted || chosen.path.isEmpty())
        return QString();
    return QUrl::fromLocalFile(QFileInfo(chosen.path).absoluteFilePath())
        .toString(QUrl::FullyEncoded);
}

void PluginDialog::okClicked()
{
    // An error must not cross the dialog's event loop; the entry point reports it once the
    // dialog has closed.
    try {
        writeFragment(m_generator);
    } catch (...) {
        m_error = std::current_exception();
        reject();
        return;
    }
    accept();
}

} // namespace plugin
