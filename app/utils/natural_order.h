#pragma once

#include <QCollator>
#include <QString>

namespace dazz {

// Orders texts as people read them: numbers inside by value ("Lights 113" before
// "Lights 1023", "415" before "3799"), letters by the current language's rules, case
// ignored. Texts the language calls equal fall back to code units, so the order never
// depends on where the texts came from. Gives -1, 0 or 1.
int naturalCompare(const QString &a, const QString &b);
bool naturalLess(const QString &a, const QString &b);

// A text with the current language's key for naturalCompare, for sorting many: comparing two
// keys costs a fraction of comparing the texts. Keys of different languages do not compare.
class NaturalSortKey
{
public:
    explicit NaturalSortKey(QString text);

    // naturalCompare of the two texts.
    int compare(const NaturalSortKey &other) const;

private:
    QString m_text;
    QCollatorSortKey m_key;
};

} // namespace dazz
