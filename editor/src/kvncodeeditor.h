#pragma once

#include "kvneditor_export.h"

#include <QFont>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace kvn {

class CodeEditorPrivate;

/**
 * The family's code view: a syntax-colouring text editor whose language is chosen by registered
 * name (LanguageRegistry). Offsets count characters from 0; line numbers count from 0.
 * Files keep their encoding (UTF-8 with or without BOM, UTF-16 by BOM, Latin-1) and line ends.
 *
 * Keys: a key that a menu item, toolbar button or shortcut of the editor's window uses runs that
 * command, even where the editor has a command of its own on it (Ctrl+D, Ctrl+T, Ctrl+Z, Del);
 * while that command is disabled the key does nothing. Duplicating the selection (or the line)
 * is also on Ctrl+Shift+D, and moving the selected lines up or down on Ctrl+Shift+Up and
 * Ctrl+Shift+Down, so they stay within reach in every window. Escape goes on to the window (a
 * dialog closes) unless the editor has a list, tip or multiple selection to cancel.
 */
class KVNEDITOR_EXPORT CodeEditor : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString SelText READ SelText)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE setSelLength)
    Q_PROPERTY(QString Language READ Language WRITE setLanguage)
    Q_PROPERTY(int TabSize READ TabSize WRITE setTabSize)
    Q_PROPERTY(int HighlightedLine READ HighlightedLine WRITE setHighlightedLine)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(bool ReadOnly READ isReadOnly WRITE setReadOnly)

public:
    /** Commands of ExecuteCmd. */
    enum Command : int {
        CmdUndo = 129,
        CmdSelectAll = 137,
        CmdGotoLine = 168, ///< data: the line (from 1); -1 asks for it
        CmdReplace = 169,
        CmdFindPrevious = 174,
        CmdFindNext = 176,
        CmdFind = 178,
        CmdDelete = 195,
    };
    /** Colour items: even items are foregrounds; an odd item is the background of the item below
     * it. */
    enum ColorItem : int {
        ColorWindow = 0,
        ColorText = 4,
        ColorNumbers = 6,
        ColorKeywords = 8,
        ColorOperators = 10,
        ColorScopeKeywords = 12,
        ColorComments = 14,
        ColorStrings = 16,
        ColorTagText = 18,
        ColorTagEntities = 20,
        ColorTagElementNames = 22,
        ColorTagAttributeNames = 24,
        ColorLineNumbers = 26,
        ColorLineNumbersBack = 27,
        ColorHighlightedLine = 30,
    };
    /** Font-style items; each is also the style number the lexer gives that kind of text. */
    enum StyleItem : int {
        StyleText = 0,
        StyleNumbers = 1,
        StyleKeywords = 2,
        StyleOperators = 3,
        StyleScopeKeywords = 4,
        StyleComments = 5,
        StyleStrings = 6,
        StyleTagText = 7,
        StyleTagEntities = 8,
        StyleTagElementNames = 9,
        StyleTagAttributeNames = 10,
        StyleLineNumbers = 11,
    };
    /** Font styles: 0 normal, or these bits. */
    enum FontStyle : int { FontNormal = 0, FontBold = 1, FontItalic = 2, FontUnderline = 4 };

    struct Range
    {
        int startLine = 0;
        int startColumn = 0;
        int endLine = 0;
        int endColumn = 0;
    };

    explicit CodeEditor(QWidget *parent = nullptr);
    ~CodeEditor() override;

    QString Text() const;
    void setText(const QString &text);
    /** Replaces the whole text as an opened file does: nothing to undo, not modified. */
    void loadText(const QString &text);
    QString SelText() const;
    int SelStart() const;
    /** Puts the caret at @p start, with no selection. */
    void setSelStart(int start);
    int SelLength() const;
    /** Selects @p length characters from the selection's start. */
    void setSelLength(int length);
    int LineCount() const;

    /** Replaces the text by the file's; false (errorString()) when it cannot be read. */
    Q_INVOKABLE bool OpenFile(const QString &path);
    /** Writes the text in the encoding and line ends it was opened with (new text: UTF-8).
     *  @p flag is accepted for callers that pass it. */
    Q_INVOKABLE bool SaveFile(const QString &path, bool flag = true);
    QString errorString() const;

    Q_INVOKABLE bool CanUndo() const;
    Q_INVOKABLE void Undo();
    Q_INVOKABLE bool CanCut() const;
    Q_INVOKABLE void Cut();
    Q_INVOKABLE bool CanCopy() const;
    Q_INVOKABLE void Copy();
    Q_INVOKABLE bool CanPaste() const;
    Q_INVOKABLE void Paste();
    /** Runs a command (see Command); false for an unknown one. */
    Q_INVOKABLE bool ExecuteCmd(int command, int argument = 0);

    QString Language() const;
    /** Colours the text as the registered language @p name; an unknown name gives plain text. */
    void setLanguage(const QString &name);

    /** @p colour is a 24-bit value, red in the low byte (high bit: a system colour). */
    Q_INVOKABLE void SetColor(int item, qint32 colour);
    Q_INVOKABLE qint32 GetColor(int item) const;
    Q_INVOKABLE void SetFontStyle(int item, int style);
    Q_INVOKABLE int GetFontStyle(int item) const;
    /** The font of the whole view. */
    Q_INVOKABLE void SetFont(const QString &name, double size, bool bold, bool italic);
    QFont editorFont() const;
    int TabSize() const;
    void setTabSize(int width);
    bool isReadOnly() const;
    void setReadOnly(bool readOnly);

    /** The selection; normalised, its start comes before its end. */
    Range GetSel(bool normalised) const;
    int HighlightedLine() const;
    /** Shows line @p line (from 0) in the highlighted-line colour; -1 for none. */
    void setHighlightedLine(int line);

    /** Finds @p text from the caret on (or backwards); selects it. @return false when not found. */
    bool find(const QString &text, bool forward, bool matchCase, bool wholeWord);
    /** The text last searched for. */
    QString lastSearch() const;
    /** Replaces the selection (or inserts at the caret) as one undoable step. */
    void replaceSelection(const QString &text);
    /** Replaces every match in the whole text as one undoable step. @return how many. */
    int replaceAll(const QString &find, const QString &replacement, bool matchCase, bool wholeWord);

    /** Shows a completion list of @p items at the caret for the @p typed characters before it;
     *  typing narrows the list (letter case aside), Enter or Tab puts the chosen item in place
     *  of the typed ones, Escape closes it. An empty list closes one that shows. Where
     *  @p shown has an entry for an item, the list shows that instead (the item still goes
     *  into the text); the shown forms must differ from one another. */
    void showCompletions(int typed, const QStringList &items, const QStringList &shown = {});
    /** Whether a completion list shows, and the item chosen in it. */
    bool isCompletionShown() const;
    QString currentCompletion() const;

Q_SIGNALS:
    void textChanged();
    void SelChange(kvn::CodeEditor *view);
    /** A mouse button went down. Setting @p handled keeps the editor from acting on it. */
    void MouseDown(kvn::CodeEditor *view, int button, int shift, int x, int y, bool &handled);
    /** The context menu is asked for. Setting @p handled suppresses the editor's own menu. */
    void ContextMenu(kvn::CodeEditor *view, int x, int y, bool &handled);
    /** A search found nothing. Setting @p handled suppresses the editor's "not found" message. */
    void FindFailed(kvn::CodeEditor *view, const QString &text, bool &handled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class CodeEditorPrivate;
    std::unique_ptr<CodeEditorPrivate> d;
};

} // namespace kvn
