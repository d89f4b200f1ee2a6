/*
 * Tests XMLTree, which parses an XML file and fills a QTreeView through an XmlTreeModel. dump
 * walks the view's model depth first and turns each item into one line of depth, key, text, tag,
 * image and state, checking on the way that each child's parent() leads back. Data rows cover how
 * elements, attributes, text, comments, CDATA, instructions, namespaces and internal entities
 * become items and keys. Other tests check that failed opens keep the earlier model and items,
 * that items outlive CloseXMLFile and the XMLTree, that entity expansion is bounded and nothing
 * beyond the file is read, and that very wide elements and very long texts stay usable. Each test
 * attaches the view with SetTreeView before OpenXMLFile.
 */
#include "kvnitemroles.h"
#include "xmltree.h"
#include "xmltreemodel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>

using namespace Qt::StringLiterals;
using xmlexplorer::XMLTree;
using xmlexplorer::XmlTreeModel;

namespace {

// One line per item, in document order: "depth|key|text|tag|image|state".
void dump(const QTreeView &view, const QModelIndex &parent, int depth, QStringList *lines)
{
    const QAbstractItemModel *model = view.model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // A failing QCOMPARE only returns from this level of the walk; the test is still marked
        // failed.
        QCOMPARE(model->parent(index), parent);
        const QString tag = index.data(kvn::ItemTagRole).toString();
        // Attribute items print "-" in place of the view's expansion state, so their line never
        // depends on it.
        const QString state = tag == "Attribute"_L1    ? u"-"_s
                              : view.isExpanded(index) ? u"expanded"_s
                                                       : u"collapsed"_s;
        // The single-argument arg fills %1, then the five-string overload fills %2 to %6 in order.
        lines->append(u"%1|%2|%3|%4|%5|%6"_s.arg(depth).arg(
            index.data(kvn::ItemKeyRole).toString(), index.data(Qt::DisplayRole).toString(), tag,
            index.data(kvn::ItemImageRole).toString(), state));
        // Children print one level deeper; the document element is depth 1.
        dump(view, index, depth + 1, lines);
    }
}

QStringList dump(const QTreeView &view)
{
    QStringList lines;
    // Before any file is opened the view has no model, which gives an empty list.
    if (view.model())
        dump(view, QModelIndex(), 1, &lines);
    return lines;
}

// Files live in a temporary directory removed with the Fixture; write truncates a file of the same
// name and returns its path, or an empty string when it cannot open it.
class Fixture
{
public:
    QString write(const QByteArray &content, const QString &name = u"doc.xml"_s)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(content);
        return file.fileName();
    }

private:
    QTemporaryDir m_dir;
};

QString fixture(const char *name)
{
    // FIXTURES is a folder given at build time.
    return QStringLiteral(FIXTURES "/") + QLatin1String(name);
}

} // namespace

class TestXmlTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsItems_data();
    void buildsItems();
    void failedParseKeepsItems_data();
    void failedParseKeepsItems();
    void closeKeepsItems();
    void refusesEntityAttacks_data();
    void refusesEntityAttacks();
    void wideElementStaysBrowsable();
    void textsSurviveBlockBoundaries();
};

void TestXmlTree::buildsItems_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("items");

    // An element with children is "root" at depth 1 (image 2, expanded); a childless one is "Node"
    // (image 3, collapsed).
    QTest::newRow("document element without attributes")
        << "<a><b/></a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|b|Node|3|collapsed"_s};
    // Attributes are child items "name=value", tag Attribute, image 4, listed before element
    // children.
    QTest::newRow("two attributes come before the first child")
        << "<a x=\"1\" y=\"two\"><b/></a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|x=1|Attribute|4|-"_s,
                       u"2|k2|y=two|Attribute|4|-"_s, u"2|k3|b|Node|3|collapsed"_s};
    // Keys count through the whole tree in document order: b's attribute takes k2, so d gets k4.
    QTest::newRow("counter runs on through nested attributes")
        << "<a><b k=\"v\"><c/></b><d/></a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|b|Folder|2|expanded"_s,
                       u"3|k2|k=v|Attribute|4|-"_s, u"3|k3|c|Node|3|collapsed"_s,
                       u"2|k4|d|Node|3|collapsed"_s};
    QTest::newRow("text-only element is a folder with one leaf")
        << "<a><t>hello</t></a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|t|Folder|2|expanded"_s,
                       u"3|k2|hello|Node|3|collapsed"_s};
    // An attribute alone does not make g a Folder; it stays Node with the attribute as its child.
    QTest::newRow("empty elements are leaves")
        << "<a><e/><f></f><g z=\"1\"/></a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|e|Node|3|collapsed"_s,
                       u"2|k2|f|Node|3|collapsed"_s, u"2|k3|g|Node|3|collapsed"_s,
                       u"3|k4|z=1|Attribute|4|-"_s};
    // Without child elements the document element is tagged Node, not root, yet its attribute
    // still appears.
    QTest::newRow("childless document element is a leaf, not root")
        << "<a x=\"1\"/>"_ba
        << QStringList{u"1|k0|a|Node|3|collapsed"_s, u"2|k1|x=1|Attribute|4|-"_s};
    // White-space-only text is dropped, so b is a leaf, but text with other characters keeps its
    // spaces, as " x " shows.
    QTest::newRow("white space between elements is no node")
        << "<?xml version=\"1.0\"?>\n<a>\n  <b>   </b>\n  <c> x </c>\n</a>\n"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|b|Node|3|collapsed"_s,
                       u"2|k2|c|Folder|2|expanded"_s, u"3|k3| x |Node|3|collapsed"_s};
    QTest::newRow("mixed content keeps its words")
        << "<p>one <b>two</b> three</p>"_ba
        << QStringList{u"1|k0|p|root|2|expanded"_s, u"2|k1|one |Node|3|collapsed"_s,
                       u"2|k2|b|Folder|2|expanded"_s, u"3|k3|two|Node|3|collapsed"_s,
                       u"2|k4| three|Node|3|collapsed"_s};
    // Comment text, CDATA content and the instruction's data without its target become Node items;
    // only what lies inside the document element is shown.
    QTest::newRow("comment, CDATA and instruction inside; prolog and epilog not shown")
        << "<?xml version=\"1.0\"?><!DOCTYPE a><!-- before --><?pre x?>"
           "<a><!-- note --><![CDATA[<raw> & ]]><?app do it?></a><!-- after -->"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1| note |Node|3|collapsed"_s,
                       u"2|k2|<raw> & |Node|3|collapsed"_s, u"2|k3|do it|Node|3|collapsed"_s};
    // Namespace declarations are shown as plain attributes; the undeclaring xmlns="" prints as
    // "xmlns=".
    QTest::newRow("namespaces: prefixed names, declarations as attributes")
        << "<r:doc xmlns:r=\"urn:r\" xmlns=\"urn:d\" r:id=\"7\">"
           "<item xml:lang=\"en\"/><r:x><y xmlns=\"\"/></r:x></r:doc>"_ba
        << QStringList{u"1|k0|r:doc|root|2|expanded"_s,     u"2|k1|xmlns:r=urn:r|Attribute|4|-"_s,
                       u"2|k2|xmlns=urn:d|Attribute|4|-"_s, u"2|k3|r:id=7|Attribute|4|-"_s,
                       u"2|k4|item|Node|3|collapsed"_s,     u"3|k5|xml:lang=en|Attribute|4|-"_s,
                       u"2|k6|r:x|Folder|2|expanded"_s,     u"3|k7|y|Node|3|collapsed"_s,
                       u"4|k8|xmlns=|Attribute|4|-"_s};
    QTest::newRow("internal entity expands to elements")
        << "<!DOCTYPE d [<!ENTITY e \"<p>x</p>\">]><d>&e;</d>"_ba
        << QStringList{u"1|k0|d|root|2|expanded"_s, u"2|k1|p|Folder|2|expanded"_s,
                       u"3|k2|x|Node|3|collapsed"_s};
    // Worked through: the character reference inside n's value is replaced when n is declared,
    // leaving "val-&#38;", which becomes "val-&" where n is used; "&n;&amp;&#38;" thus gives
    // "val-&&&".
    QTest::newRow("entities in attributes and text, nested, beside predefined ones")
        << "<!DOCTYPE a [<!ENTITY e \"val\"><!ENTITY n \"&e;-&#38;#38;\">]>"
           "<a t=\"&n;&amp;&#38;\">&e;&lt;</a>"_ba
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|t=val-&&&|Attribute|4|-"_s,
                       u"2|k2|val<|Node|3|collapsed"_s};
    // Each use of i yields new items with the next keys; the comment between them is item "c" at
    // k4.
    QTest::newRow("entity used twice: its items twice, keys running on")
        << "<!DOCTYPE r [<!ENTITY i \"<i k='1'>&t;</i>\"><!ENTITY t \"text\">]><r>&i;<!--c-->&i;</r>"_ba
        << QStringList{u"1|k0|r|root|2|expanded"_s,  u"2|k1|i|Folder|2|expanded"_s,
                       u"3|k2|k=1|Attribute|4|-"_s,  u"3|k3|text|Node|3|collapsed"_s,
                       u"2|k4|c|Node|3|collapsed"_s, u"2|k5|i|Folder|2|expanded"_s,
                       u"3|k6|k=1|Attribute|4|-"_s,  u"3|k7|text|Node|3|collapsed"_s};
    // The mark selects UTF-16LE, and é is decoded from the UTF-16 bytes.
    QTest::newRow("UTF-16 with a byte-order mark")
        << QByteArray("\xFF\xFE", 2) +
               QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(u"<a>\u00e9t\u00e9</a>"))
        << QStringList{u"1|k0|a|root|2|expanded"_s, u"2|k1|\u00e9t\u00e9|Node|3|collapsed"_s};
}

void TestXmlTree::buildsItems()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, items);

    Fixture files;
    const QString path = files.write(xml);
    QTreeView view;
    XMLTree tree;
    tree.SetTreeView(&view);
    QVERIFY2(tree.OpenXMLFile(path), qPrintable(tree.errorString()));
    QCOMPARE(dump(view), items);

    // The same file through its "file:///" address gives the same items.
    XMLTree again;
    again.SetTreeView(&view);
    QVERIFY(again.OpenXMLFile(QUrl::fromLocalFile(path).toString()));
    QCOMPARE(dump(view), items);
}

void TestXmlTree::failedParseKeepsItems_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message"); // the start of errorString()

    // Each message starts with "line L, column C: " followed by the parser's text.
    QTest::newRow("mismatched end tag")
        << "<a>\n  <b></a>"_ba << u"line 2, column 10: Opening and ending tag mismatch"_s;
    QTest::newRow("unclosed element") << "<a>"_ba << u"line 1, column 4: Premature end of data"_s;
    QTest::newRow("empty file") << ""_ba << u"line 1, column 1: Document is empty"_s;
    QTest::newRow("text only") << "text"_ba << u"line 1, column 1: Start tag expected"_s;
    QTest::newRow("two document elements") << "<a/><b/>"_ba << u"line 1, column 5: Extra content"_s;
    QTest::newRow("attribute twice")
        << "<a x='1' x='2'/>"_ba << u"line 1, column 15: Attribute x"_s;
    QTest::newRow("undeclared entity")
        << "<a>&nope;</a>"_ba << u"line 1, column 10: Entity 'nope'"_s;
    // An error inside an entity's text is placed at the reference's position and marked "in the
    // text of an entity".
    QTest::newRow("entity text not well-formed")
        << "<!DOCTYPE a [<!ENTITY e \"<p>\">]>\n<a>&e;</a>"_ba
        << u"line 2, column 7: in the text of an entity: Premature end of data in tag p"_s;
    QTest::newRow("markup from an entity in an attribute")
        << "<!DOCTYPE a [<!ENTITY e \"<p/>\">]>\n<a t=\"&e;\"/>"_ba
        << u"line 2, column 10: '<' in entity 'e' is not allowed"_s;
    // The first 257 "<a>" tags take 771 characters, so the error is reported at column 772, just
    // past the 257th.
    QTest::newRow("nested deeper than the parser's limit")
        << "<a>"_ba.repeated(300) + "</a>"_ba.repeated(300)
        << u"line 1, column 772: Excessive depth in document: 256"_s;
}

void TestXmlTree::failedParseKeepsItems()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);

    Fixture files;
    QTreeView view;
    XMLTree tree;
    tree.SetTreeView(&view);
    // A good file first, so there is a model and items to keep.
    QVERIFY(tree.OpenXMLFile(files.write("<a><b/></a>"_ba, u"good.xml"_s)));
    const QStringList before = dump(view);
    const QAbstractItemModel *model = view.model();

    // The failed open must leave the same model object on the view and the same items.
    QVERIFY(!tree.OpenXMLFile(files.write(xml, u"broken.xml"_s)));
    QVERIFY2(tree.errorString().startsWith(message), qPrintable(tree.errorString()));
    QCOMPARE(view.model(), model);
    QCOMPARE(dump(view), before);

    // A path that does not exist fails the same way and keeps the items.
    QVERIFY(!tree.OpenXMLFile(files.write("<a/>"_ba, u"gone.xml"_s) + u".missing"_s));
    QCOMPARE(dump(view), before);
    // A document that parses clears the message.
    QVERIFY(tree.OpenXMLFile(files.write("<a/>"_ba, u"good.xml"_s)));
    QVERIFY(tree.errorString().isEmpty());
}

void TestXmlTree::closeKeepsItems()
{
    Fixture files;
    QTreeView view;
    {
        XMLTree tree;
        tree.SetTreeView(&view);
        QVERIFY(tree.OpenXMLFile(files.write("<a><b>t</b></a>"_ba)));
        tree.CloseXMLFile();
        // hasDocument is false after CloseXMLFile, yet the model stays on the view.
        QVERIFY(!tree.hasDocument());
    }
    // The items outlive both the document's release and the instance.
    QCOMPARE(dump(view), QStringList({u"1|k0|a|root|2|expanded"_s, u"2|k1|b|Folder|2|expanded"_s,
                                      u"3|k2|t|Node|3|collapsed"_s}));
}

namespace {

// Ten levels of entities, each referencing the one below ten times, @p base at the bottom.
QByteArray laughs(const QByteArray &base, const QByteArray &use)
{
    QByteArray xml = "<!DOCTYPE r [<!ENTITY l0 \"" + base + "\">\n";
    for (int level = 1; level < 10; ++level)
        xml += "<!ENTITY l" + QByteArray::number(level) + " \"" +
               ("&l" + QByteArray::number(level - 1) + ";").repeated(10) + "\">\n";
    return xml + "]>\n" + use;
}

} // namespace

void TestXmlTree::refusesEntityAttacks_data()
{
    QTest::addColumn<QString>("path"); // a fixture, or empty for xml
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("refusal"); // part of the message; empty: the file opens

    QTest::newRow("billion laughs")
        << fixture("billion_laughs.xml") << QByteArray() << u"line 14"_s;
    QTest::newRow("billion laughs in text only")
        << QString() << laughs("lol", "<r>&l9;</r>") << u"line 12"_s;
    QTest::newRow("billion laughs of elements")
        << QString() << laughs("<a/><a/>", "<r>&l9;</r>") << u"line 12"_s;
    // Each reference adds a little, so the parser's own count of references passes it.
    QTest::newRow("wide entity referenced often")
        << QString()
        << "<!DOCTYPE r [<!ENTITY w \"" + "<a/>"_ba.repeated(5000) + "\">]><r>" +
               "&w;"_ba.repeated(100000) + "</r>"
        << u"entities expand to more than"_s;
    // An external general entity is not fetched, so its reference fails as an entity error.
    QTest::newRow("external general entity")
        << fixture("external_general_entity.xml") << QByteArray() << u"Entity 'ext'"_s;
    QTest::newRow("external parameter entity") << fixture("external_parameter_entity.xml")
                                               << QByteArray() << u"PEReference: %ext; not found"_s;
    // This one opens; the checks below require that nothing from the external DTD reaches the
    // items.
    QTest::newRow("external DTD") << fixture("external_dtd_default_attribute.xml") << QByteArray()
                                  << QString();
}

void TestXmlTree::refusesEntityAttacks()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, xml);
    QFETCH(QString, refusal);

    Fixture files;
    // An empty fixture path means the row's own bytes are written to a file.
    if (path.isEmpty())
        path = files.write(xml);
    QTreeView view;
    XMLTree tree;
    tree.SetTreeView(&view);
    // Bounds how long the open may take, so an expansion that runs on fails the test.
    QElapsedTimer clock;
    clock.start();
    // Nothing is read from disk beyond the file itself, and nothing runs away.
    const bool opened = tree.OpenXMLFile(path);
    QVERIFY(clock.elapsed() < 5000);
    if (!refusal.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(tree.errorString().contains(refusal), qPrintable(tree.errorString()));
        return;
    }
    QVERIFY2(opened, qPrintable(tree.errorString()));
    const QStringList items = dump(view);
    // Under ten items and no "SECRET" text anywhere in them.
    QVERIFY2(items.size() < 10, qPrintable(items.join(u'\n')));
    for (const QString &item : items)
        QVERIFY2(!item.contains(u"SECRET"_s), qPrintable(item));
}

void TestXmlTree::wideElementStaysBrowsable()
{
    // More children than a view can lay out expanded at once: the element starts closed, its
    // items are still all there with their keys.
    constexpr int Children = XMLTree::ExpandedRowBudget + 1000;
    QByteArray xml = "<list n=\"1\">";
    for (int i = 0; i < Children; ++i)
        xml += "<i>" + QByteArray::number(i) + "</i>";
    xml += "</list>";
    Fixture files;
    QTreeView view;
    XMLTree tree;
    tree.SetTreeView(&view);
    QVERIFY(tree.OpenXMLFile(files.write(xml)));

    auto *model = qobject_cast<XmlTreeModel *>(view.model());
    QVERIFY(model);
    const QModelIndex root = model->index(0, 0);
    // One row per <i> plus the attribute n.
    QCOMPARE(model->rowCount(root), Children + 1);
    QVERIFY(!view.isExpanded(root));
    // The image follows the view: ClosedFolder while collapsed, OpenFolder once expanded.
    QCOMPARE(root.data(kvn::ItemImageRole).toInt(), int(XmlTreeModel::ClosedFolder));
    // list and its attribute, plus an element and a text leaf per <i>; qint64 keeps the product
    // from overflowing int.
    QCOMPARE(model->itemCount(), 2 + 2 * qint64(Children));

    // Each <i> takes two keys (itself and its text) after "list" (k0) and its attribute (k1).
    const QModelIndex last = model->index(Children, 0, root);
    // With three children, for example, keys run list k0, n k1, i0 k2 and its text k3, i1 k4, i2
    // k6, which is 2 + 2 * (3 - 1).
    QCOMPARE(last.data(kvn::ItemKeyRole).toString(), u"k%1"_s.arg(2 + 2 * (Children - 1)));
    // The text leaf's parent() must lead back to the last <i>.
    QCOMPARE(model->parent(model->index(0, 0, last)), last);
    QCOMPARE(model->index(0, 0, last).data().toString(), QString::number(Children - 1));

    view.expand(root);
    QCOMPARE(root.data(kvn::ItemImageRole).toInt(), int(XmlTreeModel::OpenFolder));
    view.collapse(root);
    QCOMPARE(root.data(kvn::ItemImageRole).toInt(), int(XmlTreeModel::ClosedFolder));
}

void TestXmlTree::textsSurviveBlockBoundaries()
{
    // Texts are kept in blocks of 16 MB; a text that reaches the end of a block moves to the
    // next one whole, also when the parser hands it over in several pieces.
    auto textFor = [](int n) {
        // Each text repeats "n," from 40000 to 59999 times, the multiplier spreading lengths so
        // texts end at varied offsets.
        return (QByteArray::number(n) + ',').repeated(40000 + (n * 7919) % 20000);
    };
    QByteArray xml = "<r>";
    int count = 0;
    // Grows the document past 17 MB, so texts must cross at least one 16 MB block boundary.
    for (; xml.size() < 17 * 1024 * 1024; ++count)
        xml += "<t a=\"" + QByteArray::number(count) + "\">" + textFor(count) + "</t>\n  ";
    xml += "</r>";
    Fixture files;
    QTreeView view;
    XMLTree tree;
    tree.SetTreeView(&view);
    QVERIFY(tree.OpenXMLFile(files.write(xml)));

    const QAbstractItemModel *model = view.model();
    const QModelIndex root = model->index(0, 0);
    // Row 0 of each <t> is its attribute and row 1 its text.
    QCOMPARE(model->rowCount(root), count);
    for (int n = 0; n < count; ++n) {
        const QModelIndex element = model->index(n, 0, root);
        QCOMPARE(model->index(0, 0, element).data().toString(), u"a=%1"_s.arg(n));
        // A view shows the first 4096 characters of a long text.
        const QString text = model->index(1, 0, element).data().toString();
        // Every text is far longer than 4096 characters, so each shows cut there and followed by
        // an ellipsis, U+2026.
        QCOMPARE(text, QString::fromLatin1(textFor(n).left(4096)) + QChar(0x2026));
    }
}

// QTreeView needs a full QApplication, unlike the GUI-less tests.
QTEST_MAIN(TestXmlTree)
#include "tst_xmltree.moc"
