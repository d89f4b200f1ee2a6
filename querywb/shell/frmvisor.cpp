#include "frmvisor.h"

#include "twips.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace tavolo {

namespace {

// A line is shown in pieces of at most this many characters. The text box lays out an unbroken
// run of characters in time that grows with the square of its length (1 MB took minutes); a
// few thousand characters take well under a millisecond and fill some sixty lines of the box.
constexpr qsizetype MaxBlockChars = 4096;
// Characters of the value added per step, and how long the steps of one turn of the event loop
// may take together before the loop gets its turn again.
constexpr qsizetype SliceChars = 64 * 1024;
constexpr qint64 SliceMilliseconds = 12;

// The characters the text document turns into paragraph breaks on insertion ("\r\n" too).
bool isParagraphBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

} // namespace

/**
 * The read-only text box of the viewer. It knows where each of its paragraphs starts in the
 * value, so a copied selection is cut from the value itself rather than from the pieces shown.
 */
class ValueView : public QPlainTextEdit
{
public:
    ValueView(const QString &source, QWidget *parent) : QPlainTextEdit(parent), m_source(source)
    {
        document()->setUndoRedoEnabled(false);
        m_end = QTextCursor(document());
    }

    const QString &source() const { return m_source; }
    bool atEnd() const { return m_done; }

    /** Shows about @p chars more characters of the value. @return false once all are shown. */
    bool appendSlice(qsizetype chars)
    {
        QString shown;
        const qsizetype stop = m_next + chars;
        while (!m_done && m_next <= stop) {
            const qsizetype start = m_next;
            const qsizetype end = nextBlock();
            // Every paragraph but the document's first one starts after a break.
            if (!m_starts.empty())
                shown += QLatin1Char('\n');
            shown += QStringView(m_source).mid(start, end - start);
            m_starts.push_back(start);
        }
        m_end.insertText(shown);
        return !m_done;
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto *mime = new QMimeData;
        const qsizetype from = sourcePosition(cursor.selectionStart());
        mime->setText(m_source.mid(from, sourcePosition(cursor.selectionEnd()) - from));
        return mime;
    }

private:
    // Ends the paragraph that starts at m_next: at the value's next line end, or as a piece of a
    // long line, preferably after a blank. Moves m_next past it and returns where it ends.
    qsizetype nextBlock()
    {
        const qsizetype size = m_source.size();
        const qsizetype start = m_next;
        const qsizetype limit = std::min(size, start + MaxBlockChars);
        // The character at the limit is looked at too, so a line end right there does not
        // leave an empty paragraph behind the piece.
        const qsizetype last = limit < size ? limit : size - 1;
        for (qsizetype i = start; i <= last; ++i) {
            if (!isParagraphBreak(m_source.at(i)))
                continue;
            const bool crlf =
                m_source.at(i) == u'\r' && i + 1 < size && m_source.at(i + 1) == u'\n';
            m_next = i + (crlf ? 2 : 1);
            return i;
        }
        if (limit == size) {
            m_next = size;
            m_done = true;
            return size;
        }
        qsizetype cut = limit;
        for (qsizetype i = limit - 1; i > start + MaxBlockChars / 2; --i) {
            if (m_source.at(i) == u' ' || m_source.at(i) == u'\t') {
                cut = i + 1;
                break;
            }
        }
        // A surrogate pair stays in one piece.
        if (m_source.at(cut - 1).isHighSurrogate())
            --cut;
        m_next = cut;
        return cut;
    }

    qsizetype sourcePosition(int position) const
    {
        const QTextBlock block = document()->findBlock(position);
        const int n = block.blockNumber();
        if (n < 0 || size_t(n) >= m_starts.size())
            return m_source.size();
        return std::min(m_starts[size_t(n)] + (position - block.position()), m_source.size());
    }

    const QString m_source;
    // Where each paragraph of the document starts in the value.
    std::vector<qsizetype> m_starts;
    qsizetype m_next = 0;
    bool m_done = false;
    QTextCursor m_end;
};

FrmVisor::FrmVisor(const QString &value, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmVisor"));
    setWindowTitle(QStringLiteral("Quick Info"));
    setFixedSize(twipsToPixels(6615, 3900, parent));

    m_view = new ValueView(value, this);
    m_view->setObjectName(QStringLiteral("txtValor"));
    m_view->setAccessibleName(QStringLiteral("Value"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    CenterWindow(this);

    // The first turn runs here, so a value of ordinary size is all there when the window shows.
    m_loading = true;
    fillSlices();
}

FrmVisor::~FrmVisor() = default;

QString FrmVisor::value() const
{
    return m_view->source();
}

bool FrmVisor::isLoading() const
{
    return m_loading;
}

void FrmVisor::fillSlices()
{
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more && clock.elapsed() < SliceMilliseconds)
        more = m_view->appendSlice(SliceChars);
    if (more) {
        QTimer::singleShot(0, this, &FrmVisor::fillSlices);
        return;
    }
    m_loading = false;
    Q_EMIT loaded();
}

} // namespace tavolo
