/*
 * Shows and runs the phone's kit editor. The constructor makes the controller, the text bindings
 * and an optional autofill, bundles them into a context, and builds either the short first-kit
 * form or the folding section cards; the short form can later be swapped for the cards. Edits go
 * to the controller, whose streams drive the status chips, the currency and the stars. A
 * successful save, a close or a delete hands one result to the flow; m_reported marks the outcome
 * as settled, while m_saving and m_asking hold back overlapping actions.
 */
#include "mobile/editor/project_editor_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/kit_autofill_controller.h"
#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_columns.h"
#include "desktop/editor/editor_slots.h"
#include "desktop/editor/project_editor_text_bindings.h"
#include "desktop/kit_autofill/desktop_kit_autofill_bar.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/filters/filter_page_parts.h"
#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_overlays.h"
#include "models/labels/status_localizations.h"
#include "overlays/desktop_overlays.h"
#include "overlays/message_dialog.h"
#include "overlays/overlay_route.h"
#include "overlays/snack_bar.h"
#include "repos/projects_repository.h"
#include "services/feature_flags.h"
#include "services/projects_flow.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"
#include "utils/feature_flag_source.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "widgets/flow_layout.h"
#include "widgets/star_rating.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

using F = ProjectTextField;
using Section = ProjectEditorPage::Section;

// The order here is the order of the chips on the short form; the redraw pairs chip and status by
// index, so both must come from this one list.
constexpr std::array kFirstKitStatuses{ProjectStatusTypes::NotReceived,
                                       ProjectStatusTypes::ReceivedNotStarted,
                                       ProjectStatusTypes::Started,
                                       ProjectStatusTypes::CompletedKept};
constexpr int kRatingStarSize = 32;
constexpr int kMenuWidth = 160;

// The keyboard's next key, field by field; none ends the chain (the done key).
std::optional<ProjectTextField> nextField(ProjectTextField field)
{
    // Two chains come out of this: ProjectName runs on to TaxCost, which ends in the default, and
    // SoldPrice leads to Notes. A field added to the form ends the chain unless it gets a case
    // here.
    switch (field) {
    case F::ProjectName:
        return F::Width;
    case F::Width:
        return F::Height;
    case F::Height:
        return F::NumberOfColors;
    case F::NumberOfColors:
        return F::NumberOfDrills;
    case F::NumberOfDrills:
        return F::ArtistName;
    case F::ArtistName:
        return F::ObtainedFrom;
    case F::ObtainedFrom:
        return F::ObtainedFromUrl;
    case F::ObtainedFromUrl:
        return F::Cost;
    case F::Cost:
        return F::ShippingCost;
    case F::ShippingCost:
        return F::TaxCost;
    case F::SoldPrice:
        return F::Notes;
    default:
        return std::nullopt;
    }
}

// The section autofill opens for a filled field; none for the basic info.
std::optional<Section> sectionOf(KitAutofillField field)
{
    // Details can be returned even when the page has no such card, as for a new wishlist item;
    // onFilled tests for the missing card.
    switch (field) {
    case KitAutofillField::Shop:
    case KitAutofillField::Link:
    case KitAutofillField::Price:
        return Section::Purchase;
    case KitAutofillField::Shape:
    case KitAutofillField::Coverage:
        return Section::Details;
    default:
        return std::nullopt;
    }
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    setSurface(line, u"divider"_s);
    line->setFixedHeight(1);
    return line;
}

// The layout itself adds no margins, because MobileEditorSection sets them on the body widget and
// the short form's card has its own.
QVBoxLayout *column(QWidget *widget, int spacing = 12)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Drops the upload's result so that it can be passed to fireAndForget as a plain task. The upload
// is taken by value and so lives in this coroutine's frame until it finishes.
QCoro::Task<> uploadTask(QCoro::Task<std::optional<QString>> upload)
{
    co_await std::move(upload);
}

} // namespace

// A card with a header button that shows or hides its body. The body must not be null, and the
// card becomes its parent. A tap on the header changes the state and emits toggledByUser, whereas
// setOpen called from code emits nothing.
MobileEditorSection::MobileEditorSection(const QString &objectName,
                                         const QString &iconName,
                                         QWidget *body,
                                         QWidget *parent)
    : QWidget(parent)
    , m_header(new QToolButton(this))
    , m_chevron(new QLabel(m_header))
    , m_body(body)
{
    setObjectName(objectName);
    setSurface(this, u"card"_s);
    setAttribute(Qt::WA_StyledBackground);
    m_header->setObjectName(u"sectionHeader"_s);
    m_header->setAutoRaise(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setMinimumHeight(52);
    m_header->setCursor(Qt::PointingHandCursor);
    setTextRole(m_header, TextRole::TitleSmall);
    setThemedIcon(m_header, iconName, Tone::Primary, 22);
    auto *chevronRow = new QHBoxLayout(m_header);
    chevronRow->setContentsMargins(0, 0, 12, 0);
    chevronRow->addStretch(1);
    chevronRow->addWidget(m_chevron);
    body->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(body);
    body->setContentsMargins(12, 4, 12, 16);
    // The state is changed before the signal goes out, so listeners get the new value: a tap on a
    // closed card emits true.
    connect(m_header, &QToolButton::clicked, this, [this] {
        setOpen(!m_open);
        Q_EMIT toggledByUser(m_open);
    });
    // Puts body, chevron and m_open in step from the start; buildSections then applies the state
    // the page remembers.
    setOpen(false);
}

void MobileEditorSection::setTitle(const QString &title)
{
    // "Notes & Rating": no mnemonic
    m_header->setText(QString(title).replace(u'&', u"&&"_s));
    // The accessible name takes the plain title, since the doubled ampersand means a literal one
    // only in the button's text.
    m_header->setAccessibleName(title);
}

void MobileEditorSection::setOpen(bool open)
{
    // The state is kept in a member because the body's own isVisible() would also be false
    // whenever the page around it is hidden.
    m_open = open;
    m_body->setVisible(open);
    setThemedIcon(m_chevron, open ? u"expand_less"_s : u"expand_more"_s, Tone::Muted, 22);
}

// The order of construction matters. The bindings dereference m_controller in the initialiser
// list, so it must be declared before them in the class, and makeController must not return null.
// The autofill then needs the controller, the context needs all three, and build() needs the
// context.
ProjectEditorPage::ProjectEditorPage(const EditorControllerFactory &makeController,
                                     const EditorAutofillFactory &makeAutofill,
                                     bool firstKit,
                                     ProjectEditorPageServices services,
                                     QWidget *parent)
    : QWidget(parent)
    , m_controller(makeController())
    , m_bindings(std::make_unique<ProjectEditorTextBindings>(*m_controller))
    , m_services(std::move(services))
    , m_firstKit(firstKit)
{
    setObjectName(u"projectEditorPage"_s);
    // the page holds the focus until the user picks a field
    setFocusPolicy(Qt::StrongFocus);
    const bool stored = m_controller->syncedProjectIsPresent();
    // The short form is for a first kit that is not stored yet; a stored kit gets the section
    // cards even when firstKit is set.
    m_short = firstKit && !stored;
    // One flag per section, indexed by the Section value. A new kit starts as {true, false, false,
    // false}, with just the basic info open, and a stored one with all four open.
    m_sectionOpen = {true, stored, stored, stored};
    // Autofill is optional twice over: the factory may be empty, and it may return null. Later
    // code therefore tests m_autofill before each use.
    if (!stored && makeAutofill) {
        m_autofill = makeAutofill(*m_controller);
        if (m_autofill) {
            connect(m_autofill.get(),
                    &KitAutofillController::fieldsFilled,
                    this,
                    [this](const QSet<KitAutofillField> &fields) { onFilled(fields); });
        }
    }
    // This has to happen before build(), which hands the date picker from m_services.input to the
    // date tiles.
    m_services.input = withSystemInput(std::move(m_services.input), m_services.locale);
    // The context is given objects that the page owns or was handed, and the autofill, flags,
    // flow, tags and projects pointers in it may be null.
    m_context = std::make_unique<EditorContext>(EditorContext{*m_controller,
                                                              *m_bindings,
                                                              m_services.locale,
                                                              m_autofill.get(),
                                                              m_services.flags,
                                                              m_services.flow,
                                                              m_services.tags,
                                                              m_services.projects});
    // The widgets must exist before renderTexts(), which uses the bar and its close and save
    // buttons without a null test.
    build();
    connect(&m_services.locale, &LocaleService::changed, this, [this] { renderTexts(); });
    renderTexts();
}

// Tears down from the users to what they use: the cancel is reported while the controller still
// works, the page's follows are cancelled, then the autofill is cut off and disposed before the
// controller it was made over. The flow is not called from here; only requestClose tells it about
// a cancel.
ProjectEditorPage::~ProjectEditorPage()
{
    // the back action (or the flow closing the page) counts as a cancel once
    reportCancel();
    m_currencyFollow.cancel();
    m_statusFollow.cancel();
    if (m_autofill) {
        disconnect(m_autofill.get(), nullptr, this, nullptr);
        m_autofill->dispose();
    }
    m_controller->dispose();
    m_bindings->dispose();
}

void ProjectEditorPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // a new theme: the glyphs are drawn in its colours
    if (event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        refreshThemedIcons(*this);
    }
}

// Without a flag service each flag reads as off, so the features behind them stay hidden.
bool ProjectEditorPage::flagOn(QStringView flag) const
{
    return m_services.flags && m_services.flags->isOn(flag.toString());
}

// Null while the short form is shown, since no cards exist yet, and null for Details when
// buildSections left that card out.
MobileEditorSection *ProjectEditorPage::section(Section section) const
{
    return m_sections.at(std::size_t(section));
}

// Answers from the remembered flag and not from the card, so it also works while the short form is
// shown.
bool ProjectEditorPage::isSectionOpen(Section section) const
{
    return m_sectionOpen.at(std::size_t(section));
}

// Null for a field that has not been built; on the short form only ProjectName has a box.
EditorTextField *ProjectEditorPage::field(ProjectTextField field) const
{
    return m_fields.at(std::size_t(field));
}

// Lays out what both forms share: the bar, the scroll area, the autofill strip, the slot for the
// form and the first-kit save button. The form goes in last, because its builders add their
// widgets to m_form.
void ProjectEditorPage::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new MobileAppBar(false, this);
    m_close = m_bar->addLeadingAction(u"editorClose"_s, u"close"_s);
    m_check = m_bar->addAction(u"editorSave"_s, u"check"_s);
    // The menu is there only for a kit with a document id, as its one entry deletes the kit;
    // requestDelete tests the id again when the entry is used.
    if (m_controller->edited().documentID()) {
        m_menu = m_bar->addAction(u"editorMenu"_s, u"more_vert"_s);
        connect(m_menu, &QToolButton::clicked, this, [this] {
            // the menu's one entry
            const OverlayBuilder builder = [this]() -> QWidget * {
                auto *entry = new QPushButton(m_services.locale.localizations().deleteText());
                entry->setObjectName(u"editorDeleteEntry"_s);
                setButtonVariant(entry, ButtonVariant::Text);
                setTone(entry, Tone::Error);
                setThemedIcon(entry, u"delete_outline"_s, Tone::Error, 20);
                // Closes the popover with the value true, which is what the await further down
                // receives as its pick.
                QObject::connect(
                    entry, &QPushButton::clicked, entry, [entry] { popRoute(entry, true); });
                // the popover is placed by its content's size: the entry fills the card
                entry->setMinimumWidth(kMenuWidth - 2);
                auto *card = new DesktopPopoverCard(kMenuWidth, entry);
                card->setObjectName(u"editorMenuPopover"_s);
                return card;
            };
            // The page may be destroyed while the popover is open. Guard, anchor and builder are
            // passed as parameters because a coroutine copies those into its frame, while a
            // lambda's captures would be gone with the temporary lambda once it suspends.
            QPointer<ProjectEditorPage> self(this);
            fireAndForget(
                [](QPointer<ProjectEditorPage> page,
                   QWidget *anchor,
                   OverlayBuilder menu) -> QCoro::Task<> {
                    const std::optional<bool> picked =
                        co_await showDesktopPopover<bool>(anchor, menu);
                    // An empty pick is handled like false: nothing is deleted.
                    if (page && picked && *picked)
                        page->requestDelete();
                }(self, m_menu, builder),
                u"kit editor menu"_s);
        });
    }
    layout->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"editorScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setObjectName(u"editorContent"_s);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(12, 12, 12, 24);
    body->setSpacing(12);
    // The strip may be null, in which case no row is added. It sits outside m_form, so it stays in
    // place when the short form gives way to the cards.
    if (QWidget *strip = desktopKitAutofillBar(*m_context)) {
        // a phone has no keyboard to paste with
        if (auto *bar = qobject_cast<DesktopKitAutofillBar *>(strip))
            bar->setPasteKeyShown(false);
        body->addWidget(strip);
    }
    // The slot that holds either the short form's card and button or the section cards;
    // leaveShortForm swaps its content without touching what is above or below.
    m_form = new QVBoxLayout;
    m_form->setSpacing(12);
    body->addLayout(m_form);
    // This depends on m_firstKit and not on m_short, so the large save button remains after the
    // short form is left. It does the same as the check mark in the bar.
    if (m_firstKit) {
        m_save = new QPushButton(content);
        m_save->setObjectName(u"editorSaveButton"_s);
        m_save->setMinimumHeight(48);
        setButtonVariant(m_save, ButtonVariant::Primary);
        connect(m_save, &QPushButton::clicked, this, [this] { requestSave(); });
        body->addWidget(m_save);
    }
    body->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    if (m_short)
        buildShortForm();
    else
        buildSections();

    m_messages = new SnackBarHost(this);
    connect(m_close, &QToolButton::clicked, this, [this] { requestClose(); });
    connect(m_check, &QToolButton::clicked, this, [this] { requestSave(); });
}

// Makes the box for one field, wires its label and autofill mark, and records it in m_fields,
// where validation and the focus chain look it up. Fields without a recorded box are skipped by
// both.
EditorTextField *ProjectEditorPage::makeField(QWidget *parent, ProjectTextField field, bool prefix)
{
    auto *box = new EditorTextField(*m_context, field, prefix, parent);
    // Read once, when the field is built; the label callback keeps this value each time it runs.
    const bool wishlist = m_controller->wishlistMode();
    m_context->onTexts(box, [box, field, wishlist](const AppLocalizations &l10n) {
        box->setLabelText(editorFieldLabel(l10n, field, wishlist));
        if (field == F::Notes)
            box->textEdit()->setPlaceholderText(l10n.notes());
    });
    if (const auto marked = editorAutofillFieldOf(field))
        kitAutofillMarkLabel(*m_context, box->label(), *marked);
    // Only a multi-line field has a text edit. With a line spacing of 20 the box may be from 3 *
    // 20 + 16 = 76 to 10 * 20 + 16 = 216 pixels high.
    if (QPlainTextEdit *text = box->textEdit()) {
        // three to ten lines
        const int line = text->fontMetrics().lineSpacing();
        text->setMinimumHeight(3 * line + 16);
        text->setMaximumHeight(10 * line + 16);
    }
    // ImhNone replaces any input hints the line edit already had, which leaves the keyboard at its
    // normal behaviour for names.
    if (field == F::ProjectName || field == F::ArtistName || field == F::ObtainedFrom)
        box->lineEdit()->setInputMethodHints(Qt::ImhNone);
    // ProjectName is built a second time when the short form is left; the new box then takes the
    // slot, so nothing looks up the old one that is waiting for deletion.
    m_fields.at(std::size_t(field)) = box;
    return box;
}

// Puts a label in front of a control, adding the colon itself: a label of "Status" shows as
// "Status:". Without a mark, as for the status row, the label is not tied to an autofill field.
QWidget *ProjectEditorPage::labeledRow(QWidget *parent,
                                       std::function<QString(const AppLocalizations &)> label,
                                       QWidget *control,
                                       std::optional<KitAutofillField> marked)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto *text = new QLabel(row);
    text->setMinimumWidth(96);
    m_context->onTexts(
        text, [text, label](const AppLocalizations &l10n) { text->setText(label(l10n) + u':'); });
    if (marked)
        kitAutofillMarkLabel(*m_context, text, *marked);
    line->addWidget(text);
    // Callers may pass a control that has no parent yet; from here on the row owns it.
    control->setParent(row);
    line->addWidget(control, 1);
    return row;
}

// Builds the name and the cover for both forms; the short form stops there, and the cards' version
// goes on with size, counts and artist.
QWidget *ProjectEditorPage::basicInfo(QWidget *parent, bool shortForm)
{
    auto *widget = new QWidget(parent);
    QVBoxLayout *layout = column(widget);
    layout->addWidget(makeField(widget, F::ProjectName));
    m_cover = new MobileCoverBlock(
        *m_context, [this] { chooseCoverSource(); }, widget);
    // Must follow the assignment of m_cover, since applyCrop does nothing while that is null.
    applyCrop();
    layout->addWidget(m_cover);
    if (QWidget *hint = kitCoverMatchHint(*m_context))
        layout->addWidget(hint);
    if (shortForm)
        return widget;
    auto *size = new QHBoxLayout;
    size->setSpacing(8);
    size->addWidget(makeField(widget, F::Width), 1, Qt::AlignTop);
    size->addWidget(makeField(widget, F::Height), 1, Qt::AlignTop);
    // level with the boxes under the labels
    auto *unitColumn = new QVBoxLayout;
    unitColumn->setContentsMargins(0, 0, 0, 0);
    // The spacer is the label's height plus 6: a label 18 high pushes the unit dropdown down by
    // 24. The Width field has to be made first, as its box is used here without a null test.
    unitColumn->addSpacing(field(F::Width)->label()->sizeHint().height() + 6);
    unitColumn->addWidget(mobileUnitDropdown(*m_context, widget));
    unitColumn->addStretch(1);
    size->addLayout(unitColumn);
    layout->addLayout(size);
    layout->addWidget(makeField(widget, F::NumberOfColors));
    layout->addWidget(makeField(widget, F::NumberOfDrills));
    layout->addWidget(makeField(widget, F::ArtistName));
    return widget;
}

// Builds the shop, link, price and extra costs. The offer under the link and the note under the
// price are added only when their makers return a widget.
QWidget *ProjectEditorPage::purchase(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    QVBoxLayout *layout = column(widget);
    layout->addWidget(makeField(widget, F::ObtainedFrom));
    EditorTextField *link = makeField(widget, F::ObtainedFromUrl);
    layout->addWidget(link);
    if (QWidget *offer = kitAutofillLinkOffer(*m_context, link->lineEdit()))
        layout->addWidget(offer);

    // the currency button in front of the price box, under the price's label
    EditorTextField *cost = makeField(widget, F::Cost);
    auto *priceLabel = new QLabel(widget);
    setTextRole(priceLabel, TextRole::LabelLarge);
    setTone(priceLabel, Tone::Muted);
    m_context->onTexts(priceLabel, [priceLabel](const AppLocalizations &l10n) {
        priceLabel->setText(l10n.price());
    });
    kitAutofillMarkLabel(*m_context, priceLabel, KitAutofillField::Price);
    // The price has its own label above the whole row, so the one that comes with the box is
    // hidden. Left visible, it would show a second caption and push the box below the currency
    // button.
    cost->label()->hide();
    // level with the currency button
    cost->lineEdit()->setMinimumHeight(44);
    m_currency = new KitCurrencyButton(widget);
    // Taps are ignored while m_asking is set, so a second picker cannot open over the first or
    // over the delete question.
    connect(m_currency, &QAbstractButton::clicked, this, [this] {
        if (!m_asking)
            fireAndForget(pickCurrency(), u"kit editor currency"_s);
    });
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(8);
    priceRow->addWidget(m_currency, 0, Qt::AlignTop);
    priceRow->addWidget(cost, 1, Qt::AlignTop);
    auto *price = new QVBoxLayout;
    price->setSpacing(6);
    price->addWidget(priceLabel);
    price->addLayout(priceRow);
    layout->addLayout(price);
    // Keeps the button on the currency the controller shows, whether it was picked here or changed
    // by other means. The callback uses the page, so the destructor cancels this follow.
    m_currencyFollow = followDistinct(
        m_controller->currencyShownStream(),
        [](const Currency &currency) { return currency; },
        [this](const Currency &currency) {
            if (m_currency)
                m_currency->setCurrency(currency, m_services.locale.localizations());
        });
    if (QWidget *note = kitAutofillPriceNote(*m_context))
        layout->addWidget(note);
    layout->addWidget(makeField(widget, F::ShippingCost, true));
    layout->addWidget(makeField(widget, F::TaxCost, true));
    layout->addWidget(new EditorTotalCost(*m_context, widget));
    return widget;
}

// Builds the kit's type, coverage, status, tags, sale price and dates. The dropdowns are made
// without a parent because labeledRow gives them one.
QWidget *ProjectEditorPage::details(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    QVBoxLayout *layout = column(widget);
    layout->addWidget(labeledRow(
        widget,
        [](const AppLocalizations &l10n) { return l10n.drillType(); },
        mobileDrillTypeDropdown(*m_context, nullptr),
        KitAutofillField::Shape));
    layout->addWidget(labeledRow(
        widget,
        [](const AppLocalizations &l10n) { return l10n.coverage(); },
        mobileCoverageDropdown(*m_context, nullptr),
        KitAutofillField::Coverage));
    layout->addWidget(labeledRow(
        widget,
        [](const AppLocalizations &l10n) { return l10n.status(); },
        new EditorStatusDropdown(*m_context)));
    // All three are needed: the flag, the tags and the projects. Either repository pointer may be
    // null even with the flag on.
    const bool tagsShown = flagOn(kTagsFlag) && m_services.tags && m_services.projects;
    if (tagsShown) {
        if (QWidget *tags = kitTagsField(*m_context)) {
            tags->setObjectName(u"editorTags"_s);
            layout->addWidget(labeledRow(
                widget, [](const AppLocalizations &l10n) { return l10n.tags(); }, tags));
        }
    }
    layout->addWidget(makeField(widget, F::SoldPrice, true));
    layout->addWidget(divider(widget));
    // Makes one date row from a pair of functions: the reader takes the date out of a kit, and the
    // writer returns a changed copy, leaving the kit it was given as it is. The tile is returned
    // because the abandoned date's visibility is controlled below.
    auto tile = [&](const QString &name,
                    std::function<QString(const AppLocalizations &)> label,
                    KitDateReader reader,
                    KitDateWriter writer) {
        auto *date = new MobileDateTile(*m_context,
                                        std::move(label),
                                        std::move(reader),
                                        std::move(writer),
                                        m_services.input.pickDate,
                                        widget);
        date->setObjectName(name);
        layout->addWidget(date);
        return date;
    };
    tile(
        u"dateOrdered"_s,
        [](const AppLocalizations &l10n) { return l10n.dateOrdered(); },
        [](const Project &kit) { return kit.dateOrdered(); },
        [](const Project &kit, std::optional<LocalDateTime> d) {
            return kit.copyWith({.dateOrdered = d});
        });
    tile(
        u"dateReceived"_s,
        [](const AppLocalizations &l10n) { return l10n.dateReceived(); },
        [](const Project &kit) { return kit.dateReceived(); },
        [](const Project &kit, std::optional<LocalDateTime> d) {
            return kit.copyWith({.dateReceived = d});
        });
    tile(
        u"dateStarted"_s,
        [](const AppLocalizations &l10n) { return l10n.dateStarted(); },
        [](const Project &kit) { return kit.dateStarted(); },
        [](const Project &kit, std::optional<LocalDateTime> d) {
            return kit.copyWith({.dateStarted = d});
        });
    tile(
        u"dateFinished"_s,
        [](const AppLocalizations &l10n) { return l10n.dateFinished(); },
        [](const Project &kit) { return kit.dateFinished(); },
        [](const Project &kit, std::optional<LocalDateTime> d) {
            return kit.copyWith({.dateFinished = d});
        });
    MobileDateTile *abandoned = tile(
        u"dateAbandoned"_s,
        [](const AppLocalizations &l10n) { return l10n.dateAbandoned(); },
        [](const Project &kit) { return kit.dateAbandoned(); },
        [](const Project &kit, std::optional<LocalDateTime> d) {
            return kit.copyWith({.dateAbandoned = d});
        });
    // The date of abandoning is shown only while the status is Abandoned; a change from Started to
    // Abandoned turns the followed value from false to true. This reuses the member that the short
    // form used for its chips, so that follow must be cancelled before this runs.
    m_statusFollow = followDistinct(
        m_controller->editedProject(),
        [](const Project &kit) { return kit.status() == ProjectStatusTypes::Abandoned; },
        [abandoned = QPointer<MobileDateTile>(abandoned)](bool shown) {
            if (abandoned)
                abandoned->setVisible(shown);
        });
    return widget;
}

// Builds the notes box and the star rating.
QWidget *ProjectEditorPage::notes(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    QVBoxLayout *layout = column(widget);
    layout->addWidget(makeField(widget, F::Notes));
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(widget);
    m_context->onTexts(
        label, [label](const AppLocalizations &l10n) { label->setText(l10n.rating() + u':'); });
    m_stars = new StarRating(widget);
    m_stars->setObjectName(u"starRating"_s);
    m_stars->setStarSize(kRatingStarSize);
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_stars);
    layout->addLayout(row);
    ProjectEditorController *controller = m_controller.get();
    // A pick goes only to the controller, as a copy of the kit with the new rating, so 4 stars are
    // stored as 4.0. The stars are set from the controller's stream below, which also covers
    // changes that did not start here.
    connect(m_stars, &StarRating::ratingPicked, this, [controller](int rating) {
        controller->updateEditedProject(controller->edited().copyWith({.rating = double(rating)}));
    });
    auto follow = std::make_shared<Subscription>(followDistinct(
        controller->editedProject(),
        [](const Project &kit) { return kit.rating(); },
        [stars = m_stars](double rating) {
            if (stars)
                stars->setRating(rating);
        }));
    // The subscription is carried by this lambda and not by a page member; it is cancelled when
    // the star widget goes.
    connect(m_stars, &QObject::destroyed, [follow] { follow->cancel(); });
    return widget;
}

// Builds the first-kit form: one card with name, cover and status chips, and below it a button
// that leads to the full form. The kit is edited through the same controller as in the cards, and
// only the set of widgets differs.
void ProjectEditorPage::buildShortForm()
{
    auto *card = new QWidget;
    card->setObjectName(u"firstKitCard"_s);
    setSurface(card, u"card"_s);
    card->setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(basicInfo(card, true));
    auto *question = new QLabel(card);
    question->setObjectName(u"firstKitQuestion"_s);
    question->setWordWrap(true);
    setTextRole(question, TextRole::TitleSmall);
    layout->addWidget(question);
    auto *chips = new QWidget(card);
    // the chips wrap: a chosen one is bold and wider
    auto *chipRows = new FlowLayout(8, 8, chips);
    chipRows->setContentsMargins(0, 0, 0, 0);
    // The redraw below relies on this list holding exactly one chip per status, in the same order.
    m_statusChips.clear();
    for (std::size_t i = 0; i < kFirstKitStatuses.size(); ++i) {
        auto *chip = new FilterChip(chips);
        chip->setObjectName(u"firstKitStatus:"_s + rawStringValue(kFirstKitStatuses.at(i)));
        const ProjectStatusTypes status = kFirstKitStatuses.at(i);
        connect(chip, &QToolButton::clicked, this, [this, status] {
            m_controller->changeStatus(status);
            // a tap on the chosen chip changes no status but unchecks it
            if (m_renderChips)
                m_renderChips(m_services.locale.localizations());
        });
        chipRows->addWidget(chip);
        m_statusChips.append(chip);
    }
    layout->addWidget(chips);
    auto *hint = new QLabel(card);
    hint->setObjectName(u"firstKitHint"_s);
    hint->setWordWrap(true);
    setTextRole(hint, TextRole::BodySmall);
    setTone(hint, Tone::Muted);
    layout->addWidget(hint);
    // One function redraws question, hint and chips. It is used for the texts, after a tap on a
    // chip and when the status changes, so the chips always get title and checked state together.
    auto renderChips = [this, question, hint](const AppLocalizations &l10n) {
        question->setText(l10n.firstKitStatusQuestion());
        hint->setText(l10n.firstKitHint());
        // After leaveShortForm the list is empty, so a late call for a card that still waits for
        // deletion has 0 chips against 4 statuses and stops here, before at() would run past the
        // end.
        if (m_statusChips.size() != qsizetype(kFirstKitStatuses.size()))
            return;
        const ProjectStatusTypes now = m_controller->edited().status();
        for (std::size_t i = 0; i < kFirstKitStatuses.size(); ++i) {
            // The cast holds because buildShortForm puts nothing but FilterChip objects into this
            // list.
            auto *chip = static_cast<FilterChip *>(m_statusChips.at(qsizetype(i)));
            chip->present(LocalizedProjectStatus::localizedTitle(kFirstKitStatuses.at(i), l10n),
                          std::nullopt,
                          kFirstKitStatuses.at(i) == now);
        }
    };
    m_renderChips = renderChips;
    m_context->onTexts(card, renderChips);
    m_statusFollow = followDistinct(
        m_controller->editedProject(),
        [](const Project &kit) { return kit.status(); },
        [this](ProjectStatusTypes) {
            if (m_shortCard && m_renderChips)
                m_renderChips(m_services.locale.localizations());
        });
    m_shortCard = card;
    m_form->addWidget(card);

    // This button lies beside the card and not in it, so leaveShortForm has to remove it
    // separately.
    auto *more = new QPushButton;
    more->setObjectName(u"firstKitMoreDetails"_s);
    setButtonVariant(more, ButtonVariant::Text);
    more->setLayoutDirection(Qt::RightToLeft); // the chevron after the text
    setThemedIcon(more, u"expand_more"_s, Tone::Primary, 20);
    m_context->onTexts(
        more, [more](const AppLocalizations &l10n) { more->setText(l10n.firstKitMoreDetails()); });
    connect(more, &QPushButton::clicked, this, [this] { leaveShortForm(); });
    m_moreDetails = more;
    m_form->addWidget(more, 0, Qt::AlignHCenter);
    chainFocus();
}

// Builds the cards in the order of the table below, opens those whose flag is set, and then links
// the keyboard's next key. It is run once per page: from build(), or later from leaveShortForm.
void ProjectEditorPage::buildSections()
{
    struct Entry
    {
        Section section;
        QString name;
        QString icon;
        std::function<QString(const AppLocalizations &)> title;
    };

    const std::array<Entry, kSectionCount> entries{
        Entry{Section::BasicInfo,
              u"basicInfoSection"_s,
              u"info_outline"_s,
              [](const AppLocalizations &l10n) { return l10n.basicInfo(); }},
        Entry{Section::Purchase,
              u"purchaseSection"_s,
              u"shopping_cart"_s,
              [](const AppLocalizations &l10n) { return l10n.purchaseDetails(); }},
        Entry{Section::Details,
              u"detailsSection"_s,
              u"assignment"_s,
              [](const AppLocalizations &l10n) { return l10n.projectDetails(); }},
        Entry{Section::Notes,
              u"notesSection"_s,
              u"note"_s,
              [](const AppLocalizations &l10n) { return l10n.notesAndRating(); }},
    };
    for (const Entry &entry : entries) {
        // a new wishlist item has no kit details to fill
        if (entry.section == Section::Details && !m_controller->showsProjectDetailsSection())
            continue;
        // The body must be set by one of the cases: the card's constructor uses it without a null
        // test, so a new Section value needs a case as well as an entry in the table.
        QWidget *body = nullptr;
        switch (entry.section) {
        case Section::BasicInfo:
            body = basicInfo(nullptr, false);
            break;
        case Section::Purchase:
            body = purchase(nullptr);
            break;
        case Section::Details:
            body = details(nullptr);
            break;
        case Section::Notes:
            body = notes(nullptr);
            break;
        }
        auto *card = new MobileEditorSection(entry.name, entry.icon, body);
        // The same index serves m_sections and m_sectionOpen, so a card and its remembered state
        // stay paired even when Details is left out.
        const auto index = std::size_t(entry.section);
        card->setOpen(m_sectionOpen.at(index));
        m_context->onTexts(card, [card, title = entry.title](const AppLocalizations &l10n) {
            card->setTitle(title(l10n));
        });
        // Only taps arrive here; code that calls setOpen on a card has to write the flag itself,
        // as onFilled does.
        connect(card, &MobileEditorSection::toggledByUser, this, [this, index](bool open) {
            m_sectionOpen.at(index) = open;
        });
        m_sections.at(index) = card;
        m_form->addWidget(card);
    }
    chainFocus();
}

// Replaces the short form with the section cards. It works once; later calls return at the test of
// m_short.
void ProjectEditorPage::leaveShortForm()
{
    if (!m_short)
        return;
    // Cleared before the cards are built, because chainFocus reads it: with the flag still set, no
    // field would lead to the next.
    m_short = false;
    // Cancelled before buildSections, as details() stores its own follow in the same member and
    // the old one redraws chips that are going away.
    m_statusFollow.cancel();
    m_renderChips = {};
    m_statusChips.clear();
    // Hidden at once, so that old and new forms are never seen together, but deleted later. The
    // call may come from the click of the very button that is being removed.
    if (m_shortCard) {
        m_shortCard->hide();
        m_shortCard->deleteLater();
    }
    if (m_moreDetails) {
        m_moreDetails->hide();
        m_moreDetails->deleteLater();
    }
    buildSections();
    // Errors shown on the old name box went with it, so the new boxes are checked again if a save
    // was already tried.
    if (m_validated)
        showFieldErrors(false);
}

// Connects the return key of each single-line field that has a box. Each form calls it once, after
// its fields are built; the name box is a new object by the second call, so no line edit is
// connected twice.
void ProjectEditorPage::chainFocus()
{
    for (ProjectTextField f : kProjectTextFields) {
        EditorTextField *box = field(f);
        if (!box || !box->lineEdit())
            continue;
        QLineEdit *line = box->lineEdit();
        // On the short form each field ends the chain, since the name is the only one there.
        const std::optional<ProjectTextField> next = m_short ? std::nullopt : nextField(f);
        // The target is looked up when the key is pressed. If it was not built or lies in a closed
        // card, the field just loses the focus: ArtistName leads to ObtainedFrom only while the
        // purchase card is open. The focus goes to box() because Notes, the target after
        // SoldPrice, is not a line edit.
        connect(line, &QLineEdit::returnPressed, line, [this, line, next] {
            EditorTextField *to = next ? field(*next) : nullptr;
            if (to && to->isVisibleTo(this))
                to->box()->setFocus(Qt::TabFocusReason);
            else
                line->clearFocus();
        });
    }
}

// Gives the cover block a crop action when the flag is on, and an empty one otherwise.
void ProjectEditorPage::applyCrop()
{
    if (!m_cover)
        return;
    if (flagOn(kCanvasSizesFlag))
        m_cover->setCrop([this] { fireAndForget(crop(), u"kit editor crop"_s); });
    else
        m_cover->setCrop({});
}

// Sets the texts the page looks after itself; fields and cards register their own with the
// context. It runs at the end of construction and again on each language change.
void ProjectEditorPage::renderTexts()
{
    const AppLocalizations &l10n = m_services.locale.localizations();
    const bool stored = m_controller->syncedProjectIsPresent();
    const bool wishlist = m_controller->wishlistMode();
    // Two questions choose among four titles: a stored wishlist item gets the edit title for
    // wishlist items, a new kit the add title for projects.
    m_bar->setTitle(wishlist ? (stored ? l10n.editWishlistItem() : l10n.addToWishlist())
                             : (stored ? l10n.editProject() : l10n.addProject()));
    m_close->setToolTip(l10n.cancel());
    m_close->setAccessibleName(l10n.cancel());
    m_check->setToolTip(l10n.save());
    m_check->setAccessibleName(l10n.save());
    if (m_save)
        m_save->setText(l10n.save());
    // The button exists only once the purchase card is built, so it is null on the short form.
    if (m_currency)
        m_currency->setCurrency(m_controller->currencyShown(), l10n);
    // Error messages are texts too, and are made anew in the current language once validation has
    // started.
    if (m_validated)
        showFieldErrors(false);
}

// Checks each built field and shows or clears its error. The argument does not switch the check on
// or off: true also records that a save was tried, after which language changes and the swap of
// forms refresh the errors with false.
void ProjectEditorPage::showFieldErrors(bool validate)
{
    if (validate)
        m_validated = true;
    const AppLocalizations &l10n = m_services.locale.localizations();
    for (ProjectTextField f : kProjectTextFields) {
        if (EditorTextField *box = field(f)) {
            box->setError(projectFieldErrorText(
                l10n, m_controller->validateField(f, m_controller->textOf(f))));
        }
    }
}

void ProjectEditorPage::requestSave()
{
    // A second tap during a save, a tap after the outcome is settled and a tap while a question is
    // open are all ignored.
    if (m_saving || m_reported || m_asking)
        return;
    fireAndForget(save(), u"kit editor save"_s);
}

// Validates, saves and acts on the outcome. A failed save leaves the page open for another try,
// while a successful one settles it and tells the flow.
QCoro::Task<> ProjectEditorPage::save()
{
    QPointer<ProjectEditorPage> self(this);
    // Set before the first await, so a tap that comes while the save is under way already finds
    // it.
    m_saving = true;
    showFieldErrors(true);
    ProjectSaveOutcome outcome;
    try {
        outcome = co_await m_controller->save();
    } catch (...) {
        // the user may try again; the failure goes on to the log
        if (self)
            self->m_saving = false;
        throw;
    }
    // The page may have been closed while the save ran; from here on its members may be used only
    // if it still exists.
    if (!self)
        co_return;
    m_saving = false;
    const AppLocalizations &l10n = m_services.locale.localizations();
    // The last branch takes whatever the others do not, which is the successful update. A new kind
    // of outcome needs its own branch, or it will be treated as one.
    std::visit(
        [&](const auto &o) {
            using O = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<O, ProjectSaveValidationFailed>) {
                showMessageDialog(
                    this, l10n.formValidationError(), l10n.pleaseCheckFormForErrors());
            } else if constexpr (
                std::is_same_v<
                    O,
                    ProjectSaveInsertFailed> || std::is_same_v<O, ProjectSaveUpdateFailed>) {
                showSaveFailure(o.error == ProjectSaveError::Refused);
            } else if constexpr (std::is_same_v<O, ProjectSaveInserted>) {
                // Set before finish(), because the flow may close the page in response and the
                // destructor would then report a cancel for a kit that was saved.
                m_reported = true;
                if (m_autofill)
                    m_autofill->onSaved();
                finish(ProjectEditorInserted{o.project});
            } else {
                m_reported = true;
                // The project goes along only when leftovers are to be offered; otherwise the flow
                // gets an empty value in its place.
                finish(ProjectEditorUpdated{o.movedBetweenLists,
                                            o.offersLeftovers ? std::optional(o.project)
                                                              : std::nullopt});
            }
        },
        outcome);
}

void ProjectEditorPage::showSaveFailure(bool refused)
{
    // every field keeps what was typed; the reason says what to do next
    const AppLocalizations &l10n = m_services.locale.localizations();
    // Joins two sentences with a space: that the kit was not saved, and why. Any error other than
    // Refused is worded as a failed write.
    m_messages->showMessage(
        l10n.projectNotSaved() + u' '
            + (refused ? l10n.projectSaveRefused() : l10n.projectSaveWriteFailed()),
        std::nullopt,
        kSnackBarDuration);
}

// Reports a cancel to the controller at most once, and not at all after a save or a delete. Both
// the close button and the destructor come through here, so closing the page by the button and
// then destroying it counts once.
void ProjectEditorPage::reportCancel()
{
    if (m_reported)
        return;
    m_reported = true;
    m_controller->onEditingCancelled();
}

// Does nothing without a flow. Callers make it their last step and set m_reported first, since the
// flow may remove the page as a result.
void ProjectEditorPage::finish(const ProjectEditorResult &result)
{
    if (m_services.flow)
        m_services.flow->onEditorFinished(this, result);
}

void ProjectEditorPage::requestClose()
{
    if (m_reported)
        return;
    reportCancel();
    finish(ProjectEditorCancelled{});
}

// Needs a stored kit, an unsettled outcome and no other open question.
void ProjectEditorPage::requestDelete()
{
    if (!m_reported && !m_asking && m_controller->edited().documentID())
        fireAndForget(remove(), u"kit editor delete"_s);
}

QCoro::Task<> ProjectEditorPage::remove()
{
    QPointer<ProjectEditorPage> self(this);
    // Holds back saving and the other questions that test this flag until the user has answered.
    m_asking = true;
    const bool yes = co_await askDeleteKit(this, m_services.locale.localizations());
    if (!self)
        co_return;
    m_asking = false;
    // The outcome is tested again because the page can be closed while the question is open; a
    // late yes then deletes nothing.
    if (!yes || m_reported)
        co_return;
    m_controller->deleteProject();
    m_reported = true;
    finish(ProjectEditorDeleted{});
}

// Starts only when no question is open, and leaves the waiting to the coroutine.
void ProjectEditorPage::chooseCoverSource()
{
    if (!m_asking)
        fireAndForget(chooseSource(), u"kit editor picture source"_s);
}

QCoro::Task<> ProjectEditorPage::chooseSource()
{
    QPointer<ProjectEditorPage> self(this);
    auto *sheet = new PictureSourceSheet(m_services.locale.localizations());
    const std::optional<int> picked =
        co_await showMobileBottomSheet<int>(this, sheet, u"Picture Source"_s);
    // An empty pick means that no source was chosen, so nothing happens.
    if (!self || !picked)
        co_return;
    // Any value other than kFromCamera leads to the album.
    co_await takePicture(*picked == PictureSourceSheet::kFromCamera);
}

QCoro::Task<> ProjectEditorPage::takePicture(bool camera)
{
    QPointer<ProjectEditorPage> self(this);
    // Both sources give the same kind of result, so a single await below serves them.
    QCoro::Task<ImagePickResult> taking =
        camera ? pictureFromCamera(this, m_services.input.camera, &m_services.locale)
               : m_services.input.album(this);
    const ImagePickResult picked = co_await std::move(taking);
    if (!self)
        co_return;
    // Three results are told apart: a file is uploaded, an error is shown, and neither of the two
    // ends without a message. Album errors get one fixed text, while camera errors bring their
    // own.
    if (picked.file) {
        fireAndForget(uploadTask(m_controller->uploadImage(*picked.file)),
                      u"kit editor cover upload"_s);
    } else if (picked.error && !camera) {
        m_messages->showMessage(m_services.locale.localizations().couldNotAccessPhotos(),
                                std::nullopt,
                                kSnackBarDuration);
    } else if (picked.error) {
        m_messages->showMessage(*picked.error, std::nullopt, kSnackBarDuration);
    }
}

QCoro::Task<> ProjectEditorPage::crop()
{
    QPointer<ProjectEditorPage> self(this);
    // A copy kept in the coroutine's frame: the picture and dimensions handed to the crop stay as
    // they were, even if the kit is edited meanwhile.
    const Project kit = m_controller->edited();
    if (!kit.imageUrl())
        co_return;
    const std::optional<QString> cropped =
        co_await m_services.input.crop(this, *kit.imageUrl(), kit.dimensions());
    // Without a cropped picture the cover stays as it is. The upload is started and not waited
    // for.
    if (self && cropped) {
        fireAndForget(uploadTask(m_controller->uploadCroppedImage(*cropped)),
                      u"kit editor cover upload"_s);
    }
}

QCoro::Task<> ProjectEditorPage::pickCurrency()
{
    QPointer<ProjectEditorPage> self(this);
    m_asking = true;
    const ProjectsRepository &projects = m_controller->projectsRepository();
    // Kits and wishlist items are joined, so the picker learns of currencies used in either list.
    const QList<Project> kits = projects.projectItems() + projects.wishlistItems();
    const std::optional<Currency> picked = co_await m_services.input.pickCurrency(
        this, defaultCurrency(), currencyOf(m_controller->edited()), currenciesUsedOn(kits));
    if (!self)
        co_return;
    m_asking = false;
    // The choice goes to the controller, and the button follows through the currency stream.
    if (picked)
        m_controller->pickCurrency(*picked);
}

// Makes freshly filled fields visible: it opens the closed cards they belong to and leaves the
// short form, which has no room for most of them.
void ProjectEditorPage::onFilled(const QSet<KitAutofillField> &fields)
{
    std::vector<Section> closed;
    for (KitAutofillField filled : fields) {
        const std::optional<Section> at = sectionOf(filled);
        // Each closed section is noted once. If Shop and Price are filled together, both map to
        // Purchase, which is then opened and counted a single time.
        if (at && !m_sectionOpen.at(std::size_t(*at))
            && std::find(closed.begin(), closed.end(), *at) == closed.end()) {
            closed.push_back(*at);
        }
    }
    // On the short form any filled field is enough, even one that belongs to the basic info.
    const bool leaveShort = m_short && !fields.isEmpty();
    if (closed.empty() && !leaveShort)
        return;
    // The cards have to exist before the loop can open them. With a price filled on the short
    // form, the purchase card is built closed here and opened just below.
    if (leaveShort)
        leaveShortForm();
    for (Section s : closed) {
        const auto index = std::size_t(s);
        // The flag is written by hand, as setOpen sends no signal that would update it.
        m_sectionOpen.at(index) = true;
        ++m_autofillOpened.at(index);
        if (MobileEditorSection *card = m_sections.at(index))
            card->setOpen(true);
    }
}

} // namespace dazz
