/*
 * Builds a Scintilla custom lexer from a language definition. The constructor turns the
 * definition's lists into byte tokens, a table of word bytes and a per-byte table of what may
 * start at each byte. styleText widens the requested range to whole lines and hands each line to
 * lexLine. lexLine appends one style byte per text byte to m_styles through styleRun and returns a
 * packed state (mode in the low four bits, open string delimiter index above). styleText stores
 * that state on the line so a later call can resume from it, then sends all styles to the view in
 * one call.
 */
#include "definitionlexer_p.h"

#include "kvncodeeditor.h"

#include <Qsci/qsciscintilla.h>

#include <QRegularExpression>

#include <algorithm>
#include <cctype>

namespace kvn {

namespace {

QByteArrayList lines(const QString &list)
{
    QByteArrayList out;
    for (const QString &item : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = item.trimmed().toUtf8();
        if (!bytes.isEmpty())
            out.append(bytes);
    }
    return out;
}

// Unlike lines, splits on any run of whitespace, so several scope keywords may share one line.
QByteArrayList words(const QString &text)
{
    QByteArrayList out;
    for (const QString &w :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        out.append(w.toUtf8());
    return out;
}

// True only for a non-empty token that fits wholly before end and matches byte for byte at pos. An
// unset (empty) delimiter therefore never matches, and end keeps a match inside the current line.
bool startsAt(const QByteArray &text, int pos, int end, const QByteArray &token)
{
    return !token.isEmpty() && pos + token.size() <= end &&
           std::equal(token.begin(), token.end(), text.constData() + pos);
}

} // namespace

DefinitionLexer::DefinitionLexer(const QString &name,
                                 std::shared_ptr<const LanguageDefinition> definition,
                                 QObject *parent)
    : QsciLexerCustom(parent), m_name(name.toUtf8()), m_definition(std::move(definition))
{
    const LanguageDefinition &def = *m_definition;
    m_caseSensitive = def.CaseSensitive;
    m_tagLanguage = def.isTagLanguage();
    // Only the first character counts; zero means no escape, and lexLine tests m_escape before
    // comparing bytes.
    m_escape = def.EscapeChar.isEmpty() ? 0 : def.EscapeChar.at(0).toLatin1();
    const QByteArrayList block1 = lines(def.MultiLineComments1);
    const QByteArrayList block2 = lines(def.MultiLineComments2);
    // A block comment needs both an opening and a closing entry; with fewer, the pair stays empty
    // and startsAt never matches it.
    if (block1.size() >= 2)
        m_block[0] = {block1.at(0), block1.at(1)};
    if (block2.size() >= 2)
        m_block[1] = {block2.at(0), block2.at(1)};
    m_lineComment = def.SingleLineComments.trimmed().toUtf8();
    m_stringDelims = lines(def.StringDelims);
    m_operators = lines(def.Operators);
    // The terminator is lexed and styled as just another operator.
    if (!def.TerminatorChar.trimmed().isEmpty())
        m_operators.append(def.TerminatorChar.trimmed().toUtf8());
    // Longest first so that "<=" is tried before "<" at the same position; m_operatorsByFirst is
    // filled from this sorted list and keeps the order.
    std::sort(m_operators.begin(), m_operators.end(),
              [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });

    // Bytes of 0x80 and above count as word bytes so UTF-8 letters stay inside one word run.
    for (int c = 0; c < 256; ++c)
        m_wordBytes[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
    const auto addWords = [this](const QByteArrayList &list, QSet<QByteArray> *set) {
        for (const QByteArray &word : list) {
            // Keywords such as "#include" or "$this" make their leading characters word characters.
            for (const char ch : word) {
                if (!std::isspace(static_cast<unsigned char>(ch)))
                    m_wordBytes[static_cast<unsigned char>(ch)] = true;
            }
            // Stored lower-cased when case does not matter, the same way lexLine lower-cases
            // m_word before each lookup.
            set->insert(m_caseSensitive ? word : word.toLower());
        }
    };
    addWords(lines(def.Keywords), &m_keywords);
    // Every non-space character of a scope keyword also becomes a word byte, so a symbol keyword
    // such as "{" is read as a word in lexLine.
    addWords(words(def.ScopeKeywords1) + words(def.ScopeKeywords2), &m_scopeKeywords);
    for (const QByteArray &e : lines(def.TagElementNames))
        m_tagElements.insert(e.toLower());
    for (const QByteArray &a : lines(def.TagAttributeNames))
        m_tagAttributes.insert(a.toLower());
    if (m_tagLanguage) {
        // Tag and attribute names may hold a '-' and, with a namespace prefix, a ':'.
        m_wordBytes[static_cast<unsigned char>('-')] = true;
        m_wordBytes[static_cast<unsigned char>(':')] = true;
    }

    // Callers pass only non-empty tokens: lines drops empty entries, and the block and line
    // comment tokens are checked before use.
    const auto first = [](const QByteArray &token) {
        return static_cast<unsigned char>(token.at(0));
    };
    // m_starts holds a bit per kind of token a byte can open, so lexLine skips the block, comment,
    // string and operator tests for bytes that open none.
    for (const Delimiters &block : m_block) {
        if (!block.open.isEmpty())
            m_starts[first(block.open)] |= StartsBlock;
    }
    if (!m_lineComment.isEmpty())
        m_starts[first(m_lineComment)] |= StartsLineComment;
    for (const QByteArray &delim : std::as_const(m_stringDelims))
        m_starts[first(delim)] |= StartsString;
    for (const QByteArray &op : std::as_const(m_operators)) {
        m_starts[first(op)] |= StartsOperator;
        m_operatorsByFirst[first(op)].append(op);
    }
}

DefinitionLexer::~DefinitionLexer() = default;

const char *DefinitionLexer::language() const
{
    return m_name.constData();
}

bool DefinitionLexer::caseSensitive() const
{
    return m_caseSensitive;
}

QString DefinitionLexer::description(int style) const
{
    switch (style) {
    case CodeEditor::StyleText:
        return QStringLiteral("Text");
    case CodeEditor::StyleNumbers:
        return QStringLiteral("Numbers");
    case CodeEditor::StyleKeywords:
        return QStringLiteral("Keywords");
    case CodeEditor::StyleOperators:
        return QStringLiteral("Operators");
    case CodeEditor::StyleScopeKeywords:
        return QStringLiteral("Scope keywords");
    case CodeEditor::StyleComments:
        return QStringLiteral("Comments");
    case CodeEditor::StyleStrings:
        return QStringLiteral("Strings");
    case CodeEditor::StyleTagText:
        return QStringLiteral("Tag text");
    case CodeEditor::StyleTagEntities:
        return QStringLiteral("Tag entities");
    case CodeEditor::StyleTagElementNames:
        return QStringLiteral("Tag element names");
    case CodeEditor::StyleTagAttributeNames:
        return QStringLiteral("Tag attribute names");
    default:
        return QString();
    }
}

// Appends length copies of the style byte; a zero length adds nothing, so callers may pass empty
// runs such as the line end after a comment on the last line.
void DefinitionLexer::styleRun(int length, int style)
{
    if (length > 0)
        m_styles.append(length, char(style));
}

void DefinitionLexer::styleText(int start, int end)
{
    QsciScintilla *view = editor();
    // With no view or an empty range there is nothing to style.
    if (!view || end <= start)
        return;
    // Lex whole lines: from the start of start's line to the start of the line after end's.
    int line = int(view->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    start = int(view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    const int lastLine = int(view->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1));
    const int lines = int(view->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    // The last line has no following line start, so the document length closes the range.
    end = lastLine + 1 < lines
              ? int(view->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, lastLine + 1))
              : int(view->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));

    // The document's own bytes, without a copy.
    const char *range = reinterpret_cast<const char *>(view->SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, long(start), long(end - start)));
    // Wraps the document's memory without copying, so text must not be kept past this call.
    const QByteArray text = QByteArray::fromRawData(range, end - start);

    // Resumes from the state stored for the line above; the first line starts at 0, which is
    // Normal with delimiter 0.
    int state =
        line > 0 ? int(view->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, line - 1)) : 0;
    m_styles.clear();
    m_styles.reserve(text.size());
    int pos = 0;
    while (pos < text.size()) {
        // Each line includes its '\n', so every byte is styled and m_styles ends up exactly end -
        // start bytes long, as SCI_SETSTYLINGEX expects.
        int lineEnd = int(text.indexOf('\n', pos));
        lineEnd = lineEnd < 0 ? int(text.size()) : lineEnd + 1;
        state = lexLine(text, pos, lineEnd, state);
        // The state is stored for every lexed line, so lexing can later restart at any of them.
        view->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, state);
        ++line;
        pos = lineEnd;
    }
    // All the styles in one call: far cheaper than one call per token.
    startStyling(start);
    view->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, long(m_styles.size()),
                        m_styles.constData());
}

// Styles the bytes from..to of one line and returns the state after it. For example, state 0x23
// unpacks to mode 3 (String) with delimiter 2, so m_stringDelims[2] is the closer looked for.
int DefinitionLexer::lexLine(const QByteArray &text, int from, int to, int state)
{
    int pos = from;
    int mode = state & 0xF;
    int delim = state >> 4; // which string delimiter is open
    const auto textStyle = [this] {
        return m_tagLanguage ? CodeEditor::StyleTagText : CodeEditor::StyleText;
    };

    while (pos < to) {
        // Continue what the previous line left open.
        if (mode == Block1 || mode == Block2) {
            // Block1 and Block2 map to m_block[0] and m_block[1].
            const QByteArray &close = m_block[mode - 1].close;
            // indexOf may find a closer past this line, so it counts only if it ends by to;
            // otherwise the rest of the line is comment and the mode carries to the next line.
            const int at = close.isEmpty() ? -1 : int(text.indexOf(close, pos));
            const bool closes = at >= 0 && at + close.size() <= to;
            const int stop = closes ? at + int(close.size()) : to;
            styleRun(stop - pos, CodeEditor::StyleComments);
            pos = stop;
            if (closes)
                mode = Normal;
            continue;
        }
        if (mode == String || mode == TagString) {
            // Attribute values in a tag are quoted with " (0) or ' (1).
            const QByteArray close =
                mode == TagString ? (delim == 1 ? QByteArrayLiteral("'") : QByteArrayLiteral("\""))
                                  : m_stringDelims.value(delim, QByteArrayLiteral("\""));
            int p = pos;
            bool closed = false;
            while (p < to) {
                // An escape skips the byte after it, so an escaped delimiter does not close the
                // string; an escape as the line's last byte is taken as a plain byte.
                if (m_escape && text.at(p) == m_escape && p + 1 < to) {
                    p += 2;
                    continue;
                }
                if (startsAt(text, p, to, close)) {
                    p += int(close.size());
                    closed = true;
                    break;
                }
                ++p;
            }
            styleRun(p - pos, CodeEditor::StyleStrings);
            pos = p;
            // An unclosed string is styled to the line end and the mode stays open for the next
            // line.
            if (closed)
                mode = mode == TagString ? Tag : Normal;
            continue;
        }

        const unsigned char c = static_cast<unsigned char>(text.at(pos));
        if (mode == Tag) {
            // The closing '>' takes element-name style and ends the tag.
            if (c == '>') {
                styleRun(1, CodeEditor::StyleTagElementNames);
                ++pos;
                mode = Normal;
                continue;
            }
            if (c == '"' || c == '\'') {
                // The quote kind is packed into the returned state, so an attribute value running
                // over several lines resumes with the right closer.
                delim = c == '\'' ? 1 : 0;
                styleRun(1, CodeEditor::StyleStrings);
                ++pos;
                mode = TagString;
                continue;
            }
            // Blanks and line ends between a tag's names are text, not operators.
            if (std::isspace(c)) {
                styleRun(1, textStyle());
                ++pos;
                continue;
            }
            // A '-' cannot start an attribute name but may sit inside one, so "data-id" is one
            // run.
            if (isWordByte(c) && c != '-') {
                int p = pos;
                while (p < to && isWordByte(static_cast<unsigned char>(text.at(p))))
                    ++p;
                styleRun(p - pos, CodeEditor::StyleTagAttributeNames);
                pos = p;
                continue;
            }
            // '/' and '?' (as in "/>" or "?>") take element-name style; other symbols such as '='
            // are operators.
            styleRun(1, c == '/' || c == '?' ? CodeEditor::StyleTagElementNames
                                             : CodeEditor::StyleOperators);
            ++pos;
            continue;
        }

        // Normal text.
        bool matched = false;
        const quint8 starts = m_starts[c];
        // Runs only when this byte can open a block comment; the first pair is tried before the
        // second.
        for (int b = 0; b < 2 && !matched && (starts & StartsBlock); ++b) {
            if (startsAt(text, pos, to, m_block[b].open)) {
                styleRun(int(m_block[b].open.size()), CodeEditor::StyleComments);
                pos += int(m_block[b].open.size());
                mode = b == 0 ? Block1 : Block2;
                matched = true;
            }
        }
        if (matched)
            continue;
        if ((starts & StartsLineComment) && startsAt(text, pos, to, m_lineComment)) {
            int stop = to;
            // Trailing '\r' and '\n' are left out of the comment: "// x\r\n" gives 4 comment bytes
            // and 2 text bytes. A line comment always ends the line, so the mode is unchanged.
            while (stop > pos && (text.at(stop - 1) == '\n' || text.at(stop - 1) == '\r'))
                --stop;
            styleRun(stop - pos, CodeEditor::StyleComments);
            styleRun(to - stop, textStyle());
            pos = to;
            continue;
        }
        // '<' opens a tag only before a letter, '/', '!' or '?', so "a < b" stays plain; the run
        // includes that prefix, so "</div" is 5 bytes of element-name style.
        if (m_tagLanguage && c == '<' && pos + 1 < to) {
            const unsigned char next = static_cast<unsigned char>(text.at(pos + 1));
            if (std::isalpha(next) || next == '/' || next == '!' || next == '?') {
                int p = pos + 1;
                if (next == '/' || next == '!' || next == '?')
                    ++p;
                while (p < to && isWordByte(static_cast<unsigned char>(text.at(p))))
                    ++p;
                styleRun(p - pos, CodeEditor::StyleTagElementNames);
                pos = p;
                mode = Tag;
                continue;
            }
        }
        // An entity is '&', then 1 to 11 letters, digits or '#', then ';': "&amp;" is styled as 5
        // bytes. Anything else leaves '&' to the later cases.
        if (m_tagLanguage && c == '&') {
            int p = pos + 1;
            while (p < to && p - pos < 12 &&
                   (std::isalnum(static_cast<unsigned char>(text.at(p))) || text.at(p) == '#'))
                ++p;
            if (p < to && text.at(p) == ';' && p > pos + 1) {
                styleRun(p + 1 - pos, CodeEditor::StyleTagEntities);
                pos = p + 1;
                continue;
            }
        }
        for (int s = 0; (starts & StartsString) && s < m_stringDelims.size() && !matched; ++s) {
            // Tag languages never open strings in plain text; quotes count only inside tags.
            if (!m_tagLanguage && startsAt(text, pos, to, m_stringDelims.at(s))) {
                styleRun(int(m_stringDelims.at(s).size()), CodeEditor::StyleStrings);
                pos += int(m_stringDelims.at(s).size());
                mode = String;
                delim = s;
                matched = true;
            }
        }
        if (matched)
            continue;
        // A number starts with a digit, or a '.' before a digit, and takes letters, digits and
        // dots, so "0x1F" and "1.5e3" are single runs while "1e-3" stops at '-'.
        if (std::isdigit(c) || (c == '.' && pos + 1 < to &&
                                std::isdigit(static_cast<unsigned char>(text.at(pos + 1))))) {
            int p = pos + 1;
            while (p < to &&
                   (std::isalnum(static_cast<unsigned char>(text.at(p))) || text.at(p) == '.'))
                ++p;
            styleRun(p - pos, m_tagLanguage ? CodeEditor::StyleTagText : CodeEditor::StyleNumbers);
            pos = p;
            continue;
        }
        if (isWordByte(c)) {
            int p = pos + 1;
            while (p < to && isWordByte(static_cast<unsigned char>(text.at(p))))
                ++p;
            // Reuses one buffer: no allocation per word.
            m_word.resize(p - pos);
            for (int k = 0; k < p - pos; ++k) {
                const char ch = text.at(pos + k);
                m_word[k] =
                    m_caseSensitive ? ch : char(std::tolower(static_cast<unsigned char>(ch)));
            }
            // Scope keywords are checked first, so a word in both sets takes scope style.
            int style = textStyle();
            if (m_scopeKeywords.contains(m_word))
                style = CodeEditor::StyleScopeKeywords;
            else if (m_keywords.contains(m_word))
                style = CodeEditor::StyleKeywords;
            styleRun(p - pos, style);
            pos = p;
            continue;
        }
        // Candidates come longest first; an operator also listed as a scope keyword takes scope
        // style.
        for (const QByteArray &op : std::as_const(m_operatorsByFirst[c])) {
            if (startsAt(text, pos, to, op)) {
                styleRun(int(op.size()), m_scopeKeywords.contains(op)
                                             ? CodeEditor::StyleScopeKeywords
                                             : CodeEditor::StyleOperators);
                pos += int(op.size());
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // Scope keywords made of symbols ("{", "}") count even when not listed as operators.
        if (m_scopeKeywords.contains(QByteArray(1, char(c)))) {
            styleRun(1, CodeEditor::StyleScopeKeywords);
            ++pos;
            continue;
        }
        int p = pos + 1;
        // A UTF-8 sequence is one character: never split it between styles.
        while (p < to && (static_cast<unsigned char>(text.at(p)) & 0xC0) == 0x80)
            ++p;
        styleRun(p - pos, textStyle());
        pos = p;
    }
    // Packs the mode into the low four bits and the delimiter index above, the form styleText
    // stores and passes back.
    return mode | (delim << 4);
}

} // namespace kvn
