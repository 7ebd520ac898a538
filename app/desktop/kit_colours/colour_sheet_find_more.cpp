// The colour sheet's second view: what the spares can cover, other drill types holding the
// colour, the other kits that use it, and marking the issue resolved.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "desktop/kit_colours/colour_sheet_parts.h"
#include "desktop/kit_colours/project_color_sheet.h"
#include "l10n/app_localizations.h"
#include "models/labels/filter_localizations.h"
#include "models/labels/project_colour_labels.h"
#include "models/labels/status_localizations.h"
#include "styles/icons.h"
#include "styles/project_colors_palette.h"
#include "styles/style_properties.h"
#include "utils/clock.h"
#include "utils/fire_and_forget.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The amount in bold inside the text; the only rich text of the sheet, so what it inserts is
// escaped. A translation without the amount shows plain.
QLabel *amountInText(const QString &text, const QString &amount)
{
    // The label starts as plain text and stays so when the amount can't be found, so the sentence
    // shows even without its bold part.
    auto *label = plainLabel(text, 15, 400);
    const qsizetype at = text.indexOf(amount);
    // indexOf finds an empty amount at 0, so emptiness needs its own test; without it an empty
    // bold tag would be put in front and the label turned to rich text for nothing.
    if (at < 0 || amount.isEmpty())
        return label;
    // From here markup is read, so each of the three pieces is escaped by itself. With the text
    // "You have 3 bags left" and the amount "3 bags", `at` is 9: "You have " stays normal, "3
    // bags" goes bold and " left" follows.
    label->setTextFormat(Qt::RichText);
    label->setText(text.left(at).toHtmlEscaped() + u"<b>"_s + amount.toHtmlEscaped() + u"</b>"_s
                   + text.mid(at + amount.size()).toHtmlEscaped());
    return label;
}

QString groupTitle(const AppLocalizations &l10n, OtherKitsGroup group)
{
    // InProgress leaves the switch for the return below it, so a value that matches no case gets a
    // title too.
    switch (group) {
    case OtherKitsGroup::Finished:
        return l10n.otherKitsFinished();
    case OtherKitsGroup::Abandoned:
        return l10n.otherKitsAbandoned();
    case OtherKitsGroup::NotStarted:
        return l10n.otherKitsNotStarted();
    case OtherKitsGroup::InProgress:
        break;
    }
    return l10n.otherKitsInProgress();
}

// The second line of a kit's row. The first rule that fits wins: leftover bags with the day they
// were added, the finish date, the abandon date, and last the bare status. A kit whose date is
// missing falls through to the later rules.
QString detailOf(const AppLocalizations &l10n, const OtherKit &kit, const LocalDateTime &today)
{
    const Project &project = kit.project;
    // Both tests are needed: the count decides whether there is anything to report, and
    // leftovers() is dereferenced for its date.
    if (kit.leftoverBags > 0 && project.leftovers()) {
        return l10n.kitLeftoversAdded(bagsAmountLabel(l10n, kit.leftoverBags),
                                      shortDateLabel(l10n, project.leftovers()->addedAt(), today));
    }
    // Finished is judged by the group the kit was sorted into, abandoned below by the project's
    // own status.
    if (kit.group == OtherKitsGroup::Finished && project.dateFinished())
        return l10n.kitFinishedOn(shortDateLabel(l10n, *project.dateFinished(), today));
    if (project.status() == ProjectStatusTypes::Abandoned && project.dateAbandoned())
        return l10n.kitAbandonedOn(shortDateLabel(l10n, *project.dateAbandoned(), today));
    return LocalizedProjectStatus::localizedTitle(project.status(), l10n);
}

} // namespace

// Fills `column` from top to bottom. With an issue it adds what the spares offer, the other kits
// and the resolve button; without one only the other kits.
void ProjectColorSheet::findMoreView(QVBoxLayout *column,
                                     const AppLocalizations &l10n,
                                     const ProjectColor &color)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    if (color.issue) {
        column->addWidget(plainLabel(l10n.whereToFindMore(), 17, 700));
        // Spares of the kit's own drill type give a block with a take button; the other drill
        // types are listed only when there are none.
        if (color.bagsInStock > 0) {
            auto *box = new QFrame;
            box->setObjectName(u"sparesToTake"_s);
            // The widget and the selector must carry the same name. A QLabel is a QFrame too, so a
            // rule without the name would also paint the labels inside the block.
            box->setStyleSheet(blockStyle(u"sparesToTake"_s, palette.coveredBackground, 14));
            auto *inside = new QVBoxLayout(box);
            inside->setContentsMargins(14, 12, 14, 12);
            inside->setSpacing(8);
            // Kept in a variable because amountInText has to find the very string that went into
            // the translation.
            const QString amount = bagsAmountLabel(l10n, color.bagsInStock);
            auto *line = new QHBoxLayout;
            auto *check = new QLabel;
            check->setPixmap(iconPixmap(u"check"_s, palette.covered, 18, devicePixelRatioF()));
            line->addWidget(check);
            line->addWidget(
                amountInText(l10n.sparesOfDrillTypeAmount(amount, kitTypeTitle(l10n)), amount), 1);
            inside->addLayout(line);
            auto *take =
                new QPushButton(l10n.takeFromSpares(bagsAmountLabel(l10n, color.bagsToTake())));
            take->setObjectName(u"takeFromSpares"_s);
            take->setMinimumHeight(46);
            setButtonVariant(take, ButtonVariant::Primary);
            // A slot can't wait for the result, so it goes to fireAndForget with a label. The
            // sheet is the connection's context, so the connection ends with it.
            connect(take, &QPushButton::clicked, this, [this] {
                fireAndForget(takeFromSpares(), u"take from spares"_s);
            });
            inside->addWidget(take);
            auto *hint = secondaryLabel(color.sparesCoverIssue() ? l10n.takeFromSparesHint()
                                                                 : l10n.takeFromSparesPartHint(),
                                        12);
            hint->setAlignment(Qt::AlignHCenter);
            inside->addWidget(hint);
            column->addWidget(box);
        } else {
            column->addWidget(secondaryLabel(l10n.noSparesOfDrillType(kitTypeTitle(l10n)), 14));
            for (const SparesOfType &entry : color.spares)
                otherTypeSpares(column, l10n, color, entry);
        }
    }
    otherKits(column, l10n, color);
    if (color.issue) {
        auto *resolve = textButton(l10n.markResolved(), [this] {
            fireAndForget(markResolved(), u"mark a kit colour resolved"_s);
        });
        resolve->setObjectName(u"markResolved"_s);
        resolve->setMinimumHeight(44);
        column->addWidget(resolve, 0, Qt::AlignHCenter);
        auto *hint = secondaryLabel(l10n.markResolvedHint(), 12);
        hint->setAlignment(Qt::AlignHCenter);
        column->addWidget(hint);
    }
}

void ProjectColorSheet::otherKits(QVBoxLayout *column,
                                  const AppLocalizations &l10n,
                                  const ProjectColor &color)
{
    const ProjectColorsPalette &palette = ProjectColorsPalette::current();
    column->addWidget(plainLabel(l10n.otherKitsWithColor(color.displayCode()), 15, 700));
    column->addWidget(secondaryLabel(l10n.otherKitsDrillTypeOnly(kitTypeTitle(l10n)), 13));
    if (color.otherKits.isEmpty()) {
        column->addWidget(secondaryLabel(l10n.noOtherKitsWithColor(kitTypeTitle(l10n)), 13));
        return;
    }
    // Read once, so all rows are dated against the same moment, even around midnight.
    const LocalDateTime today = LocalDateTime::now(systemClock());
    // This list sets the order of the groups; kits keep their own order inside one. Not started A,
    // finished B, not started C come out as the finished heading, B, the not started heading, A, a
    // divider, C.
    for (const OtherKitsGroup group : {OtherKitsGroup::Finished,
                                       OtherKitsGroup::Abandoned,
                                       OtherKitsGroup::NotStarted,
                                       OtherKitsGroup::InProgress}) {
        // Starts anew for each group: the heading comes with the first kit found, so an empty
        // group leaves no trace, and later kits get a divider instead.
        bool titled = false;
        for (const OtherKit &kit : color.otherKits) {
            if (kit.group != group)
                continue;
            if (!titled) {
                column->addWidget(secondaryLabel(groupTitle(l10n, group).toUpper(), 12, 700));
                titled = true;
            } else {
                auto *divider = new QFrame;
                divider->setObjectName(u"otherKitDivider"_s);
                divider->setFixedHeight(1);
                divider->setStyleSheet(
                    u"QFrame#otherKitDivider { background: %1; border: none; }"_s.arg(
                        palette.divider.name(QColor::HexArgb)));
                column->addWidget(divider);
            }
            const QString picture = kit.project.imageUrl().value_or(QString());
            QWidget *thumbnail = nullptr;
            // A photo needs both a cache and a picture address; if either is missing the row gets
            // a placeholder icon of the same size.
            if (PhotoImageCache *cache = PhotoImageCache::instance(); cache && !picture.isEmpty()) {
                auto *photo = new PhotoThumbnail(cache, picture, ImageFit::Cover);
                photo->setCornerRadius(8);
                thumbnail = photo;
            } else {
                auto *placeholder = new QLabel;
                placeholder->setAlignment(Qt::AlignCenter);
                placeholder->setStyleSheet(
                    u"QLabel#kitThumbnail { background: %1; border-radius: 8px; }"_s.arg(
                        palette.fill.name(QColor::HexArgb)));
                placeholder->setPixmap(
                    iconPixmap(u"image"_s, palette.secondaryText, 20, devicePixelRatioF()));
                thumbnail = placeholder;
            }
            // Set after the branches for both kinds of thumbnail; the placeholder's style rule
            // depends on this name.
            thumbnail->setObjectName(u"kitThumbnail"_s);
            thumbnail->setFixedSize(40, 40);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(plainLabel(kit.project.projectName().value_or(QString()), 15, 600));
            texts->addWidget(secondaryLabel(detailOf(l10n, kit, today), 13));
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            // Only the texts stretch, so long names wrap beside the picture, which stays at the
            // top.
            row->addWidget(thumbnail, 0, Qt::AlignTop);
            row->addLayout(texts, 1);
            column->addLayout(row);
        }
    }
}

} // namespace dazz
