/*
 * Turns the kits of a collection into a flat list of photos, each with its folder and file name in
 * the archive, and supplies what a download needs around that: a cache key, a file extension and a
 * text that lists the failures. exportPhotoRefs first cleans a kit's name with exportSafeName and
 * only then makes the folder unique, so that two names which become equal by cleaning still get
 * separate folders. The refs point into the kit list passed in, which must stay alive and
 * unchanged while they are used.
 */
#include "services/collection_export/export_photos.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "l10n/app_localizations.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr qsizetype kMaxNameUnits = 60;

// Only the part before the first point counts, in any case: "nul.tar.gz" and "con" match,
// "console" does not.
bool isReservedOnWindows(const QString &name)
{
    // Windows reserves these device names also with an extension ("nul.txt")
    const QString stem = name.section(u'.', 0, 0).trimmed().toUpper();
    static const QSet<QString> reserved = [] {
        QSet<QString> names{u"CON"_s, u"PRN"_s, u"AUX"_s, u"NUL"_s};
        for (int i = 1; i <= 9; ++i) {
            names.insert(u"COM%1"_s.arg(i));
            names.insert(u"LPT%1"_s.arg(i));
        }
        return names;
    }();
    return reserved.contains(stem);
}

QString trimTrailingPointsAndBlanks(QString name)
{
    while (!name.isEmpty() && (name.back() == u'.' || name.back() == u' '))
        name.chop(1);
    return name;
}

} // namespace

QString exportSafeName(const std::optional<QString> &name, const QString &fallback)
{
    QString out;
    for (const QChar c : name.value_or(QString())) {
        // A reserved character becomes a blank instead of vanishing, so "A/B" gives "A B" and not
        // "AB"; simplified() then merges runs of blanks.
        const bool reserved = QStringView(u"\\/:*?\"<>|").contains(c) || c.unicode() < 0x20;
        out += reserved ? QChar(u' ') : c;
    }
    out = out.simplified();
    if (out.size() > kMaxNameUnits) {
        // If a surrogate pair sits at indexes 59 and 60, the cut moves from 60 to 59 and the pair
        // is dropped whole.
        qsizetype cut = kMaxNameUnits;
        // never leave half of a surrogate pair
        if (out.at(cut - 1).isHighSurrogate())
            --cut;
        out = out.left(cut).trimmed();
    }
    // Done after the cut, which can leave a point at the end. A name of points only, such as
    // "...", becomes empty here and takes the fallback, which is returned as it stands.
    out = trimTrailingPointsAndBlanks(out);
    if (out.isEmpty())
        return fallback;
    if (isReservedOnWindows(out)) {
        // "Con" becomes "Con_", "nul.txt" "nul_.txt": the reserved part is what must change
        const qsizetype point = out.indexOf(u'.');
        out.insert(point < 0 ? out.size() : point, u'_');
    }
    return out;
}

std::vector<ExportPhotoRef> exportPhotoRefs(const QList<Project> &kits, const QString &untitled)
{
    std::vector<ExportPhotoRef> refs;
    QSet<QString> usedFolders;
    for (const Project &kit : kits) {
        const QString cover = kit.imageUrl().value_or(QString());
        // A kit without photos is skipped before it claims a folder, so it does not push a later
        // kit of the same name to "(2)".
        if (cover.isEmpty() && kit.progressImages().isEmpty())
            continue;
        const QString base = exportSafeName(kit.projectName(), untitled);
        QString folder = base;
        // Each candidate is checked too, not just the base: after two kits named "Rose", a kit
        // really named "Rose (2)" gets "Rose (2) (2)".
        for (int n = 2; usedFolders.contains(folder.toLower()); ++n)
            folder = u"%1 (%2)"_s.arg(base).arg(n);
        usedFolders.insert(folder.toLower());
        if (!cover.isEmpty())
            refs.push_back({&kit, cover, folder, u"cover"_s, std::nullopt});
        const auto &progress = kit.progressImages();
        // One width for the whole kit keeps the names in order when sorted as text: 100 photos run
        // from "progress-001" to "progress-100".
        const int width = progress.size() > 99 ? 3 : 2;
        for (qsizetype i = 0; i < progress.size(); ++i) {
            // The number is the position in the list, so a photo without a link leaves a gap: with
            // the second one empty, the names are progress-01 and progress-03.
            if (progress[i].imageUrl().isEmpty())
                continue;
            refs.push_back({&kit,
                            progress[i].imageUrl(),
                            folder,
                            u"progress-%1"_s.arg(i + 1, width, 10, QChar(u'0')),
                            progress[i].title()});
        }
    }
    return refs;
}

QString exportCacheKey(const QString &link)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(link.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> extensionFromUrl(const QString &link)
{
    const QString path = QUrl(link).path();
    const QString segment = path.section(u'/', -1);
    const qsizetype point = segment.lastIndexOf(u'.');
    if (point < 0)
        return std::nullopt;
    const QString extension = segment.mid(point + 1).toLower();
    static const QStringList known{u"jpg"_s, u"jpeg"_s, u"png"_s, u"webp"_s, u"heic"_s, u"gif"_s};
    if (known.contains(extension))
        return extension;
    return std::nullopt;
}

QString extensionFromContentType(const QByteArray &contentType)
{
    const QString type = QString::fromLatin1(contentType).section(u';', 0, 0).trimmed().toLower();
    if (type == u"image/webp"_s)
        return u"webp"_s;
    if (type == u"image/png"_s)
        return u"png"_s;
    if (type == u"image/heic"_s || type == u"image/heif"_s)
        return u"heic"_s;
    if (type == u"image/gif"_s)
        return u"gif"_s;
    return u"jpg"_s;
}

QString missingPhotosText(const std::vector<std::pair<ExportPhotoRef, ExportPhotoFailure>> &missing,
                          const AppLocalizations &l10n)
{
    QStringList lines{l10n.exportMissingPhotosNote(), QString()};
    for (const auto &[photo, failure] : missing) {
        const QString name = photo.kit->projectName().value_or(QString());
        QString what = l10n.exportPhotoCover();
        // A ref without a title is taken for a cover, which is how exportPhotoRefs marks covers.
        // An empty title still means a progress photo, just without the ": title" part.
        if (photo.title) {
            what = l10n.exportPhotoProgress();
            if (!photo.title->isEmpty())
                what += u": "_s + *photo.title;
        }
        lines << QStringList{name.isEmpty() ? l10n.untitledProject() : name,
                             what,
                             photo.link,
                             failure.reason}
                     .join(u" \u00B7 "_s);
    }
    // The empty last element makes join() end the text with a line feed.
    lines << QString();
    return lines.join(u'\n');
}

} // namespace dazz
