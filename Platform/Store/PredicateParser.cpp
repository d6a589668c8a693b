/*
 * Turns a format text and its arguments into a tree of predicate nodes. The lexer cuts the text
 * into tokens; the parser holds one token at a time and descends from OR over AND and NOT to
 * single comparisons. Placeholders take the arguments in the order they stand in the text, and an
 * argument becomes a value or a path without passing through the lexer. The first error is kept,
 * and parse() then returns a null node with it.
 */
#include "PredicateNode.h"
#include "PredicateSubject.h"
#include "TextComparison.h"
#include "ValueComparison.h"

#include <QObject>

namespace Platform {

namespace {

// A quoted text is held without its quotes and with its escapes resolved, the other kinds as
// written. `position` goes into error messages.
struct Token {
    enum class Type { End, Word, Number, Text, Placeholder, Symbol };
    Type type = Type::End;
    QString text;
    qsizetype position = 0;
};

class Lexer {
public:
    explicit Lexer(QStringView input) : m_input(input) {}

    // False means that `error` is set; the end of the input is a success with an End token. After
    // a failure the token is still of type End and holds the position where the error began.
    bool next(Token& token, QString& error)
    {
        while (m_at < m_input.size() && m_input[m_at].isSpace())
            ++m_at;
        token = Token{};
        token.position = m_at;
        if (m_at >= m_input.size())
            return true;
        const QChar c = m_input[m_at];
        if (c.isLetter() || c == u'_')
            return word(token);
        // A minus is part of a number when a digit follows, as in x > -5. Elsewhere it reaches
        // symbol(), which does not know it.
        if (c.isDigit() || (c == u'-' && m_at + 1 < m_input.size() && m_input[m_at + 1].isDigit()))
            return number(token);
        if (c == u'"' || c == u'\'')
            return text(token, error);
        if (c == u'%')
            return placeholder(token, error);
        return symbol(token, error);
    }

private:
    // Dots belong to the word, so category.type arrives as one token. Words such as a..b pass here
    // and are refused later by isKeyPath().
    bool word(Token& token)
    {
        const qsizetype start = m_at;
        while (m_at < m_input.size()
               && (m_input[m_at].isLetterOrNumber() || m_input[m_at] == u'_' || m_input[m_at] == u'.'))
            ++m_at;
        token.type = Token::Type::Word;
        token.text = m_input.sliced(start, m_at - start).toString();
        return true;
    }

    bool number(Token& token)
    {
        const qsizetype start = m_at++;
        // Several dots are let through; 1.2.3 is one token that numberExpression() refuses.
        while (m_at < m_input.size() && (m_input[m_at].isDigit() || m_input[m_at] == u'.'))
            ++m_at;
        token.type = Token::Type::Number;
        token.text = m_input.sliced(start, m_at - start).toString();
        return true;
    }

    // A text runs to the same kind of quote it began with, so 'say "hi"' needs no escapes. After a
    // backslash, n and t become a line break and a tab, and another character stands for itself.
    bool text(Token& token, QString& error)
    {
        const QChar quote = m_input[m_at++];
        QString out;
        while (m_at < m_input.size() && m_input[m_at] != quote) {
            QChar c = m_input[m_at++];
            if (c == u'\\' && m_at < m_input.size()) {
                c = m_input[m_at++];
                if (c == u'n')
                    c = u'\n';
                else if (c == u't')
                    c = u'\t';
            }
            out.append(c);
        }
        if (m_at >= m_input.size()) {
            error = QStringLiteral("unterminated text at %1").arg(token.position);
            return false;
        }
        ++m_at;
        token.type = Token::Type::Text;
        token.text = out;
        return true;
    }

    bool placeholder(Token& token, QString& error)
    {
        static const char* const forms[] = {"%lld", "%llu", "%ld", "%lu", "%lf", "%@", "%K", "%d", "%i", "%u", "%f"};
        for (const char* form : forms) {
            const QLatin1StringView view(form);
            if (m_input.sliced(m_at).startsWith(view)) {
                m_at += view.size();
                token.type = Token::Type::Placeholder;
                token.text = view.toString();
                return true;
            }
        }
        error = QStringLiteral("unknown placeholder at %1").arg(m_at);
        return false;
    }

    bool symbol(Token& token, QString& error)
    {
        // Longer symbols stand first since the first match wins: with < ahead of <=, the text <=
        // would come out as two tokens.
        static const char* const symbols[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&", "||",
                                              "=",  "<",  ">",  "!",  "(",  ")",  "[",  "]"};
        for (const char* candidate : symbols) {
            const QLatin1StringView view(candidate);
            if (m_input.sliced(m_at).startsWith(view)) {
                m_at += view.size();
                token.type = Token::Type::Symbol;
                token.text = view.toString();
                return true;
            }
        }
        error = QStringLiteral("unexpected character '%1' at %2").arg(m_input[m_at]).arg(m_at);
        return false;
    }

    QStringView m_input;
    qsizetype m_at = 0;
};

// Identifiers joined by dots: [A-Za-z_][A-Za-z0-9_]* ( "." [A-Za-z_][A-Za-z0-9_]* )*
bool isKeyPath(QStringView text)
{
    // True where an identifier must begin: at the start and after a dot. A digit or a dot there
    // fails, as in 1a and a..b; still true at the end, it turns down a. and the empty text.
    bool atStart = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
        const bool digit = u >= u'0' && u <= u'9';
        if (u == u'.' && !atStart) {
            atStart = true;
            continue;
        }
        if (!(letter || (digit && !atStart)))
            return false;
        atStart = false;
    }
    return !atStart;
}

// Keywords match in any letter case and are tried before key paths, so a key called no cannot be
// written out as an operand; %K can still name it. A quoted "nil" is no Word.
bool isWord(const Token& token, const char* word)
{
    return token.type == Token::Type::Word && token.text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

bool isSymbol(const Token& token, const char* symbol)
{
    return token.type == Token::Type::Symbol && token.text == QLatin1StringView(symbol);
}

// An object argument as it is compared: managed objects by their identity, an absent value as
// nil. A text is always a text, the empty one included.
QVariant boundObject(const QVariant& argument)
{
    if (!argument.isValid())
        return {};
    // Managed objects arrive as QObject pointers, so the cast crosses over to their
    // PredicateSubject side. A null pointer becomes nil; another QObject stays as given.
    if (argument.metaType().flags() & QMetaType::PointerToQObject) {
        const QObject* object = argument.value<QObject*>();
        if (const auto* subject = dynamic_cast<const PredicateSubject*>(object))
            return subject->identity();
        return object ? argument : QVariant();
    }
    // Must come before the null test below, which would turn a null QVariant of text type into
    // nil.
    if (argument.metaType().id() == QMetaType::QString)
        return argument;
    return argument.isNull() ? QVariant() : argument;
}

// A recursive descent with one method per level of binding. m_token is the token not yet used: a
// method starts with it and leaves the one after its own part there. After an error the methods
// may return half-built nodes, which parse() throws away.
class Parser {
public:
    Parser(QStringView input, const QVariantList& arguments) : m_lexer(input), m_arguments(arguments) {}

    ParsedPredicate parse()
    {
        ParsedPredicate result;
        if (!advance())
            return failed();
        result.node = orExpression();
        if (!m_error.isEmpty())
            return failed();
        // A complete condition must use up the text and the arguments: a == 1 b is refused at b.
        if (m_token.type != Token::Type::End)
            fail(QStringLiteral("unexpected '%1'").arg(m_token.text));
        else if (m_nextArgument < m_arguments.size())
            fail(QStringLiteral("%1 arguments given for %2 placeholders").arg(m_arguments.size()).arg(m_nextArgument));
        return m_error.isEmpty() ? result : failed();
    }

private:
    ParsedPredicate failed() const { return {nullptr, m_error}; }

    // Keeps the first message, since later ones tend to follow from it. The position is that of
    // the current token.
    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message + QStringLiteral(" (at %1)").arg(m_token.position);
    }

    bool advance()
    {
        QString error;
        if (!m_lexer.next(m_token, error)) {
            fail(error);
            return false;
        }
        return true;
    }

    PredicateNodePtr compound(PredicateNode::Kind kind, PredicateNodePtr first, PredicateNodePtr second)
    {
        auto node = std::make_shared<PredicateNode>();
        node->kind = kind;
        node->children = {std::move(first), std::move(second)};
        return node;
    }

    // AND binds more tightly because each operand here is a whole andExpression(): a == 1 OR b ==
    // 2 AND c == 3 becomes an Or of a == 1 and the And of the other two.
    PredicateNodePtr orExpression()
    {
        PredicateNodePtr node = andExpression();
        while (m_error.isEmpty() && (isWord(m_token, "OR") || isSymbol(m_token, "||"))) {
            advance();
            node = compound(PredicateNode::Kind::Or, node, andExpression());
        }
        return node;
    }

    PredicateNodePtr andExpression()
    {
        PredicateNodePtr node = notExpression();
        while (m_error.isEmpty() && (isWord(m_token, "AND") || isSymbol(m_token, "&&"))) {
            advance();
            node = compound(PredicateNode::Kind::And, node, notExpression());
        }
        return node;
    }

    // Calls itself for the operand, so NOT takes in a single condition: NOT a == 1 AND b == 2
    // negates just the first.
    PredicateNodePtr notExpression()
    {
        if (isWord(m_token, "NOT") || isSymbol(m_token, "!")) {
            advance();
            auto node = std::make_shared<PredicateNode>();
            node->kind = PredicateNode::Kind::Not;
            node->children = {notExpression()};
            return node;
        }
        return primary();
    }

    // Parentheses start again at the OR level and hold a whole condition; they cannot surround a
    // single value, so (a) == 1 fails.
    PredicateNodePtr primary()
    {
        if (isSymbol(m_token, "(")) {
            advance();
            PredicateNodePtr inner = orExpression();
            if (!isSymbol(m_token, ")"))
                fail(QStringLiteral("missing ')'"));
            advance();
            return inner;
        }
        for (auto [word, kind] : {std::pair{"TRUEPREDICATE", PredicateNode::Kind::True},
                                  std::pair{"FALSEPREDICATE", PredicateNode::Kind::False}}) {
            if (isWord(m_token, word)) {
                advance();
                auto node = std::make_shared<PredicateNode>();
                node->kind = kind;
                return node;
            }
        }
        return comparison();
    }

    PredicateNodePtr comparison()
    {
        auto node = std::make_shared<PredicateNode>();
        node->kind = PredicateNode::Kind::Comparison;
        if (isWord(m_token, "ANY")) {
            node->any = true;
            advance();
        }
        node->left = expression();
        if (!m_error.isEmpty())
            return node;
        if (!comparisonOperator(*node))
            return node;
        if (isSymbol(m_token, "[") && !options(*node))
            return node;
        node->right = expression();
        if (node->any && node->left.kind != PredicateExpression::Kind::KeyPath)
            fail(QStringLiteral("ANY needs a key path"));
        // A constant text is folded once here in place of once per object; a key path on the right
        // can differ by object and is folded during evaluation. matchesText() uses the quick form
        // and its two flags.
        if (node->right.kind == PredicateExpression::Kind::Constant && node->options != 0
            && node->right.value.metaType().id() == QMetaType::QString) {
            const QString pattern = node->right.value.toString();
            node->foldedRight = TextComparison::fold(pattern, node->options);
            node->hasFoldedRight = true;
            node->rightFoldsSimply = TextComparison::foldSimply(pattern, node->simplyFoldedRight, false);
            node->rightHasS = TextComparison::containsS(pattern);
        }
        return node;
    }

    bool comparisonOperator(PredicateNode& node)
    {
        static const std::pair<const char*, PredicateOperator> symbols[] = {
            {"==", PredicateOperator::Equal},         {"=", PredicateOperator::Equal},
            {"!=", PredicateOperator::NotEqual},      {"<>", PredicateOperator::NotEqual},
            {"<", PredicateOperator::Less},           {"<=", PredicateOperator::LessOrEqual},
            {"=<", PredicateOperator::LessOrEqual},   {">", PredicateOperator::Greater},
            {">=", PredicateOperator::GreaterOrEqual}, {"=>", PredicateOperator::GreaterOrEqual}};
        for (const auto& [symbol, op] : symbols) {
            if (isSymbol(m_token, symbol)) {
                node.op = op;
                return advance();
            }
        }
        if (isWord(m_token, "CONTAINS") || isWord(m_token, "BEGINSWITH")) {
            node.op = isWord(m_token, "CONTAINS") ? PredicateOperator::Contains : PredicateOperator::BeginsWith;
            return advance();
        }
        fail(QStringLiteral("expected a comparison operator"));
        return false;
    }

    // The letters come as one word, in either order and case: [cd] and [DC] set both flags. Empty
    // brackets are accepted and set none.
    bool options(PredicateNode& node)
    {
        advance();
        if (m_token.type == Token::Type::Word) {
            for (QChar c : m_token.text) {
                if (c == u'c' || c == u'C')
                    node.options |= TextComparison::CaseInsensitive;
                else if (c == u'd' || c == u'D')
                    node.options |= TextComparison::DiacriticInsensitive;
                else
                    fail(QStringLiteral("unknown comparison option '%1'").arg(c));
            }
            advance();
        }
        if (!isSymbol(m_token, "]"))
            fail(QStringLiteral("missing ']'"));
        advance();
        return m_error.isEmpty();
    }

    PredicateExpression expression()
    {
        PredicateExpression expression;
        const Token token = m_token;
        switch (token.type) {
        case Token::Type::Word: wordExpression(token, expression); break;
        case Token::Type::Number: numberExpression(token, expression); break;
        case Token::Type::Text: expression.value = token.text; break;
        case Token::Type::Placeholder: placeholderExpression(token, expression); break;
        default: fail(QStringLiteral("expected a value or a key path")); return expression;
        }
        if (m_error.isEmpty())
            advance();
        return expression;
    }

    void wordExpression(const Token& token, PredicateExpression& expression)
    {
        // The expression already is a constant with an invalid value, which means nil.
        if (isWord(token, "nil") || isWord(token, "NULL"))
            return;
        if (isWord(token, "TRUE") || isWord(token, "YES")) {
            expression.value = true;
            return;
        }
        if (isWord(token, "FALSE") || isWord(token, "NO")) {
            expression.value = false;
            return;
        }
        if (isWord(token, "SELF")) {
            expression.kind = PredicateExpression::Kind::Self;
            return;
        }
        if (!isKeyPath(token.text)) {
            fail(QStringLiteral("'%1' is no key path").arg(token.text));
            return;
        }
        expression.kind = PredicateExpression::Kind::KeyPath;
        expression.path = token.text.split(u'.');
    }

    void numberExpression(const Token& token, PredicateExpression& expression)
    {
        bool ok = false;
        // A dot decides the type: 5 becomes a qlonglong and 5.0 a double. An integer outside the
        // signed 64-bit range fails the conversion and is reported as no number.
        if (token.text.contains(u'.'))
            expression.value = token.text.toDouble(&ok);
        else
            expression.value = token.text.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("'%1' is no number").arg(token.text));
    }

    // Each placeholder uses up one argument. The one for %K must be a text in the shape of a key
    // path, so "a == 1" is refused there.
    void placeholderExpression(const Token& token, PredicateExpression& expression)
    {
        if (m_nextArgument >= m_arguments.size()) {
            fail(QStringLiteral("no argument for %1").arg(token.text));
            return;
        }
        const QVariant argument = m_arguments.at(m_nextArgument++);
        if (token.text == u"%@") {
            expression.value = boundObject(argument);
        } else if (token.text == u"%K") {
            const QString key = argument.toString();
            if (argument.metaType().id() != QMetaType::QString || !isKeyPath(key)) {
                fail(QStringLiteral("the argument for %K is no key path"));
                return;
            }
            expression.kind = PredicateExpression::Kind::KeyPath;
            expression.path = key.split(u'.');
        } else if (token.text == u"%f" || token.text == u"%lf") {
            bool ok = false;
            // Takes what QVariant can convert, the text "2.5" included; nil fails here, while %@
            // accepts it.
            expression.value = argument.toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("the argument for %1 is no number").arg(token.text));
        } else {
            integerArgument(token, argument, expression);
        }
    }

    // The type decides, not whether a conversion works. A Bool is let in as 1 or 0, and the value
    // is stored as a qlonglong.
    void integerArgument(const Token& token, const QVariant& argument, PredicateExpression& expression)
    {
        if (ValueComparison::isIntegerKind(argument) || argument.metaType().id() == QMetaType::Bool)
            expression.value = argument.toLongLong();
        else
            fail(QStringLiteral("the argument for %1 is no integer").arg(token.text));
    }

    Lexer m_lexer;
    const QVariantList& m_arguments;
    qsizetype m_nextArgument = 0;
    Token m_token;
    QString m_error;
};

} // namespace

// The format and the arguments need to live just for this call, as the nodes hold texts and
// QVariants of their own.
ParsedPredicate parsePredicate(QStringView format, const QVariantList& arguments)
{
    return Parser(format, arguments).parse();
}

} // namespace Platform
