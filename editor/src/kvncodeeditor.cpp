#include "kvncodeeditor.h"

#include "definitionlexer_p.h"
#include "finddialog_p.h"
#include "kvnlanguageregistry.h"
#include "textfile_p.h"

#include "kvncolor.h"
#include "kvnprompt.h"
#include "kvnsafefile.h"

#include <QStringList>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace kvn {

namespace {

constexpr int HighlightMarker = 1;
constexpr int StyleCount = 11; // text ... tag attribute names

// The order in which Scintilla searches a completion list as one types, letter case aside: the
// UTF-8 bytes compared as signed chars with ASCII letters upper-cased, a text before the longer
// ones it begins. A list in any other order loses its narrowing.
bool completionOrder(const QByteArray &a, const QByteArray &b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const signed char x = upper(a.at(i));
        const signed char y = upper(b.at(i));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

constexpr qint32 rgbNumber(int red, int green, int blue)
{
    return red | (green << 8) | (blue << 16);
}

// The colours of an item nobody set. The view's background and text follow the desktop's
// colour scheme; the other items come in a set for light and a set for dark backgrounds, so
// that they read on whichever background the view has (its own or one that was set).
qint32 defaultColor(int item, const QPalette &palette, const QColor &window)
{
    const bool dark = window.lightness() < 128;
    switch (item) {
    case CodeEditor::ColorWindow:
        return numberFromColor(palette.color(QPalette::Base));
    case CodeEditor::ColorText:
        if (window == palette.color(QPalette::Base))
            return numberFromColor(palette.color(QPalette::Text));
        return dark ? 0xFFFFFF : 0x000000;
    case CodeEditor::ColorNumbers:
        return dark ? rgbNumber(77, 208, 225) : 0x808000; // teal
    case CodeEditor::ColorKeywords:
    case CodeEditor::ColorTagElementNames:
        return dark ? rgbNumber(108, 182, 255) : 0xC00000; // blue
    case CodeEditor::ColorOperators:
        return dark ? rgbNumber(200, 200, 200) : 0x404040;
    case CodeEditor::ColorScopeKeywords:
        return dark ? rgbNumber(214, 156, 240) : 0x800080; // purple
    case CodeEditor::ColorComments:
        return dark ? rgbNumber(124, 195, 110) : 0x008000; // green
    case CodeEditor::ColorStrings:
        return dark ? rgbNumber(240, 154, 106) : 0x000080; // maroon
    case CodeEditor::ColorTagEntities:
        return dark ? rgbNumber(229, 192, 123) : 0x0080C0;
    case CodeEditor::ColorTagAttributeNames:
        return dark ? rgbNumber(255, 138, 128) : 0x0000C0; // red
    case CodeEditor::ColorLineNumbers:
        return dark ? rgbNumber(144, 150, 156) : 0x808080;
    case CodeEditor::ColorLineNumbersBack:
        return dark ? numberFromColor(window.lighter(130)) : 0xF0F0F0;
    case CodeEditor::ColorHighlightedLine:
        return dark ? numberFromColor(window.lighter(160)) : 0xFFF0E0;
    default:
        return dark ? 0xFFFFFF : 0x000000;
    }
}

// Whether a shortcut that @p owner carries in @p context is in force while @p focus has the
// focus: the rules of Qt's shortcut map, less the enabled state, for owners in the focus's own
// window (where the caller looks for them).
bool reaches(Qt::ShortcutContext context, const QObject *owner, const QWidget *focus)
{
    if (const auto *menu = qobject_cast<const QMenu *>(owner)) {
        // A menu's items are in force where the bar or menu it drops down from is.
        const QList<QObject *> parents = menu->menuAction()->associatedObjects();
        for (const QObject *parent : parents) {
            if (parent != menu && reaches(context, parent, focus))
                return true;
        }
        return false;
    }
    const auto *widget = qobject_cast<const QWidget *>(owner);
    if (!widget || !widget->isVisible())
        return false;
    switch (context) {
    case Qt::WidgetShortcut:
        return widget == focus;
    case Qt::WidgetWithChildrenShortcut:
        return widget == focus || widget->isAncestorOf(focus);
    case Qt::WindowShortcut:
    case Qt::ApplicationShortcut:
        return widget->window() == focus->window();
    }
    return false;
}

// Editing commands whose only key a window of the suite uses for its own command (Ctrl+D,
// Ctrl+T) get a second key that none of them uses, so they stay within reach there.
struct SpareKey
{
    QsciCommand::Command command;
    QKeyCombination key;
};
const SpareKey SpareKeys[] = {
    {QsciCommand::SelectionDuplicate, Qt::CTRL | Qt::SHIFT | Qt::Key_D},
    // Swapping a line with its neighbour, as the transpose on Ctrl+T did, with the caret
    // staying on the moved line.
    {QsciCommand::MoveSelectedLinesUp, Qt::CTRL | Qt::SHIFT | Qt::Key_Up},
    {QsciCommand::MoveSelectedLinesDown, Qt::CTRL | Qt::SHIFT | Qt::Key_Down},
};

} // namespace

class CodeEditorPrivate
{
public:
    CodeEditor *q = nullptr;
    QsciScintilla *sci = nullptr;
    DefinitionLexer *lexer = nullptr;
    QString language;
    TextFileFormat format;
    QString error;
    QHash<int, qint32> colours;
    QHash<int, int> fontStyles;
    QFont font{QStringLiteral("Courier New"), 10};
    int highlighted = -1;
    QString lastSearch;
    bool lastMatchCase = false;
    bool lastWholeWord = false;
    QPointer<FindDialog> findDialog;
    /** The completion list's items shown otherwise than they go into the text, by their shown
     *  form (UTF-8, as Scintilla gives it back). */
    QHash<QByteArray, QString> completionInserts;

    qint32 colour(int item) const
    {
        if (const auto it = colours.constFind(item); it != colours.constEnd())
            return it.value();
        const QPalette &palette = q->palette();
        const QColor window = colorFromNumber(
            colours.value(CodeEditor::ColorWindow, numberFromColor(palette.color(QPalette::Base))));
        return defaultColor(item, palette, window);
    }
    QFont styledFont(int item) const
    {
        QFont f = font;
        const int style = fontStyles.value(item, 0);
        if (style & CodeEditor::FontBold)
            f.setBold(true);
        if (style & CodeEditor::FontItalic)
            f.setItalic(true);
        if (style & CodeEditor::FontUnderline)
            f.setUnderline(true);
        return f;
    }
    void applyStyles();
    int toBytes(int characters) const
    {
        return int(
            sci->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0L, long(characters)));
    }
    int toCharacters(int bytes) const
    {
        return int(sci->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0L, long(bytes)));
    }
    void showFind(bool replace)
    {
        if (!findDialog)
            findDialog = new FindDialog(q);
        findDialog->openFor(replace);
    }
    bool yieldsKey(const QKeyEvent &event) const;
    bool nothingToCancel() const
    {
        return !sci->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) &&
               !sci->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) &&
               sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONS) <= 1 &&
               sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONMODE) ==
                   QsciScintillaBase::SC_SEL_STREAM;
    }
    bool windowUsesKey(const QKeySequence &key) const;
};

// A key that both the editor and a command of its window answer goes to the command: the
// menus, toolbar and shortcuts must work wherever the focus is. The window's shortcuts are read
// at each such key, not copied once, so commands added or rebound later win as well.
bool CodeEditorPrivate::yieldsKey(const QKeyEvent &event) const
{
    if (event.key() == 0 || event.key() == Qt::Key_unknown)
        return false;
    const QKeyCombination combination(event.modifiers() & ~Qt::KeypadModifier,
                                      Qt::Key(event.key()));
    // Keys the editor has no command for are not its to give up: plain typing stays with it.
    if (!sci->standardCommands()->boundTo(combination.toCombined()))
        return false;
    return windowUsesKey(QKeySequence(combination));
}

bool CodeEditorPrivate::windowUsesKey(const QKeySequence &key) const
{
    const QWidget *window = sci->window();
    QList<QAction *> actions = window->findChildren<QAction *>();
    actions += window->actions();
    for (const QAction *action : std::as_const(actions)) {
        // A disabled command still owns its key: while the menus are locked the key does
        // nothing, rather than something else.
        if (!action->isVisible() || !action->shortcuts().contains(key))
            continue;
        const QList<QObject *> owners = action->associatedObjects();
        for (const QObject *owner : owners) {
            if (reaches(action->shortcutContext(), owner, sci))
                return true;
        }
    }
    const QList<QShortcut *> shortcuts = window->findChildren<QShortcut *>();
    for (const QShortcut *shortcut : shortcuts) {
        if (shortcut->keys().contains(key) && reaches(shortcut->context(), shortcut->parent(), sci))
            return true;
    }
    return false;
}

void CodeEditorPrivate::applyStyles()
{
    const QColor window = colorFromNumber(colour(CodeEditor::ColorWindow));
    sci->setPaper(window);
    sci->setColor(colorFromNumber(colour(CodeEditor::ColorText)));
    sci->setFont(styledFont(CodeEditor::StyleText));
    if (lexer) {
        lexer->setDefaultPaper(window);
        lexer->setDefaultColor(colorFromNumber(colour(CodeEditor::ColorText)));
        lexer->setDefaultFont(font);
        for (int style = 0; style < StyleCount; ++style) {
            const int item = CodeEditor::ColorText + 2 * style;
            lexer->setColor(colorFromNumber(colour(item)), style);
            lexer->setPaper(colours.contains(item + 1) ? colorFromNumber(colours.value(item + 1))
                                                       : window,
                            style);
            lexer->setFont(styledFont(style), style);
        }
    }
    sci->setMarginsForegroundColor(colorFromNumber(colour(CodeEditor::ColorLineNumbers)));
    sci->setMarginsBackgroundColor(colorFromNumber(colour(CodeEditor::ColorLineNumbersBack)));
    sci->setMarginsFont(styledFont(CodeEditor::StyleLineNumbers));
    sci->setMarkerBackgroundColor(colorFromNumber(colour(CodeEditor::ColorHighlightedLine)),
                                  HighlightMarker);
    sci->setCaretForegroundColor(colorFromNumber(colour(CodeEditor::ColorText)));
}

CodeEditor::CodeEditor(QWidget *parent) : QWidget(parent), d(std::make_unique<CodeEditorPrivate>())
{
    d->q = this;
    d->sci = new QsciScintilla(this);
    d->sci->setObjectName(QStringLiteral("scintilla"));
    d->sci->setUtf8(true);
    d->sci->setEolMode(QsciScintilla::EolUnix);
    d->sci->setMarginLineNumbers(0, true);
    d->sci->setMarginWidth(0, QStringLiteral("00000"));
    d->sci->setMarginWidth(1, 0);
    d->sci->setTabWidth(3);
    d->sci->setIndentationsUseTabs(true);
    d->sci->setAutoIndent(true);
    d->sci->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    d->sci->markerDefine(QsciScintilla::Background, HighlightMarker);
    // Large files: what lies between the last coloured line and the view is coloured in idle
    // time, so a jump to the end of a long file shows at once.
    d->sci->SendScintilla(QsciScintillaBase::SCI_SETIDLESTYLING,
                          long(QsciScintillaBase::SC_IDLESTYLING_TOVISIBLE));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->sci);
    setFocusProxy(d->sci);
    d->applyStyles();

    for (const SpareKey &spare : SpareKeys) {
        if (QsciCommand *command = d->sci->standardCommands()->find(spare.command))
            command->setAlternateKey(spare.key.toCombined());
    }
    d->sci->installEventFilter(this);

    connect(d->sci, &QsciScintilla::textChanged, this, &CodeEditor::textChanged);
    connect(d->sci, &QsciScintilla::selectionChanged, this, [this] { Q_EMIT SelChange(this); });
    connect(d->sci, &QsciScintilla::cursorPositionChanged, this,
            [this] { Q_EMIT SelChange(this); });
    d->sci->viewport()->installEventFilter(this);
    // A completion item shown otherwise goes into the text as itself, in place of what was typed.
    connect(d->sci, qOverload<const char *, int, int, int>(&QsciScintillaBase::SCN_AUTOCSELECTION),
            this, [this](const char *selection, int position, int, int) {
                const auto real = d->completionInserts.constFind(QByteArray(selection));
                if (real == d->completionInserts.cend())
                    return;
                QsciScintilla *sci = d->sci;
                sci->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
                const long caret = long(sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
                const QByteArray text = real.value().toUtf8();
                sci->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE,
                                   static_cast<unsigned long>(position), caret);
                sci->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                                   static_cast<unsigned long>(text.size()), text.constData());
                const long after = long(position) + long(text.size());
                sci->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(after),
                                   after);
            });
}

CodeEditor::~CodeEditor()
{
    delete d->findDialog; // null once the dialog is gone
}

bool CodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->sci && event->type() == QEvent::ChildPolished) {
        // The completion list, polished before its first layout: each row is one line in one
        // font, so one row's size serves for all instead of the text of each name being laid
        // out (30 ms for 10,000 names).
        if (auto *list = qobject_cast<QListView *>(static_cast<QChildEvent *>(event)->child()))
            list->setUniformItemSizes(true);
        return false;
    }
    if (watched == d->sci &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (d->yieldsKey(*key)) {
            // Not taking the override lets the shortcut fire; a press that still arrives
            // belongs to a command that is disabled now, and is dropped.
            event->setAccepted(event->type() == QEvent::KeyPress);
            return true;
        }
        if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape &&
            key->modifiers() == Qt::NoModifier && d->nothingToCancel()) {
            // Escape with nothing of the editor's to cancel is the window's, as it is for any
            // other control: a dialog closes.
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == d->sci->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const int button = mouse->button() == Qt::LeftButton    ? 1
                               : mouse->button() == Qt::RightButton ? 2
                                                                    : 4;
            const Qt::KeyboardModifiers m = mouse->modifiers();
            const int shift = (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                              (m & Qt::AltModifier ? 4 : 0);
            bool handled = false;
            Q_EMIT MouseDown(this, button, shift, int(mouse->position().x()),
                             int(mouse->position().y()), handled);
            return handled;
        }
        if (event->type() == QEvent::ContextMenu) {
            const auto *menu = static_cast<QContextMenuEvent *>(event);
            bool handled = false;
            Q_EMIT ContextMenu(this, menu->pos().x(), menu->pos().y(), handled);
            return handled;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString CodeEditor::Text() const
{
    return d->sci->text();
}

void CodeEditor::setText(const QString &text)
{
    d->sci->setText(text);
}

void CodeEditor::loadText(const QString &text)
{
    d->sci->setText(text);
    d->sci->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    d->sci->setModified(false);
}

QString CodeEditor::SelText() const
{
    return d->sci->selectedText();
}

int CodeEditor::SelStart() const
{
    return d->toCharacters(int(d->sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)));
}

void CodeEditor::setSelStart(int start)
{
    const int pos = d->toBytes(qMax(0, start));
    d->sci->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(pos), long(pos));
}

int CodeEditor::SelLength() const
{
    const int start = int(d->sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
    const int end = int(d->sci->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
    return d->toCharacters(end) - d->toCharacters(start);
}

void CodeEditor::setSelLength(int length)
{
    const int startChars = SelStart();
    const int start = d->toBytes(startChars);
    const int end = d->toBytes(startChars + qMax(0, length));
    d->sci->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(start), long(end));
}

int CodeEditor::LineCount() const
{
    return d->sci->lines();
}

bool CodeEditor::OpenFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        d->error = file.errorString();
        return false;
    }
    TextFileFormat format;
    const QString text = decodeText(file.readAll(), &format);
    d->format = format;
    loadText(text);
    d->sci->setEolMode(text.contains(QLatin1String("\r\n")) ? QsciScintilla::EolWindows
                       : text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))
                           ? QsciScintilla::EolMac
                           : QsciScintilla::EolUnix);
    d->error.clear();
    return true;
}

bool CodeEditor::SaveFile(const QString &path, bool flag)
{
    Q_UNUSED(flag);
    QString error;
    if (!kvn::writeFileSafely(path, encodeText(d->sci->text(), &d->format), &error)) {
        d->error = error;
        return false;
    }
    d->sci->setModified(false);
    d->error.clear();
    return true;
}

QString CodeEditor::errorString() const
{
    return d->error;
}

bool CodeEditor::CanUndo() const
{
    return d->sci->isUndoAvailable();
}

void CodeEditor::Undo()
{
    d->sci->undo();
}

bool CodeEditor::CanCut() const
{
    return d->sci->hasSelectedText() && !d->sci->isReadOnly();
}

void CodeEditor::Cut()
{
    d->sci->cut();
}

bool CodeEditor::CanCopy() const
{
    return d->sci->hasSelectedText();
}

void CodeEditor::Copy()
{
    d->sci->copy();
}

bool CodeEditor::CanPaste() const
{
    return !d->sci->isReadOnly() && !QApplication::clipboard()->text().isEmpty();
}

void CodeEditor::Paste()
{
    d->sci->paste();
}

bool CodeEditor::ExecuteCmd(int command, int argument)
{
    switch (command) {
    case CmdUndo:
        d->sci->undo();
        return true;
    case CmdSelectAll:
        d->sci->selectAll(true);
        return true;
    case CmdGotoLine: {
        int line = argument;
        if (line < 0) {
            int current = 0;
            int index = 0;
            d->sci->getCursorPosition(&current, &index);
            const QString answer =
                Prompt::input(this, QStringLiteral("Line number (1 - %1):").arg(LineCount()),
                              QStringLiteral("Go To Line"), QString::number(current + 1));
            bool ok = false;
            line = answer.trimmed().toInt(&ok);
            if (!ok)
                return true; // cancelled or not a number: nothing moves
        }
        line = qBound(1, line, LineCount());
        d->sci->setCursorPosition(line - 1, 0);
        d->sci->ensureLineVisible(line - 1);
        return true;
    }
    case CmdReplace:
        d->showFind(true);
        return true;
    case CmdFind:
        d->showFind(false);
        return true;
    case CmdFindNext:
    case CmdFindPrevious:
        if (d->lastSearch.isEmpty())
            d->showFind(false);
        else
            find(d->lastSearch, command == CmdFindNext, d->lastMatchCase, d->lastWholeWord);
        return true;
    case CmdDelete:
        d->sci->SendScintilla(QsciScintillaBase::SCI_CLEAR);
        return true;
    default:
        return false;
    }
}

QString CodeEditor::Language() const
{
    return d->language;
}

void CodeEditor::setLanguage(const QString &name)
{
    const std::shared_ptr<const LanguageDefinition> definition = LanguageRegistry::definition(name);
    DefinitionLexer *old = d->lexer;
    d->lexer = definition ? new DefinitionLexer(name, definition, this) : nullptr;
    d->language = definition ? name : QString();
    d->sci->setLexer(d->lexer);
    delete old;
    d->applyStyles();
}

void CodeEditor::SetColor(int item, qint32 colour)
{
    d->colours.insert(item, colour);
    d->applyStyles();
}

qint32 CodeEditor::GetColor(int item) const
{
    return d->colour(item);
}

void CodeEditor::SetFontStyle(int item, int style)
{
    d->fontStyles.insert(item, style);
    d->applyStyles();
}

int CodeEditor::GetFontStyle(int item) const
{
    return d->fontStyles.value(item, 0);
}

void CodeEditor::SetFont(const QString &name, double size, bool bold, bool italic)
{
    QFont font(name);
    if (size > 0)
        font.setPointSizeF(size);
    font.setBold(bold);
    font.setItalic(italic);
    d->font = font;
    d->applyStyles();
}

QFont CodeEditor::editorFont() const
{
    return d->font;
}

int CodeEditor::TabSize() const
{
    return d->sci->tabWidth();
}

void CodeEditor::setTabSize(int width)
{
    d->sci->setTabWidth(qMax(1, width));
}

bool CodeEditor::isReadOnly() const
{
    return d->sci->isReadOnly();
}

void CodeEditor::setReadOnly(bool readOnly)
{
    d->sci->setReadOnly(readOnly);
}

CodeEditor::Range CodeEditor::GetSel(bool normalised) const
{
    const long anchor = d->sci->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
    const long caret = d->sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    long from = anchor;
    long to = caret;
    if (normalised && from > to)
        std::swap(from, to);
    Range range;
    d->sci->lineIndexFromPosition(int(from), &range.startLine, &range.startColumn);
    d->sci->lineIndexFromPosition(int(to), &range.endLine, &range.endColumn);
    return range;
}

int CodeEditor::HighlightedLine() const
{
    return d->highlighted;
}

void CodeEditor::setHighlightedLine(int line)
{
    d->sci->markerDeleteAll(HighlightMarker);
    d->highlighted = line;
    if (line >= 0)
        d->sci->markerAdd(line, HighlightMarker);
}

bool CodeEditor::find(const QString &text, bool forward, bool matchCase, bool wholeWord)
{
    d->lastSearch = text;
    d->lastMatchCase = matchCase;
    d->lastWholeWord = wholeWord;
    int line = -1;
    int index = -1;
    if (!forward && d->sci->hasSelectedText()) {
        // Backwards from the start of the current match, not from its end.
        int endLine = 0;
        int endIndex = 0;
        d->sci->getSelection(&line, &index, &endLine, &endIndex);
    }
    if (d->sci->findFirst(text, false, matchCase, wholeWord, true, forward, line, index, true))
        return true;
    bool handled = false;
    Q_EMIT FindFailed(this, text, handled);
    if (!handled)
        Prompt::message(this, QStringLiteral("Cannot find \"%1\".").arg(text), MsgButtons::OK,
                        MsgIcon::Information, QStringLiteral("Find"));
    return false;
}

QString CodeEditor::lastSearch() const
{
    return d->lastSearch;
}

void CodeEditor::replaceSelection(const QString &text)
{
    d->sci->beginUndoAction();
    d->sci->removeSelectedText();
    d->sci->insert(text);
    const int pos = int(d->sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int after = pos + int(text.toUtf8().size());
    d->sci->SendScintilla(QsciScintillaBase::SCI_SETSEL, long(after), long(after));
    d->sci->endUndoAction();
}

void CodeEditor::showCompletions(int typed, const QStringList &items, const QStringList &shown)
{
    QsciScintilla *sci = d->sci;
    d->completionInserts.clear();
    if (items.isEmpty()) {
        sci->SendScintilla(QsciScintillaBase::SCI_AUTOCCANCEL);
        return;
    }
    // One item per line, so names with blanks stay whole. The list goes in sorted: Scintilla's
    // own sort copies its index of the list at every step, which took 40 ms for 10,000 names.
    QList<QByteArray> sorted;
    sorted.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items.at(i);
        const QString &show = i < shown.size() ? shown.at(i) : item;
        sorted.append(show.toUtf8());
        if (show != item)
            d->completionInserts.insert(sorted.constLast(), item);
    }
    std::sort(sorted.begin(), sorted.end(), completionOrder);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, long('\n'));
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1L);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETCASEINSENSITIVEBEHAVIOUR,
                       long(QsciScintillaBase::SC_CASEINSENSITIVEBEHAVIOUR_IGNORECASE));
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER,
                       long(QsciScintillaBase::SC_ORDER_PRESORTED));
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETAUTOHIDE, 1L);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETDROPRESTOFWORD, 1L);
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSETMAXHEIGHT, 12L);
    const QByteArray list = sorted.join('\n');
    // Scintilla counts the typed part in bytes.
    const long caret = long(sci->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const long from = long(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE,
                                              static_cast<unsigned long>(caret), long(-typed)));
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCSHOW, static_cast<unsigned long>(caret - from),
                       list.constData());
}

bool CodeEditor::isCompletionShown() const
{
    return d->sci->SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) != 0;
}

QString CodeEditor::currentCompletion() const
{
    QsciScintilla *sci = d->sci;
    const long length = long(sci->SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL,
                                                static_cast<const char *>(nullptr)));
    QByteArray text(length + 1, '\0');
    sci->SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL, text.data());
    text.truncate(length);
    return QString::fromUtf8(text);
}

int CodeEditor::replaceAll(const QString &find, const QString &replacement, bool matchCase,
                           bool wholeWord)
{
    if (find.isEmpty())
        return 0;
    int count = 0;
    d->sci->beginUndoAction();
    // No wrapping: each match is replaced once, even when the replacement holds the text.
    bool found = d->sci->findFirst(find, false, matchCase, wholeWord, false, true, 0, 0, false);
    while (found) {
        d->sci->replace(replacement);
        ++count;
        found = d->sci->findNext();
    }
    d->sci->endUndoAction();
    d->lastSearch = find;
    return count;
}

} // namespace kvn
