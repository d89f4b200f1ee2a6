#pragma once

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace xmlexplorer {

/**
 * One parsed document in the compact form the tree shows: the shown nodes of the document
 * element's subtree in document order, each with its item key and its row below its parent
 * item, and the attributes as ready "name=value" texts. White space between elements is not
 * kept. Texts live in a few large blocks; a node costs 36 bytes beside its text, where a DOM
 * node costs several times that, so a file of some hundred megabytes fits in a few times its
 * size.
 */
class XmlDocument
{
public:
    static constexpr quint32 None = 0xffffffffu;
    enum class Kind : quint8 { Element, Text, CData, Comment, Instruction, EntityReference };

    ~XmlDocument();

    /** Parses @p path (a file path or a "file:" address). @return nullptr with @p error set when
     *  the file cannot be read or does not parse. */
    static std::shared_ptr<XmlDocument> parse(const QString &path, QString *error);

    /** The document element. */
    static constexpr quint32 root() { return 0; }
    /** Items in the tree: every shown node and every attribute. */
    qint64 itemCount() const { return m_itemCount; }

    Kind kindOf(quint32 node) const { return Kind(m_nodes[node].kindAndAttributes >> 28); }
    quint32 keyOf(quint32 node) const { return m_nodes[node].key; }
    quint32 rowOf(quint32 node) const { return m_nodes[node].row; }
    quint32 parentOf(quint32 node) const { return m_nodes[node].parent; }
    quint32 firstChildOf(quint32 node) const { return m_nodes[node].firstChild; }
    quint32 nextSiblingOf(quint32 node) const { return m_nodes[node].nextSibling; }
    /** True when the node has child nodes (attributes do not count). */
    bool showsChildren(quint32 node) const { return m_nodes[node].firstChild != None; }
    /** Namespace declarations and attributes, which come first among an element's items. */
    int attributeCount(quint32 node) const
    {
        return int(m_nodes[node].kindAndAttributes & AttributeMask);
    }
    /** Attribute item @p n (from 0) of @p node as "name=value". */
    QString attributeText(quint32 node, int n) const;
    /** The item's text: the qualified name of an element, the content of any other node. */
    QString nodeText(quint32 node) const;

private:
    friend class DocumentBuilder;

    struct Text
    {
        quint32 position = 0; ///< in the text blocks, counted as if they were one
        quint32 length = 0;
    };
    struct Node
    {
        quint32 parent = None;
        quint32 firstChild = None;
        quint32 nextSibling = None;
        quint32 key = 0;
        quint32 row = 0;
        quint32 firstAttribute = 0;
        quint32 kindAndAttributes = 0; ///< the kind in the top four bits
        Text text;                     ///< the name of an element, the content of any other node
    };
    static_assert(sizeof(Node) == 36);

    XmlDocument() = default;
    QString textOf(Text text) const;

    static constexpr quint32 AttributeMask = 0x0fffffffu;
    static constexpr int BlockBits = 24; ///< texts are kept in blocks of 16 MB
    std::deque<Node> m_nodes;
    std::deque<Text> m_attributes;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    qint64 m_itemCount = 0;
};

} // namespace xmlexplorer
