/*
 * Tests FrmVisor, a dialog that shows a value in a read-only plain-text box. It checks the box and
 * the Ok button, and that selecting all and copying gives back exactly the value handed in,
 * however the box splits it into paragraphs. It also checks that a 10 MB value shows within
 * seconds, goes on filling in while the event loop keeps turning, and still copies back whole. The
 * helpers find the box by object name, copy through the application clipboard and build long texts
 * by repeating a piece.
 */
#include "frmvisor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using namespace tavolo;

namespace {

// The longest paragraph the text box may hold: longer unbroken runs cost it quadratic time.
constexpr int LongestParagraph = 4096;

// Returns null when no child has this object name; windowAndControls checks for that, and the
// other tests rely on it being found.
QPlainTextEdit *textBox(const FrmVisor &visor)
{
    return visor.findChild<QPlainTextEdit *>(QStringLiteral("txtValor"));
}

// Copies only the current selection, so callers select first; it overwrites whatever the clipboard
// held and reads the result back from there.
QString copied(QPlainTextEdit *box)
{
    box->copy();
    return QGuiApplication::clipboard()->text();
}

// Appends piece until the text reaches size, then cuts off the overshoot of the last copy: "word "
// to 12 gives "word word wo". The reserve covers that overshoot of at most one piece.
QString repeated(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

} // namespace

class tst_FrmVisor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAndControls();
    void copyGivesTheValueItself_data();
    void copyGivesTheValueItself();
    void largeValueOpensAtOnceAndStaysResponsive_data();
    void largeValueOpensAtOnceAndStaysResponsive();
};

void tst_FrmVisor::windowAndControls()
{
    // A short value is in the box at once: isLoading is already false without waiting.
    FrmVisor visor(QStringLiteral("line 1\nline 2"), nullptr);
    QCOMPARE(visor.objectName(), QStringLiteral("frmVisor"));
    QCOMPARE(visor.windowTitle(), QStringLiteral("Quick Info"));
    QPlainTextEdit *box = textBox(visor);
    QVERIFY(box);
    QVERIFY(box->isReadOnly());
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->toPlainText(), QStringLiteral("line 1\nline 2"));
    QVERIFY(!visor.isLoading());

    auto *ok = visor.findChild<QPushButton *>(QStringLiteral("cmdOk"));
    QCOMPARE(ok->text(), QStringLiteral("&Ok"));
    QVERIFY(ok->isDefault());
    visor.show();
    ok->click();
    QVERIFY(!visor.isVisible());
    QCOMPARE(visor.result(), int(QDialog::Accepted));
}

void tst_FrmVisor::copyGivesTheValueItself_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("paragraphs"); // -1: not counted

    const QString x10000(10000, u'x');
    QTest::newRow("two lines") << QStringLiteral("line 1\nline 2") << 2;
    // CR LF counts as one line end and a lone CR as another, and the final line end leaves an
    // empty last block: a, b, c and "" make four.
    QTest::newRow("CR LF, a lone CR and a final line end") << QStringLiteral("a\r\nb\rc\n") << 4;
    // Each of the three separators starts a new block, giving four, yet copying must still return
    // them as they were.
    QTest::newRow("paragraph and frame separators")
        << QStringLiteral("a\u2029b\uFDD0c\uFDD1d") << 4;
    QTest::newRow("a line separator stays inside its line") << QStringLiteral("a\u2028b") << 1;
    QTest::newRow("empty lines only") << QStringLiteral("\n\n\n") << 4;
    // The 10000 x's need three pieces of at most 4096 characters (4096 + 4096 + 1808), and "tail"
    // makes the fourth block.
    QTest::newRow("a long line without blanks is shown in pieces")
        << x10000 + QStringLiteral("\ntail") << 4;
    // Where a line of words is broken is left open, so only the length bound and the copy are
    // checked.
    QTest::newRow("a long line of words") << repeated(QStringLiteral("word "), 20000) << -1;
    // A piece of 4096 characters would end between the two halves of the pair; the loop below
    // rejects any block ending on a high surrogate, and the row expects three blocks.
    QTest::newRow("a surrogate pair where a piece would end")
        << QString(LongestParagraph - 1, u'a') + QStringLiteral("\U0001F600") + QString(5000, u'b')
        << 3;
    // A line of exactly LongestParagraph followed by its line end gives no extra empty piece, so
    // two blocks.
    QTest::newRow("a line end right where a piece would end")
        << QString(LongestParagraph, u'y') + QStringLiteral("\nz") << 2;
}

void tst_FrmVisor::copyGivesTheValueItself()
{
    QFETCH(QString, value);
    QFETCH(int, paragraphs);

    FrmVisor visor(value, nullptr);
    // Long values fill in after construction, so wait for loading to end; QTRY_VERIFY keeps the
    // event loop running while it polls.
    QTRY_VERIFY(!visor.isLoading());
    QCOMPARE(visor.value(), value);
    QPlainTextEdit *box = textBox(visor);
    if (paragraphs >= 0)
        QCOMPARE(box->document()->blockCount(), paragraphs);
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
        // length() counts the block's closing separator, hence the minus one.
        QVERIFY(b.length() - 1 <= LongestParagraph);
        QVERIFY(b.text().isEmpty() || !b.text().back().isHighSurrogate());
    }

    box->selectAll();
    QCOMPARE(copied(box), value);
}

void tst_FrmVisor::largeValueOpensAtOnceAndStaysResponsive_data()
{
    QTest::addColumn<QString>("value");

    // Counted in QString characters, not bytes.
    constexpr qsizetype TenMegabytes = 10 * 1024 * 1024;
    QTest::newRow("10 MB on one line without blanks")
        << repeated(QStringLiteral("0123456789ABCDEF"), TenMegabytes);
    QTest::newRow("10 MB of short lines") << repeated(
        QStringLiteral("the quick brown fox jumps over the lazy dog\r\n"), TenMegabytes);
}

void tst_FrmVisor::largeValueOpensAtOnceAndStaysResponsive()
{
    QFETCH(QString, value);

    // The bounds are generous, for a debug build with sanitizers on a busy machine: the fault
    // they guard against took minutes for a tenth of this value. bench_quickinfo measures.
    QElapsedTimer clock;
    clock.start();
    FrmVisor visor(value, nullptr);
    visor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&visor));
    // grab() forces a paint, so the measured time covers building, showing and drawing the first
    // screen.
    visor.grab();
    const qint64 opened = clock.elapsed();
    QVERIFY2(opened < 5000, qPrintable(QStringLiteral("opened in %1 ms").arg(opened)));
    // Still loading once shown means the window did not wait for the whole text before appearing.
    QVERIFY(visor.isLoading());

    // While the rest fills in, the event loop keeps its turns.
    qint64 longestWait = 0;
    QElapsedTimer sinceLastTurn;
    sinceLastTurn.start();
    // A zero-interval timer fires once per event loop turn, so the longest gap between firings is
    // the longest time the filling-in held the loop.
    QTimer turns;
    turns.setInterval(0);
    connect(&turns, &QTimer::timeout, this,
            [&] { longestWait = std::max(longestWait, sinceLastTurn.restart()); });
    turns.start();
    QTRY_VERIFY_WITH_TIMEOUT(!visor.isLoading(), 180000);
    turns.stop();
    QVERIFY2(longestWait < 1000,
             qPrintable(QStringLiteral("the window waited %1 ms").arg(longestWait)));

    QPlainTextEdit *box = textBox(visor);
    // A maximum above zero means the text is taller than the box; scrolling to the end and
    // painting there makes the last part get laid out.
    QVERIFY(box->verticalScrollBar()->maximum() > 0);
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    visor.grab();
    box->selectAll();
    // QVERIFY rather than QCOMPARE keeps a failure from printing two 10 MB strings.
    QVERIFY(copied(box) == value);
}

QTEST_MAIN(tst_FrmVisor)
#include "tst_frmvisor.moc"
