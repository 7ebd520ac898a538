#include "utils/natural_order.h"

#include <optional>

#include <QCollator>
#include <QLocale>

namespace dazz {

namespace {

// One collator per thread, made again when the language changes: building one costs far more
// than a comparison, and a sort of 5,000 kits makes tens of thousands of them.
const QCollator &naturalCollator()
{
    thread_local QLocale collatorLocale;
    thread_local std::optional<QCollator> collator;
    const QLocale locale;
    if (!collator || locale != collatorLocale) {
        collatorLocale = locale;
        // Qt compares code units for the C locale whatever the mode, which puts "113" after
        // "1093"; the language-neutral English rules read the numbers
        collator.emplace(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        collator->setNumericMode(true);
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    return *collator;
}

int signOf(int value)
{
    return value == 0 ? 0 : (value < 0 ? -1 : 1);
}

} // namespace

int naturalCompare(const QString &a, const QString &b)
{
    if (const int byLanguage = naturalCollator().compare(a, b); byLanguage != 0)
        return signOf(byLanguage);
    return signOf(a.compare(b));
}

bool naturalLess(const QString &a, const QString &b)
{
    return naturalCompare(a, b) < 0;
}

NaturalSortKey::NaturalSortKey(QString text)
    : m_text(std::move(text))
    , m_key(naturalCollator().sortKey(m_text))
{}

int NaturalSortKey::compare(const NaturalSortKey &other) const
{
    if (const int byLanguage = m_key.compare(other.m_key); byLanguage != 0)
        return signOf(byLanguage);
    return signOf(m_text.compare(other.m_text));
}

} // namespace dazz
