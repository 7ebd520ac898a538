/*
 * Builds the colour view of one kit and publishes it on a stream. refresh() walks the kit's bag
 * records, resolves a colour to its catalogue entry and adds stock, open issue and the other kits
 * that use it. Colours with an open issue go to a flagged list and the rest to titled sections,
 * while a second grouping holds both. From that grouping reviewOf() proposes one drill type that
 * has spares, unless SparesReviewMemory says it was already kept.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "blocs/project_colors_controller.h"
#include "models/drill_type_order.h"
#include "repos/custom_colors_repository.h"
#include "services/color_codes_service.h"
#include "utils/dazz_shared_preferences.h"
#include "utils/fire_and_forget.h"
#include "utils/natural_order.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

constexpr qsizetype kReviewMinimum = 3;

const QString kCustomColorSection = u"Custom Color"_s;

std::optional<OtherKitsGroup> groupOf(ProjectStatusTypes status)
{
    switch (status) {
    case ProjectStatusTypes::ReceivedNotStarted:
        return OtherKitsGroup::NotStarted;
    case ProjectStatusTypes::Started:
    case ProjectStatusTypes::OnHold:
        return OtherKitsGroup::InProgress;
    case ProjectStatusTypes::CompletedKept:
    case ProjectStatusTypes::CompletedSold:
    case ProjectStatusTypes::CompletedGifted:
        return OtherKitsGroup::Finished;
    case ProjectStatusTypes::Abandoned:
        return OtherKitsGroup::Abandoned;
    case ProjectStatusTypes::WishList:
    case ProjectStatusTypes::NotReceived:
        break;
    }
    return std::nullopt;
}

// The kit itself is recognised by its document id and left out; so are kits for which groupOf()
// has no group, such as those not received yet.
QList<OtherKit> otherKitsOf(ProjectsRepository &projects, const Project &kit, const QString &id)
{
    QList<OtherKit> kits;
    for (const Project &candidate : projects.getProjectsForColor(id, kit.drillType())) {
        const auto group = groupOf(candidate.status());
        if (!group || candidate.isWishList() || candidate.documentID() == kit.documentID())
            continue;
        double leftovers = 0;
        if (candidate.leftovers())
            leftovers = candidate.leftovers()->bags().value(id).value_or(0);
        kits.append(OtherKit{candidate, *group, leftovers});
    }
    const auto finishedAt = [](const OtherKit &k) {
        return k.project.dateFinished() ? k.project.dateFinished()->microsecondsSinceEpoch() : 0;
    };
    // The declaration order of OtherKitsGroup decides first, so reordering that enum reorders the
    // list. Finished kits then run from newest to oldest, those without a date counting as 0;
    // remaining ties go by name.
    std::stable_sort(kits.begin(), kits.end(), [&](const OtherKit &a, const OtherKit &b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.group == OtherKitsGroup::Finished && finishedAt(a) != finishedAt(b))
            return finishedAt(a) > finishedAt(b);
        return naturalLess(a.project.projectName().value_or(QString()),
                           b.project.projectName().value_or(QString()));
    });
    return kits;
}

struct Group
{
    QString title;
    QList<ProjectColor> colors;
};

void appendTo(QList<Group> &groups, const QString &title, const ProjectColor &color)
{
    for (Group &group : groups) {
        if (group.title == title) {
            group.colors.append(color);
            return;
        }
    }
    groups.append(Group{title, {color}});
}

QList<ProjectColorsSection> sectionsOf(const QList<Group> &groups)
{
    QList<ProjectColorsSection> sections;
    for (const Group &group : groups) {
        // a list stored before codes sorted by value (or brought in by sync) still shows
        // 415 before 3799; a list in order stays as it is
        QList<ProjectColor> colors = group.colors;
        std::stable_sort(colors.begin(), colors.end(), [](const auto &a, const auto &b) {
            return colorIdLess(a.item.colorId, b.item.colorId);
        });
        sections.append(ProjectColorsSection{group.title, std::move(colors)});
    }
    // QString's operator< compares code units, which is the order wanted here
    std::stable_sort(sections.begin(),
                     sections.end(),
                     [](const ProjectColorsSection &a, const ProjectColorsSection &b) {
                         // The custom section goes first whatever its title: "b", "Custom Color",
                         // "A" come out as "Custom Color", "A", "b".
                         const bool aCustom = a.title == kCustomColorSection;
                         const bool bCustom = b.title == kCustomColorSection;
                         if (aCustom != bCustom)
                             return aCustom;
                         return a.title < b.title;
                     });
    return sections;
}

std::optional<SparesReview>
reviewOf(const QList<Group> &groups, const Project &kit, const SparesReviewMemory &memory)
{
    // Indexed by the enum value of the type. kDrillTypes[picked] below maps the index back, so
    // that array must list the types in enum order, starting at 0.
    std::array<QList<ProjectColor>, kDrillTypes.size()> byType;
    for (const Group &group : groups) {
        for (const ProjectColor &color : group.colors) {
            // Some stock of the kit's own type is enough to leave the colour out, even if an issue
            // asks for more and sparesHint() would still name a type.
            if (color.bagsInStock > 0)
                continue;
            if (const auto hint = color.sparesHint())
                byType[static_cast<std::size_t>(hint->drillType)].append(color);
        }
    }
    std::size_t picked = 0;
    // Strictly greater keeps the earlier type on a tie: sizes 2, 4, 4 pick index 1.
    for (std::size_t i = 1; i < byType.size(); ++i) {
        if (byType[i].size() > byType[picked].size())
            picked = i;
    }
    if (byType[picked].size() < kReviewMinimum)
        return std::nullopt;
    const DrillType type = kDrillTypes[picked];
    // Only the largest type is checked: once it is kept, no runner-up is offered. A kit without a
    // document id has nothing to look up, so its review can still appear.
    if (kit.documentID() && memory.isKept(*kit.documentID(), type))
        return std::nullopt;
    return SparesReview{type, byType[picked]};
}

} // namespace

std::optional<SparesOfType> ProjectColor::sparesHint() const
{
    // An issue with a stated amount needs that much stock: 2 bags short with 1 in stock is not
    // met. Without an issue, or with one that states no amount, anything above 0 will do.
    const bool met =
        issue && issue->bagsShort() ? bagsInStock >= *issue->bagsShort() : bagsInStock > 0;
    if (met)
        return std::nullopt;
    std::optional<SparesOfType> best;
    for (const SparesOfType &entry : spares) {
        if (!best || entry.bags > best->bags)
            best = entry;
    }
    return best;
}

bool ProjectColor::sparesCoverIssue() const
{
    return issue && bagsInStock >= issue->bagsShort().value_or(1);
}

double ProjectColor::bagsToTake() const
{
    if (!issue)
        return 0;
    // A missing amount counts as 1 bag, and the result is capped by the stock: 2 short with 0.5 in
    // stock gives 0.5, no amount with 3 in stock gives 1.
    return std::min(issue->bagsShort().value_or(1), bagsInStock);
}

QString ProjectColor::displayCode() const
{
    return item.colorCode.value_or(item.colorId);
}

double SparesReview::bagsOf(const ProjectColor &color) const
{
    for (const SparesOfType &entry : color.spares) {
        if (entry.drillType == drillType)
            return entry.bags;
    }
    return 0;
}

QList<ProjectColor> ProjectColorsState::colors() const
{
    // A colour must stand in either flagged or sections: one in both would appear twice here and
    // count twice in colorCount().
    QList<ProjectColor> all = flagged;
    for (const ProjectColorsSection &section : sections)
        all.append(section.colors);
    return all;
}

qsizetype ProjectColorsState::colorCount() const
{
    qsizetype count = flagged.size();
    for (const ProjectColorsSection &section : sections)
        count += section.colors.size();
    return count;
}

std::optional<ProjectColor> ProjectColorsState::colorById(const QString &colorId) const
{
    for (const ProjectColor &color : flagged) {
        if (color.item.colorId == colorId)
            return color;
    }
    for (const ProjectColorsSection &section : sections) {
        for (const ProjectColor &color : section.colors) {
            if (color.item.colorId == colorId)
                return color;
        }
    }
    return std::nullopt;
}

SparesReviewMemory::SparesReviewMemory(DazzSharedPreferences *preferences)
    : m_preferences(preferences)
{}

bool SparesReviewMemory::isKept(const QString &projectId, DrillType drillType) const
{
    // Without preferences nothing is remembered: this answers false and keep() does nothing.
    return m_preferences && m_preferences->sparesReviewKept(projectId, rawStringValue(drillType));
}

void SparesReviewMemory::keep(const QString &projectId, DrillType drillType) const
{
    if (!m_preferences)
        return;
    // the in-memory list changes at once; only the write to storage runs on
    fireAndForget(m_preferences->markSparesReviewKept(projectId, rawStringValue(drillType)),
                  u"keep reviewed spares"_s);
}

void ProjectColorsController::refresh(const Project &kit)
{
    if (m_stream.isClosed())
        return;
    QList<Group> all;
    QList<Group> plain;
    QList<ProjectColor> flagged;
    for (const BagsRequiredRecord &record : kit.bagsRequired()) {
        const QString &id = record.colorId();
        std::optional<QString> catalogue;
        std::optional<ColorCodeItem> item;
        if (isColorIdForCustomColor(id)) {
            catalogue = kCustomColorSection;
            item = m_services.customColors->colorById(id);
        } else if (m_services.colorCodes->isLoaded()) {
            catalogue = m_services.colorCodes->catalogueNameByColorId(id);
            item = m_services.colorCodes->colorById(id);
        }
        // A colour that cannot be resolved is left out. Until the colour codes are loaded that
        // holds for every colour that is not custom, so another refresh is needed after loading.
        if (!catalogue || !item)
            continue;
        ProjectColor color;
        color.item = *item;
        color.catalogueName = *catalogue;
        const auto stock = m_services.stock->getStockRecordOrNull(id);
        color.bagsInStock = stock ? stock->bagsLeft(kit.drillType()) : 0;
        for (const DrillType type : kDrillTypes) {
            // The kit's own type is already counted in bagsInStock. The stock test also guards the
            // dereference below, so a colour without a stock record ends up with no spares.
            if (type == kit.drillType() || !stock)
                continue;
            const double bags = stock->bagsLeft(type);
            if (bags > 0) // NaN is not above 0
                color.spares.append(SparesOfType{type, bags});
        }
        color.bagsRequired = record.bagsRequired();
        color.issue = kit.openIssueOf(id);
        color.otherKits = otherKitsOf(*m_services.projects, kit, id);
        appendTo(all, color.catalogueName, color);
        if (color.issue)
            flagged.append(color);
        else
            appendTo(plain, color.catalogueName, color);
    }
    // Each colour in this list has an issue, which the dereference needs; the oldest flag comes
    // first.
    std::stable_sort(flagged.begin(), flagged.end(), [](const auto &a, const auto &b) {
        return a.issue->flaggedAt() < b.issue->flaggedAt();
    });
    ProjectColorsState state{kit, flagged, sectionsOf(plain), sectionsOf(all), {}};
    state.review = reviewOf(all, kit, m_memory);
    // An equal state is not published again, so listeners hear of real changes only. hasValue() is
    // asked first because the stream may still be empty.
    if (m_stream.hasValue() && m_stream.value() == state)
        return;
    m_stream.add(std::move(state));
}

} // namespace dazz
