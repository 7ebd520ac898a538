#pragma once

#include <optional>

#include <QRegularExpression>
#include <QString>

namespace dazz {

// A pattern read as a JavaScript engine reads `new RegExp(pattern)` or `new RegExp(pattern, "i")`
// (no `u` flag, with the web's legacy escapes), run on PCRE2. The pattern is rewritten so that no
// construct means something else on PCRE2: text is matched by UTF-16 code units (an astral
// character is two), `.`, `\s` and case folding follow the script engine, and forms the engine
// rejects (`(?i)`, `a++`) are rejected here too. Immutable; any thread.
class ScriptRegex
{
public:
    // None where the script engine throws a SyntaxError, and for the few patterns PCRE2 cannot
    // run the same way (a lookbehind of varying length, a repeat count above 65535).
    static std::optional<ScriptRegex> compile(const QString &pattern, bool ignoreCase);

    // RegExp.prototype.test: whether the pattern matches anywhere in `subject`.
    bool test(const QString &subject) const;

    // The PCRE2 pattern it runs, for tests.
    QString translated() const { return m_expression.pattern(); }

private:
    explicit ScriptRegex(QRegularExpression expression);
    static std::optional<ScriptRegex> translate(const QString &pattern, bool ignoreCase);

    QRegularExpression m_expression;
};

} // namespace dazz
