#pragma once

#include "kvnlanguagedefinition.h"

#include <Qsci/qscilexercustom.h>

#include <QByteArrayList>
#include <QSet>

#include <memory>

namespace kvn {

/**
 * Colours text by a language definition. Only the ranges the view asks for are lexed; the state
 * at the end of each line (inside a block comment, a string or a tag) is kept as the line's state,
 * so lexing can start at any line.
 */
class DefinitionLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    DefinitionLexer(const QString &name, std::shared_ptr<const LanguageDefinition> definition,
                    QObject *parent = nullptr);
    ~DefinitionLexer() override;

    const char *language() const override;
    QString description(int style) const override;
    void styleText(int start, int end) override;
    bool caseSensitive() const override;

private:
    struct Delimiters
    {
        QByteArray open;
        QByteArray close;
    };
    enum Mode : int { Normal = 0, Block1 = 1, Block2 = 2, String = 3, Tag = 4, TagString = 5 };

    bool isWordByte(unsigned char c) const { return m_wordBytes[c]; }
    int lexLine(const QByteArray &text, int from, int to, int state);
    void styleRun(int length, int style);

    QByteArray m_name;
    std::shared_ptr<const LanguageDefinition> m_definition;
    bool m_caseSensitive = false;
    bool m_tagLanguage = false;
    char m_escape = 0;
    Delimiters m_block[2];
    QByteArray m_lineComment;
    QByteArrayList m_stringDelims;
    QByteArrayList m_operators; // longest first
    QSet<QByteArray> m_keywords;
    QSet<QByteArray> m_scopeKeywords;
    QSet<QByteArray> m_tagElements;
    QSet<QByteArray> m_tagAttributes;
    bool m_wordBytes[256] = {};
    // What may start at a byte: most bytes start nothing but a word or plain text.
    enum Starts : quint8 {
        StartsBlock = 1,
        StartsLineComment = 2,
        StartsString = 4,
        StartsOperator = 8
    };
    quint8 m_starts[256] = {};
    QByteArrayList m_operatorsByFirst[256]; // longest first
    // Styles of the range being lexed, one byte per byte of text, handed over in one call.
    QByteArray m_styles;
    QByteArray m_word; // the word being looked up, lower-cased when case does not matter
};

} // namespace kvn
