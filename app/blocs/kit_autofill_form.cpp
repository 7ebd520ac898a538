/*
 * Puts looked-up kit details into the editor's form without replacing the user's own entries, and
 * can take them out again. apply writes what the take rules allow, reads each value back into
 * m_filled and marks the field; refused ones go to m_skipped. editorChanged later compares marked
 * fields with m_filled and drops the mark where they differ, so takeBack clears only what still
 * stands as written. The cover runs apart as a coroutine that checks after each wait, by m_life,
 * m_coverRun and m_disposed, whether its result still counts.
 */
#include "blocs/kit_autofill_form.h"

#include <cmath>

#include "blocs/project_editor_controller.h"
#include "models/currency.h"
#include "services/kit_autofill/kit_autofill_fetcher.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// The form's own writes must not read back as the user's edits, also when a write throws.
class Applying
{
public:
    explicit Applying(bool &flag)
        : m_flag(flag)
    {
        m_flag = true;
    }

    // Sets false instead of restoring the earlier value, so these scopes must not nest: an inner
    // one would end the outer one's protection.
    ~Applying() { m_flag = false; }

    Applying(const Applying &) = delete;
    Applying &operator=(const Applying &) = delete;

private:
    bool &m_flag;
};

// Size needs two text fields, price also has a currency, and shape, coverage and cover are no text
// at all, so these get nullopt and takeBack and valueOf handle them separately.
std::optional<ProjectTextField> textPlace(KitAutofillField field)
{
    switch (field) {
    case KitAutofillField::Name:
        return ProjectTextField::ProjectName;
    case KitAutofillField::Artist:
        return ProjectTextField::ArtistName;
    case KitAutofillField::Shop:
        return ProjectTextField::ObtainedFrom;
    case KitAutofillField::Link:
        return ProjectTextField::ObtainedFromUrl;
    case KitAutofillField::Colors:
        return ProjectTextField::NumberOfColors;
    case KitAutofillField::Drills:
        return ProjectTextField::NumberOfDrills;
    default:
        return std::nullopt;
    }
}

} // namespace

// The shape and coverage found here stand for "untouched": a choice has no empty text to test, so
// apply accepts one that still equals its first value, and takeBack returns to it.
KitAutofillForm::KitAutofillForm(ProjectEditorController &editor,
                                 std::shared_ptr<KitAutofillPages> pages,
                                 QString coverFolder,
                                 std::function<void()> coverEnded)
    : m_editor(editor)
    , m_pages(std::move(pages))
    , m_coverFolder(std::move(coverFolder))
    , m_coverEnded(std::move(coverEnded))
    , m_initialShape(editor.edited().drillType())
    , m_initialCoverage(editor.edited().fullOrPartialDrillType())
{}

QString KitAutofillForm::numberText(double value)
{
    // Only a finite whole number below 1e15 is cast, which keeps it well inside qint64: 30.0 gives
    // "30", while 30.5 falls through to the line below.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool KitAutofillForm::takes(std::initializer_list<ProjectTextField> places,
                            KitAutofillField field) const
{
    if (m_marked.contains(field))
        return true;
    // The places count as one: with width "30" and an empty height the joined text is "30", so the
    // size is refused instead of half overwritten.
    QString joined;
    for (const ProjectTextField place : places)
        joined += m_editor.textOf(place);
    return joined.trimmed().isEmpty();
}

SizeMeasureUnit KitAutofillForm::formUnit() const
{
    const auto &dimensions = m_editor.edited().dimensions();
    return dimensions ? dimensions->measureUnit() : SizeMeasureUnit::Cm;
}

// Needs both m_cm and m_in set, as it dereferences one without a test. The unit is kept so that
// editorChanged can tell when the form has moved to another one.
void KitAutofillForm::writeSize()
{
    m_sizeUnit = formUnit();
    const KitAutofillSize size = m_sizeUnit == SizeMeasureUnit::Inch ? *m_in : *m_cm;
    m_editor.fillText(ProjectTextField::Width, numberText(size.width));
    m_editor.fillText(ProjectTextField::Height, numberText(size.height));
}

bool KitAutofillForm::priceAllowed(const QString &currency) const
{
    if (!takes({ProjectTextField::Cost}, KitAutofillField::Price))
        return false;
    // A currency the fill itself picked may be replaced by a later fill. This test comes before
    // the editor's, so such a pick is not taken for the user's.
    if (currency == m_editor.currencyShown().code() || m_currencyPicked)
        return true;
    if (m_editor.currencyPicked())
        return false;
    // a price in another currency would change what the other money fields mean
    for (const ProjectTextField other :
         {ProjectTextField::ShippingCost, ProjectTextField::TaxCost, ProjectTextField::SoldPrice}) {
        if (!m_editor.textOf(other).trimmed().isEmpty())
            return false;
    }
    return true;
}

// Absent values are neither written nor skipped. The returned set leaves out the cover, which
// fillCover marks later, once its upload has given an address.
QSet<KitAutofillField> KitAutofillForm::apply(const KitAutofillFields &fields)
{
    QSet<KitAutofillField> now;
    {
        const Applying applying(m_applying);
        const auto text = [&](KitAutofillField field, const std::optional<QString> &value) {
            if (!value)
                return;
            const ProjectTextField place = *textPlace(field);
            if (takes({place}, field)) {
                m_editor.fillText(place, *value);
                now.insert(field);
            } else {
                m_skipped.insert(field);
            }
        };
        const auto count = [](const std::optional<int> &value) {
            return value ? std::optional(QString::number(*value)) : std::nullopt;
        };
        text(KitAutofillField::Name, fields.name);
        text(KitAutofillField::Artist, fields.artist);
        text(KitAutofillField::Shop, fields.shop);
        text(KitAutofillField::Link, fields.link);
        text(KitAutofillField::Colors, count(fields.colors));
        text(KitAutofillField::Drills, count(fields.drills));

        // Both measures are required, since a later unit switch makes writeSize use the other one.
        if (fields.cm && fields.in) {
            if (takes({ProjectTextField::Width, ProjectTextField::Height},
                      KitAutofillField::Size)) {
                m_cm = fields.cm;
                m_in = fields.in;
                writeSize();
                now.insert(KitAutofillField::Size);
            } else {
                m_skipped.insert(KitAutofillField::Size);
            }
        }

        // With the section hidden, shape and coverage are left alone and not counted as skipped.
        if (m_editor.showsProjectDetailsSection()) {
            if (fields.shape) {
                if (m_marked.contains(KitAutofillField::Shape)
                    || m_editor.edited().drillType() == m_initialShape) {
                    const DrillType shape = *fields.shape == KitAutofillShape::Round
                                                ? DrillType::Round
                                                : DrillType::Square;
                    m_editor.updateEditedProject(m_editor.edited().copyWith({.drillType = shape}));
                    now.insert(KitAutofillField::Shape);
                } else {
                    m_skipped.insert(KitAutofillField::Shape);
                }
            }
            if (fields.coverage) {
                if (m_marked.contains(KitAutofillField::Coverage)
                    || m_editor.edited().fullOrPartialDrillType() == m_initialCoverage) {
                    const FullOrPartialDrillType coverage =
                        *fields.coverage == KitAutofillCoverage::Full
                            ? FullOrPartialDrillType::Full
                            : FullOrPartialDrillType::Partial;
                    m_editor.updateEditedProject(
                        m_editor.edited().copyWith({.fullOrPartialDrillType = coverage}));
                    now.insert(KitAutofillField::Coverage);
                } else {
                    m_skipped.insert(KitAutofillField::Coverage);
                }
            }
        }

        if (fields.amount && fields.currency) {
            if (priceAllowed(*fields.currency)) {
                m_editor.fillText(ProjectTextField::Cost, numberText(*fields.amount));
                if (*fields.currency != m_editor.currencyShown().code()) {
                    m_editor.pickCurrency(Currency::fromCode(*fields.currency), u"autofill"_s);
                    m_currencyPicked = true;
                }
                now.insert(KitAutofillField::Price);
            } else {
                m_skipped.insert(KitAutofillField::Price);
            }
        }
    }
    // Values are read back after all the writes because a price's text includes the currency,
    // which is picked after the cost is filled. A field skipped by an earlier fill stops being
    // skipped once it is written.
    for (const KitAutofillField field : now) {
        m_filled.insert(field, valueOf(field));
        m_skipped.remove(field);
    }
    m_marked.unite(now);
    if (fields.coverUrl)
        fireAndForget(fillCover(*fields.coverUrl), u"kit autofill cover"_s);
    return now;
}

QCoro::Task<> KitAutofillForm::fillCover(QString url)
{
    const bool wasMarked = m_marked.contains(KitAutofillField::Cover);
    const bool hasPicture = m_editor.imageEditState().value() != ProjectImageEditState::ImageNotSet;
    // One cover at a time: a request made while another is loading is dropped, and a picture the
    // fill did not set is kept.
    if (m_coverLoading || (!wasMarked && hasPicture)) {
        if (!wasMarked)
            m_skipped.insert(KitAutofillField::Cover);
        co_return;
    }
    // Taken before the first wait, because the form may be gone afterwards. For that reason the
    // conditions below test alive before any member, and the shared pointer keeps the pages object
    // through the download.
    const OwnerGuard alive(m_life);
    const int run = m_coverRun;
    const std::shared_ptr<KitAutofillPages> pages = m_pages;
    m_coverLoading = true;
    std::optional<QString> address;
    try {
        const std::optional<QString> file = co_await pages->downloadCover(url, m_coverFolder);
        // A picture may have been set during the download, so its state is checked again before
        // uploading.
        if (file && alive && run == m_coverRun && !m_disposed
            && (wasMarked
                || m_editor.imageEditState().value() == ProjectImageEditState::ImageNotSet)) {
            m_coverUploading = true;
            address = co_await m_editor.uploadImage(*file);
        }
    } catch (const std::exception &error) {
        logger().warning(u"Kit autofill: the cover was not set: "_s + describeException(error));
    }
    // A stale run must not touch the flags, which may by now belong to a newer fill.
    if (!alive || run != m_coverRun || m_disposed)
        co_return;
    m_coverLoading = false;
    m_coverUploading = false;
    if (address) {
        m_filled.insert(KitAutofillField::Cover, *address);
        m_marked.insert(KitAutofillField::Cover);
    }
    if (m_coverEnded)
        m_coverEnded();
}

bool KitAutofillForm::editorChanged()
{
    if (m_applying || m_disposed || m_marked.isEmpty())
        return false;
    // A unit switch carries an untouched size along: if the texts still equal the numbers written
    // for the old unit, the other measure replaces them. An edited size is left as it is and loses
    // its mark below.
    if (m_marked.contains(KitAutofillField::Size) && formUnit() != m_sizeUnit && m_cm && m_in) {
        const KitAutofillSize written = m_sizeUnit == SizeMeasureUnit::Inch ? *m_in : *m_cm;
        if (m_editor.textOf(ProjectTextField::Width) == numberText(written.width)
            && m_editor.textOf(ProjectTextField::Height) == numberText(written.height)) {
            {
                const Applying applying(m_applying);
                writeSize();
            }
            // The recorded text includes the unit, so without this update the mark would be lost.
            m_filled.insert(KitAutofillField::Size, valueOf(KitAutofillField::Size));
        }
    }
    // Only marked fields are tested, so retyping the same text does not bring a lost mark back.
    // m_filled keeps the entry, and details still counts it.
    QSet<KitAutofillField> still;
    for (const KitAutofillField field : std::as_const(m_marked)) {
        if (valueOf(field) == m_filled.value(field))
            still.insert(field);
    }
    if (still == m_marked)
        return false;
    m_marked = still;
    if (!m_marked.contains(KitAutofillField::Price))
        m_currencyPicked = false;
    return true;
}

// Fields whose mark has gone keep the user's edits. This does not advance m_coverRun: a download
// under way still counts as current unless the caller also uses dropCoverRun.
void KitAutofillForm::takeBack()
{
    {
        const Applying applying(m_applying);
        for (const KitAutofillField field : kKitAutofillFields) {
            if (!m_marked.contains(field))
                continue;
            if (const auto place = textPlace(field)) {
                m_editor.fillText(*place, QString());
                continue;
            }
            switch (field) {
            case KitAutofillField::Size:
                m_editor.fillText(ProjectTextField::Width, QString());
                m_editor.fillText(ProjectTextField::Height, QString());
                break;
            case KitAutofillField::Price:
                m_editor.fillText(ProjectTextField::Cost, QString());
                if (m_currencyPicked)
                    m_editor.forgetCurrencyPick();
                break;
            case KitAutofillField::Shape:
                m_editor.updateEditedProject(
                    m_editor.edited().copyWith({.drillType = m_initialShape}));
                break;
            case KitAutofillField::Coverage:
                m_editor.updateEditedProject(
                    m_editor.edited().copyWith({.fullOrPartialDrillType = m_initialCoverage}));
                break;
            case KitAutofillField::Cover:
                m_editor.removeCover();
                break;
            default:
                break;
            }
        }
        // the upload's answer must not land as the kit's cover after the fill went
        if (m_coverUploading)
            m_editor.removeCover();
    }
    m_marked.clear();
    m_filled.clear();
    m_skipped.clear();
    m_cm.reset();
    m_in.reset();
    m_sizeUnit = SizeMeasureUnit::Cm;
    m_currencyPicked = false;
    m_coverLoading = false;
    m_coverUploading = false;
}

// Gives the one text per field that apply records and editorChanged compares. A cost of "12.5" in
// USD gives "12.5 USD", so changing the currency alone also ends the price's mark.
QString KitAutofillForm::valueOf(KitAutofillField field) const
{
    if (const auto place = textPlace(field))
        return m_editor.textOf(*place);
    const Project &kit = m_editor.edited();
    switch (field) {
    case KitAutofillField::Size: {
        const QString width = m_editor.textOf(ProjectTextField::Width).trimmed();
        const QString height = m_editor.textOf(ProjectTextField::Height).trimmed();
        if (width.isEmpty() && height.isEmpty())
            return QString();
        return width + u" x "_s + height + u' ' + rawStringValue(formUnit());
    }
    case KitAutofillField::Shape:
        return rawStringValue(kit.drillType());
    case KitAutofillField::Coverage:
        return rawStringValue(kit.fullOrPartialDrillType());
    case KitAutofillField::Price: {
        const QString cost = m_editor.textOf(ProjectTextField::Cost).trimmed();
        return cost.isEmpty() ? QString() : cost + u' ' + m_editor.currencyShown().code();
    }
    case KitAutofillField::Cover:
        return kit.imageUrl().value_or(QString());
    default:
        return QString();
    }
}

int KitAutofillForm::details() const
{
    // Five filled values and a first cover loading make 6. When the cover lands, its own entry
    // replaces the extra one; if it fails, the total returns to 5.
    return int(m_filled.size()) + (m_coverLoading ? 1 : 0);
}

} // namespace dazz
