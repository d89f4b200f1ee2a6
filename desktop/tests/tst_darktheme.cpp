#include "kvndesktopchecks.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class tst_DarkTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksSeeAFault();
};

// The checks themselves find what they are for, on a small window made to fail them.
void tst_DarkTheme::checksSeeAFault()
{
    QDialog dialog;
    auto *box = new QVBoxLayout(&dialog);
    auto *label = new QLabel(QStringLiteral("Unreadable"), &dialog);
    label->setStyleSheet(QStringLiteral("color: #777; background: #666"));
    box->addWidget(label);
    box->addWidget(new QLineEdit(&dialog));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(kvn::testing::contrastProblems(&dialog).size(), 1);
    const QStringList problems = kvn::testing::accessibilityProblems(&dialog);
    QVERIFY2(problems.size() == 2, qPrintable(problems.join(u'\n'))); // unnamed input, no default
}

QTEST_MAIN(tst_DarkTheme)
#include "tst_darktheme.moc"
