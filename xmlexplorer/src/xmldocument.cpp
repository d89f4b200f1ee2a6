#include "xmldocument_p.h"

#include <QFile>
#include <QUrl>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>

namespace xmlexplorer {

namespace {

// Network off; entities are left as references (no XML_PARSE_NOENT) and no external DTD or
// entity is loaded (no XML_PARSE_DTDLOAD). XML_PARSE_HUGE stays off: in libxml2 2.9 it also
// switches off the guard against entity amplification, so nesting deeper than 256 levels and
// names longer than 50,000 characters are refused, and the builder below refuses texts longer
// than libxml2's own limit for them.
constexpr int ParseOptions = XML_PARSE_NONET;
constexpr quint32 MaxTextLength = XML_MAX_TEXT_LENGTH;

// Parse errors are reported through the result, never on standard error.
void ignoreStructuredError(void *, xmlErrorPtr) {}

} // namespace

/** Builds an XmlDocument from the parser's events. */
class DocumentBuilder
{
public:
    using Node = XmlDocument::Node;
    using Text = XmlDocument::Text;
    static constexpr quint32 None = XmlDocument::None;
    static constexpr quint32 BlockSize = 1u << XmlDocument::BlockBits;

    xmlParserCtxt *context = nullptr;
    XmlDocument *document = nullptr;
    QString error;

    struct Open
    {
        quint32 node;
        quint32 lastChild;
        quint32 nextRow;
    };
    std::vector<Open> open;
    quint64 counter = 0;
    bool rootDone = false;

    // The block being filled and the text being gathered from several events. The texts take
    // no more room than the file, so a small file gets a small block.
    quint32 firstBlockCapacity = BlockSize;
    quint32 blockCapacity = 0;
    quint32 blockUsed = 0;
    bool gathering = false;
    bool gatheredBlank = true;
    Text gathered;

    static DocumentBuilder *from(void *userData)
    {
        auto *ctxt = static_cast<xmlParserCtxt *>(userData);
        auto *builder = static_cast<DocumentBuilder *>(ctxt->_private);
        // Entity contents checked by the parser come through a context of their own: they are
        // not part of the tree.
        return builder && builder->context == ctxt ? builder : nullptr;
    }

    void fail(const QString &message)
    {
        if (error.isEmpty())
            error = message;
        xmlStopParser(context);
    }

    char *at(quint32 position) const
    {
        return document->m_blocks[position >> XmlDocument::BlockBits].get() +
               (position & (BlockSize - 1));
    }

    // Room for @p length more bytes after the @p keep bytes at the end of the current block,
    // which move along when a new block is needed. @return the position of the kept bytes.
    bool reserve(quint32 keep, quint32 length, quint32 *start)
    {
        if (quint64(blockUsed) + length <= blockCapacity) {
            *start = quint32((document->m_blocks.size() - 1) << XmlDocument::BlockBits) +
                     blockUsed - keep;
            return true;
        }
        if (quint64(keep) + length > BlockSize) {
            fail(QStringLiteral("a text is longer than %1 bytes").arg(MaxTextLength));
            return false;
        }
        if (document->m_blocks.size() >= (size_t(1) << (32 - XmlDocument::BlockBits))) {
            fail(QStringLiteral("the document is too large"));
            return false;
        }
        const quint32 capacity =
            qMax(document->m_blocks.empty() ? firstBlockCapacity : BlockSize, keep + length);
        auto block = std::make_unique_for_overwrite<char[]>(capacity);
        if (keep)
            std::memcpy(block.get(), at(gathered.position), keep);
        document->m_blocks.push_back(std::move(block));
        blockUsed = keep;
        blockCapacity = capacity;
        *start = quint32((document->m_blocks.size() - 1) << XmlDocument::BlockBits);
        return true;
    }

    void append(const char *bytes, quint32 length)
    {
        quint32 start = 0;
        const quint32 keep = gathering ? gathered.length : 0;
        if (!reserve(keep, length, &start))
            return;
        std::memcpy(at(start + keep), bytes, length);
        blockUsed += length;
        if (!gathering) {
            gathering = true;
            gatheredBlank = true;
            gathered = Text{start, 0};
        }
        gathered.position = start;
        gathered.length += length;
    }

    Text store(const QByteArray &bytes)
    {
        flushText();
        append(bytes.constData(), quint32(bytes.size()));
        const Text text = gathered;
        gathering = false;
        return text;
    }

    quint32 addNode(XmlDocument::Kind kind, Text text, quint32 attributes)
    {
        if (document->m_nodes.size() >= None - 1) {
            fail(QStringLiteral("the document has too many nodes"));
            return None;
        }
        const auto index = quint32(document->m_nodes.size());
        Node node;
        node.text = text;
        node.kindAndAttributes = (quint32(kind) << 28) | attributes;
        node.key = quint32(qMin<quint64>(counter, None));
        counter += 1 + attributes;
        if (!open.empty()) {
            Open &parent = open.back();
            node.parent = parent.node;
            node.row = parent.nextRow++;
            if (parent.lastChild == None)
                document->m_nodes[parent.node].firstChild = index;
            else
                document->m_nodes[parent.lastChild].nextSibling = index;
            parent.lastChild = index;
        }
        document->m_nodes.push_back(node);
        return index;
    }

    // Ends the text gathered so far: a node, or nothing when it was only white space.
    void flushText()
    {
        if (!gathering)
            return;
        gathering = false;
        if (gatheredBlank) {
            blockUsed -= gathered.length;
            return;
        }
        addNode(XmlDocument::Kind::Text, gathered, 0);
    }

    bool inside() const { return !open.empty(); }

    static void startElement(void *ctx, const xmlChar *localname, const xmlChar *prefix,
                             const xmlChar *, int namespaceCount, const xmlChar **namespaces,
                             int attributeCount, int defaultedCount, const xmlChar **attributes)
    {
        DocumentBuilder *b = from(ctx);
        if (!b)
            return;
        if (b->rootDone)
            return;
        b->flushText();
        // Attributes the DTD supplies by default are not in the file: the tree leaves them out.
        const int written = attributeCount - defaultedCount;
        std::deque<Text> &list = b->document->m_attributes;
        const auto first = quint32(list.size());
        for (int i = 0; i < namespaceCount; ++i) {
            const char *name = reinterpret_cast<const char *>(namespaces[2 * i]);
            QByteArray text = name ? QByteArray("xmlns:") + name : QByteArray("xmlns");
            text += '=';
            text += reinterpret_cast<const char *>(namespaces[2 * i + 1]);
            list.push_back(b->store(text));
        }
        for (int i = 0; i < written; ++i) {
            const xmlChar **attribute = attributes + 5 * i;
            QByteArray text = qualified(attribute[1], attribute[0]) + '=';
            // Values come with own entities as "&name;" and a literal ampersand as "&#38;".
            text += QByteArray(reinterpret_cast<const char *>(attribute[3]),
                               attribute[4] - attribute[3])
                        .replace("&#38;", "&");
            list.push_back(b->store(text));
        }
        const quint32 count = quint32(namespaceCount + written);
        const Text name = b->store(qualified(prefix, localname));
        const quint32 node = b->addNode(XmlDocument::Kind::Element, name, count);
        if (node == None)
            return;
        b->document->m_nodes[node].firstAttribute = first;
        b->open.push_back(Open{node, None, count});
    }

    static void endElement(void *ctx, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        DocumentBuilder *b = from(ctx);
        if (!b || !b->inside())
            return;
        b->flushText();
        b->open.pop_back();
        if (b->open.empty())
            b->rootDone = true;
    }

    static void characters(void *ctx, const xmlChar *text, int length)
    {
        DocumentBuilder *b = from(ctx);
        if (!b || !b->inside() || length <= 0)
            return;
        const bool wasGathering = b->gathering;
        const bool blank = std::all_of(text, text + length, [](xmlChar c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r';
        });
        b->append(reinterpret_cast<const char *>(text), quint32(length));
        if (b->gathered.length > MaxTextLength)
            b->fail(QStringLiteral("a text is longer than %1 bytes").arg(MaxTextLength));
        b->gatheredBlank = (wasGathering ? b->gatheredBlank : true) && blank;
    }

    void addLeaf(XmlDocument::Kind kind, const QByteArray &content)
    {
        flushText();
        const Text text = store(content);
        addNode(kind, text, 0);
    }

    static void cdata(void *ctx, const xmlChar *text, int length)
    {
        DocumentBuilder *b = from(ctx);
        if (b && b->inside())
            b->addLeaf(XmlDocument::Kind::CData,
                       QByteArray::fromRawData(reinterpret_cast<const char *>(text), length));
    }

    static void comment(void *ctx, const xmlChar *text)
    {
        DocumentBuilder *b = from(ctx);
        if (b && b->inside())
            b->addLeaf(XmlDocument::Kind::Comment, reinterpret_cast<const char *>(text));
    }

    static void instruction(void *ctx, const xmlChar *, const xmlChar *data)
    {
        DocumentBuilder *b = from(ctx);
        if (b && b->inside())
            b->addLeaf(XmlDocument::Kind::Instruction,
                       data ? QByteArray(reinterpret_cast<const char *>(data)) : QByteArray());
    }

    // An entity the parser leaves unexpanded: shown as written.
    static void reference(void *ctx, const xmlChar *name)
    {
        DocumentBuilder *b = from(ctx);
        if (b && b->inside())
            b->addLeaf(XmlDocument::Kind::EntityReference,
                       '&' + QByteArray(reinterpret_cast<const char *>(name)) + ';');
    }

    static QByteArray qualified(const xmlChar *prefix, const xmlChar *name)
    {
        QByteArray text;
        if (prefix)
            text = QByteArray(reinterpret_cast<const char *>(prefix)) + ':';
        return text + reinterpret_cast<const char *>(name);
    }
};

XmlDocument::~XmlDocument() = default;

std::shared_ptr<XmlDocument> XmlDocument::parse(const QString &path, QString *error)
{
    const QUrl url(path);
    const QString localPath =
        url.isLocalFile() && path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
            ? url.toLocalFile()
            : path;
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return nullptr;
    }

    xmlParserCtxt *context = xmlNewParserCtxt();
    if (!context) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    std::shared_ptr<XmlDocument> document(new XmlDocument);
    DocumentBuilder builder;
    builder.context = context;
    builder.document = document.get();
    builder.firstBlockCapacity =
        quint32(qBound<qint64>(4096, file.size() + 4096, DocumentBuilder::BlockSize));
    context->_private = &builder;

    // The DTD's own events keep libxml2's handlers, so that declared entities are known; the
    // content goes to the builder instead of a DOM.
    xmlSAXHandler *sax = context->sax;
    sax->serror = ignoreStructuredError;
    sax->startElementNs = DocumentBuilder::startElement;
    sax->endElementNs = DocumentBuilder::endElement;
    sax->characters = DocumentBuilder::characters;
    sax->ignorableWhitespace = DocumentBuilder::characters;
    sax->cdataBlock = DocumentBuilder::cdata;
    sax->comment = DocumentBuilder::comment;
    sax->processingInstruction = DocumentBuilder::instruction;
    sax->reference = DocumentBuilder::reference;

    const QByteArray address = QUrl::fromLocalFile(localPath).toEncoded();
    // Reading from the open descriptor also keeps libxml2 from unpacking compressed files.
    xmlDoc *doc = xmlCtxtReadFd(context, file.handle(), address.constData(), nullptr, ParseOptions);
    const bool wellFormed = context->wellFormed && builder.error.isEmpty();
    if (doc)
        xmlFreeDoc(doc);
    if (!wellFormed || document->m_nodes.empty()) {
        const xmlError *last = xmlCtxtGetLastError(context);
        if (!builder.error.isEmpty())
            *error = builder.error;
        else if (last && last->message)
            *error = QStringLiteral("line %1: %2")
                         .arg(last->line)
                         .arg(QString::fromUtf8(last->message).trimmed());
        else
            *error = QStringLiteral("not a well-formed XML document");
        xmlFreeParserCtxt(context);
        return nullptr;
    }
    xmlFreeParserCtxt(context);
    document->m_itemCount = qint64(builder.counter);
    return document;
}

QString XmlDocument::textOf(Text text) const
{
    const char *bytes =
        m_blocks[text.position >> BlockBits].get() + (text.position & ((1u << BlockBits) - 1));
    return QString::fromUtf8(bytes, qsizetype(text.length));
}

QString XmlDocument::attributeText(quint32 node, int n) const
{
    if (n < 0 || n >= attributeCount(node))
        return QString();
    return textOf(m_attributes[m_nodes[node].firstAttribute + quint32(n)]);
}

QString XmlDocument::nodeText(quint32 node) const
{
    return textOf(m_nodes[node].text);
}

} // namespace xmlexplorer
