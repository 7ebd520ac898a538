#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QVariant>

// The renderer of compiled texts (message_codes.h): plural and select choice and the
// writing of numbers inside texts. Pure functions; any thread.
namespace dazz::l10n {

enum class Language
{
    De,
    En,
    Es,
    Fr,
    Nl,
    Uk,
};

// The language of a code such as "de"; none for a code we have no texts for.
std::optional<Language> languageFromCode(QStringView code);
QString languageCode(Language language);

// One language's compiled texts, indexed by key in alphabetical key order.
struct LanguageTable
{
    Language language = Language::En;
    const char16_t *const *texts = nullptr;
    int count = 0;
};

// One argument of a text, kept in the form its parameter declares.
struct Arg
{
    enum class Kind : unsigned char
    {
        Integer,
        Real,
        Text,
    };

    static Arg integer(qint64 number, bool decimal);
    static Arg real(double number, bool decimal);
    static Arg text(const QString &text);
    static Arg value(const QVariant &value); // printed with its text form

    Kind kind = Kind::Text;
    bool decimal = false; // the language's grouping and decimal separators
    qint64 integerValue = 0;
    double realValue = 0;
    QString textValue;
};

enum class PluralCategory
{
    Zero,
    One,
    Two,
    Few,
    Many,
    Other,
};

constexpr unsigned formBit(PluralCategory category)
{
    return 1U << static_cast<unsigned>(category);
}

// The language's own category of a count, before any exact-number form.
PluralCategory pluralCategory(Language language, double count);

// The form a plural text uses, given the forms it has (a mask of formBit values): exact
// 0, 1 and 2 forms first, then the language's category, then the fallback chain.
PluralCategory choosePluralForm(Language language, double count, unsigned givenForms);

// The case a select text uses: the exact case, else the part after the last dot (the text
// form of an enumeration value), else "other".
QString chooseSelectCase(const QString &choice, const QStringList &cases);

// A number as it stands inside a text: plain ("1234", "2.5", 2.0 as "2"), or with the
// language's separators and at most three fraction digits.
QString formatNumber(Language language, double number, bool decimal);
QString formatInteger(Language language, qint64 number, bool decimal);

// The text of `key` with its arguments put in; arguments are never scanned for markers.
QString renderMessage(const LanguageTable &table, int key, const Arg *args, int count);

} // namespace dazz::l10n
