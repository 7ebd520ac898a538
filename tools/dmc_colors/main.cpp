// dazz_dmc_colors <dmc.xml> <dmc_colors.csv>: writes the DMC colour table the app ships
// (assets/res/dmc_colors.csv) from the DMC palette of Debian's kxstitch-common package
// (/usr/share/kxstitch/schemes/dmc.xml). Run by hand when the palette changes; the build only
// reads the CSV.

#include <cstdio>

#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// The colour parts start at -1, outside the accepted 0 to 255, so that a part the palette leaves
// out can be told from a real 0.
struct Floss
{
    QString code;
    QString name;
    int red = -1;
    int green = -1;
    int blue = -1;
};

// Words separated by one space, as the table shows them ("Violet  Medium" in the palette).
QString plainText(const QString &text)
{
    return text.simplified();
}

// Expects the reader on the start of a floss element and consumes it up to its end, so the caller
// can go on with the next sibling. The palette's "name" holds the code and its "description" the
// readable name. False means a colour part is malformed or out of range, or the code or a part is
// missing; an empty description is accepted.
bool readFloss(QXmlStreamReader &xml, Floss &floss)
{
    while (xml.readNextStartElement()) {
        if (xml.name() == u"name"_s) {
            floss.code = plainText(xml.readElementText());
        } else if (xml.name() == u"description"_s) {
            floss.name = plainText(xml.readElementText());
        } else if (xml.name() == u"color"_s) {
            while (xml.readNextStartElement()) {
                bool ok = false;
                const int value = xml.readElementText().trimmed().toInt(&ok);
                if (!ok || value < 0 || value > 255)
                    return false;
                // readElementText() has moved to the end tag, which bears the same name as the
                // start tag, so name() still tells which part was read.
                if (xml.name() == u"red"_s)
                    floss.red = value;
                else if (xml.name() == u"green"_s)
                    floss.green = value;
                else if (xml.name() == u"blue"_s)
                    floss.blue = value;
            }
        } else {
            // Without the skip, the loop would descend into the unknown element and take its
            // children for fields of the floss.
            xml.skipCurrentElement();
        }
    }
    return !floss.code.isEmpty() && floss.red >= 0 && floss.green >= 0 && floss.blue >= 0;
}

} // namespace

// Reads the whole palette into memory before it touches the output, so a bad palette leaves an
// existing table as it was. Returns 2 for wrong usage, 1 for a failed read, parse or write and 0
// on success.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: dazz_dmc_colors <dmc.xml> <dmc_colors.csv>\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "dazz_dmc_colors: cannot read %s\n", argv[1]);
        return 1;
    }
    QXmlStreamReader xml(&input);
    QList<Floss> flosses;
    if (xml.readNextStartElement() && xml.name() == u"flossScheme"_s) {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"floss"_s) {
                xml.skipCurrentElement();
                continue;
            }
            Floss floss;
            if (!readFloss(xml, floss)) {
                std::fprintf(stderr,
                             "dazz_dmc_colors: incomplete floss near line %lld\n",
                             static_cast<long long>(xml.lineNumber()));
                return 1;
            }
            flosses.append(floss);
        }
    }
    // readNextStartElement() returns false both at the regular end and on broken XML, so only
    // hasError() tells a truncated palette from a complete one.
    if (xml.hasError() || flosses.isEmpty()) {
        std::fprintf(
            stderr, "dazz_dmc_colors: not a floss scheme: %s\n", qPrintable(xml.errorString()));
        return 1;
    }

    // Writes go to a temporary file that replaces the target in commit(); a failed write makes
    // commit() fail and keeps the old table.
    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "dazz_dmc_colors: cannot write %s\n", argv[2]);
        return 1;
    }
    // CRLF, as the other colour tables have it
    QString table = u"id;code;name;color\r\n"_s;
    for (const Floss &floss : flosses) {
        // Two hex digits per part, padded with zero: 227, 29, 66 becomes #e31d42 and then #E31D42.
        // The range check in readFloss keeps each part within two digits.
        const QString color = u"#%1%2%3"_s.arg(floss.red, 2, 16, QChar(u'0'))
                                  .arg(floss.green, 2, 16, QChar(u'0'))
                                  .arg(floss.blue, 2, 16, QChar(u'0'))
                                  .toUpper();
        // The code appears twice, first with the dmc_ prefix as the id, so code 310 starts its row
        // with dmc_310;310;.
        table += u"dmc_"_s + floss.code + u';' + floss.code + u';' + floss.name + u';' + color
                 + u"\r\n"_s;
    }
    output.write(table.toUtf8());
    if (!output.commit()) {
        std::fprintf(stderr, "dazz_dmc_colors: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(stderr, "dazz_dmc_colors: %lld colours\n", static_cast<long long>(flosses.size()));
    return 0;
}
