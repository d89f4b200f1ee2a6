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

// Network off. Internal entities are expanded as a DOM parser does (XML_PARSE_NOENT); external
// ones are hidden from the parser below, and no external DTD is loaded (no XML_PARSE_DTDLOAD).
// XML_PARSE_HUGE stays off: in libxml2 2.9 it also switches off the guard against entity
// amplification, so nesting deeper than 256 levels and names longer than 50,000 characters are
// refused, and the builder below refuses texts longer than libxml2's own limit for them.
constexpr int ParseOptions = XML_PARSE_NONET | XML_PARSE_NOENT;
constexpr quint32 MaxTextLength = XML_MAX_TEXT_LENGTH;
// What entities may add to a document: libxml2's own rule for copied entity text, ten times
// what was read and at least its large-text limit. The parser's guard counts references, so a
// flat entity of many elements referenced many times would pass it.
constexpr qint64 ExpansionFactor = 10;

// An external entity is never read: it is not declared to the parser at all, so a reference to
// it is one to an undeclared entity, an error in a document without an external subset. (The
// parser's own lookup is used besides any given to it, so leaving it out is the one sure way.)
void declareInternalEntity(void *ctx, const xmlChar *name, int type, const xmlChar *publicId,
                           const xmlChar *systemId, xmlChar *content)
{
    if (type == XML_EXTERNAL_GENERAL_PARSED_ENTITY || type == XML_EXTERNAL_PARAMETER_ENTITY)
        return;
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

QString describe(const xmlError &error)
{
    return QStringLiteral("line %1, column %2: %3")
        .arg(error.line)
        .arg(error.int2)
        .arg(QString::fromUtf8(error.message).trimmed());
}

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
    // The context whose event is being handled: the document's own, or one the parser made
    // for the text of an entity at the place of its reference.
    xmlParserCtxt *current = nullptr;
    XmlDocument *document = nullptr;
    QString error;
    QString parseError;  ///< the parser's first error; later ones follow from it
    qint64 expanded = 0; ///< bytes of elements and texts that came from entities
    qint64 expansionLimit = MaxTextLength;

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

    // Parse errors are reported through the result, never on standard error.
    static void parserError(void *userData, xmlErrorPtr error)
    {
        auto *ctxt = static_cast<xmlParserCtxt *>(userData);
        auto *b = ctxt ? static_cast<DocumentBuilder *>(ctxt->_private) : nullptr;
        if (!b || !error || error->level < XML_ERR_ERROR || !error->message ||
            !b->parseError.isEmpty())
            return;
        if (ctxt == b->context || !b->context->input) {
            b->parseError = describe(*error);
            return;
        }
        // Lines and columns of an entity's text are its own: the place in the file is that of
        // the reference.
        b->parseError = QStringLiteral("line %1, column %2: in the text of an entity: %3")
                            .arg(b->context->input->line)
                            .arg(b->context->input->col)
                            .arg(QString::fromUtf8(error->message).trimmed());
    }

    static DocumentBuilder *from(void *userData)
    {
        // The parser hands each context it makes for an entity's text the document's own
        // private pointer; events arrive there once for each reference, where it stands.
        auto *ctxt = static_cast<xmlParserCtxt *>(userData);
        auto *builder = static_cast<DocumentBuilder *>(ctxt->_private);
        if (!builder)
            return nullptr;
        if (!builder->error.isEmpty()) {
            xmlStopParser(ctxt);
            return nullptr;
        }
        builder->current = ctxt;
        return builder;
    }

    void fail(const QString &message)
    {
        if (error.isEmpty()) {
            // Where in the file: an entity's text has lines of its own.
            const xmlParserInput *input = context->input;
            error = input ? QStringLiteral("line %1, column %2: %3")
                                .arg(input->line)
                                .arg(input->col)
                                .arg(message)
                          : message;
        }
        if (current && current != context)
            xmlStopParser(current);
        xmlStopParser(context);
    }

    // Counts what an entity adds to the document. @return false when it is too much.
    bool grow(qint64 bytes)
    {
        if (current == context)
            return true;
        expanded += bytes;
        if (expanded <= expansionLimit)
            return true;
        fail(QStringLiteral("entities expand to more than %1 bytes").arg(expansionLimit));
        return false;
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
        qint64 size = qint64(sizeof(XmlDocument::Node)) + xmlStrlen(localname);
        for (int i = 0; i < written; ++i)
            size += qint64(sizeof(Text)) + xmlStrlen(attributes[5 * i]) +
                    (attributes[5 * i + 4] - attributes[5 * i + 3]);
        if (!b->grow(size))
            return;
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
            // Values come with their entities expanded.
            text += QByteArray(reinterpret_cast<const char *>(attribute[3]),
                               attribute[4] - attribute[3]);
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
        if (!b->grow(length))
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
        if (!grow(qint64(sizeof(XmlDocument::Node)) + content.size()))
            return;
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

    // An undeclared entity that the parser lets pass (the document has an external subset or
    // parameter entities it does not read): shown as written.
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
    builder.current = context;
    builder.expansionLimit = qMax<qint64>(MaxTextLength, ExpansionFactor * file.size());
    builder.document = document.get();
    builder.firstBlockCapacity =
        quint32(qBound<qint64>(4096, file.size() + 4096, DocumentBuilder::BlockSize));
    context->_private = &builder;

    // The DTD's own events keep libxml2's handlers, so that declared entities are known; the
    // content goes to the builder instead of a DOM.
    xmlSAXHandler *sax = context->sax;
    sax->serror = DocumentBuilder::parserError;
    sax->startElementNs = DocumentBuilder::startElement;
    sax->endElementNs = DocumentBuilder::endElement;
    sax->characters = DocumentBuilder::characters;
    sax->ignorableWhitespace = DocumentBuilder::characters;
    sax->cdataBlock = DocumentBuilder::cdata;
    sax->comment = DocumentBuilder::comment;
    sax->processingInstruction = DocumentBuilder::instruction;
    sax->reference = DocumentBuilder::reference;
    sax->entityDecl = declareInternalEntity;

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
        else if (!builder.parseError.isEmpty())
            *error = builder.parseError;
        else if (last && last->message)
            *error = describe(*last);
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
