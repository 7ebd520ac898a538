// The kit editor's three columns: picture, notes and rating; basic and purchase details; kit
// details, tags and dates.

#include "desktop/editor/editor_columns.h"

#include <algorithm>

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "blocs/kit_autofill_controller.h"
#include "blocs/project_editor_controller.h"
#include "desktop/editor/editor_controls.h"
#include "desktop/editor/editor_slots.h"
#include "desktop/editor/project_editor_text_bindings.h"
#include "l10n/app_localizations.h"
#include "styles/style_properties.h"
#include "widgets/desktop_section_heading.h"
#include "widgets/photo_image_cache.h"
#include "widgets/star_rating.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

using F = ProjectTextField;

// Picks the fields whose line edit gets the formatted-number input hint. The hint only shapes
// input methods such as on-screen keyboards; it checks nothing that is typed. A field missing from
// this list falls to the default and gets no number hint.
bool isNumberField(ProjectTextField field)
{
    switch (field) {
    case F::Width:
    case F::Height:
    case F::NumberOfColors:
    case F::NumberOfDrills:
    case F::Cost:
    case F::ShippingCost:
    case F::TaxCost:
    case F::SoldPrice:
        return true;
    default:
        return false;
    }
}

// A column's scrolling body: its own vertical layout with the editor's padding.
QVBoxLayout *columnLayout(QWidget *column)
{
    // Built on the column itself, so the layout belongs to it and goes with it; callers only add
    // rows and must not delete the pointer.
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->setSpacing(12);
    return layout;
}

// The wording comes as a function of the localizations rather than as a string, so the callback
// given to onTexts can work it out from whichever localizations it receives. The callback keeps
// its own copy of the function, since it outlives this call.
DesktopSectionHeading *heading(const EditorContext &context,
                               QWidget *parent,
                               std::function<QString(const AppLocalizations &)> text)
{
    auto *title = new DesktopSectionHeading(QMargins(0, 6, 0, 0), parent);
    context.onTexts(title,
                    [title, text](const AppLocalizations &l10n) { title->setHeading(text(l10n)); });
    return title;
}

// A label over a control (the frame of the kit-detail controls).
QWidget *labeled(const EditorContext &context,
                 QWidget *parent,
                 std::function<QString(const AppLocalizations &)> text,
                 QWidget *control,
                 std::optional<KitAutofillField> marked = std::nullopt)
{
    auto *frame = new QWidget(parent);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *label = new QLabel(frame);
    setTextRole(label, TextRole::LabelLarge);
    setTone(label, Tone::Muted);
    context.onTexts(label,
                    [label, text](const AppLocalizations &l10n) { label->setText(text(l10n)); });
    column->addWidget(label);
    // Adding to a layout installed on the frame also reparents the control to the frame. That is
    // why callers may pass controls created without a parent, such as the unit toggle.
    column->addWidget(control);
    if (marked)
        kitAutofillMarkLabel(context, label, *marked);
    return frame;
}

// Two dates side by side, or one under the other where the column is too narrow for both
// whole (long languages, the smallest window).
class EditorDatesRow final : public QWidget
{
public:
    // Takes over two finished frames and places them by hand, without a layout. Both must be
    // non-null, because every size question below is answered from them.
    EditorDatesRow(QWidget *first, QWidget *second)
        : m_first(first)
        , m_second(second)
    {
        // The frames arrive as children of the column. They must become children of this row, or
        // the setGeometry calls in resizeEvent would place them in the column's coordinates.
        first->setParent(this);
        second->setParent(this);
        // The policy and hasHeightForWidth() tell the enclosing layout that the height depends on
        // the width, so it asks heightForWidth() instead of settling for one fixed height.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        // The preferred width holds both frames at their own hints: 200 and 100 give 200 + 12 +
        // 100 = 312.
        const int width = m_first->sizeHint().width() + kGap + m_second->sizeHint().width();
        return {width, heightForWidth(width)};
    }

    QSize minimumSizeHint() const override
    {
        // The row can shrink until only the wider frame fits, which always means the stacked form:
        // with minimums 150 and 130 the width is 150, half of what is left after the gap is 69,
        // and neither fits beside the other. The minimum height is therefore the stacked one.
        const int width = std::max(least(m_first), least(m_second));
        return {width, heightForWidth(width)};
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        const int first = m_first->sizeHint().height();
        const int second = m_second->sizeHint().height();
        // Must use the same sideBySide() test as resizeEvent, or the layout would reserve the
        // height of one arrangement while the other is drawn. Hints of 60 and 60 need 60 side by
        // side and 60 + 12 + 60 = 132 stacked.
        return sideBySide(width) ? std::max(first, second) : first + kGap + second;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (sideBySide(width())) {
            // Integer division may drop a pixel, and the second frame takes it up: at width 313
            // the first gets 150, the second starts at 162 and gets 151, so the right edges still
            // line up. Each frame keeps its hinted height, so extra row height stays empty below.
            const int half = (width() - kGap) / 2;
            m_first->setGeometry(0, 0, half, m_first->sizeHint().height());
            m_second->setGeometry(
                half + kGap, 0, width() - half - kGap, m_second->sizeHint().height());
        } else {
            const int top = m_first->sizeHint().height();
            m_first->setGeometry(0, 0, width(), top);
            m_second->setGeometry(0, top + kGap, width(), m_second->sizeHint().height());
        }
    }

private:
    static constexpr int kGap = 12;

    static int least(const QWidget *widget)
    {
        // An explicitly set minimum size can exceed the minimum hint, so the larger of the two
        // counts.
        return widget->minimumSizeHint().expandedTo(widget->minimumSize()).width();
    }

    bool sideBySide(int width) const
    {
        // Both halves are equally wide, so the more demanding frame decides. With minimums 150 and
        // 130, a width of 312 gives halves of 150 and fits; 311 gives 149 and stacks them.
        const int half = (width - kGap) / 2;
        return half >= least(m_first) && half >= least(m_second);
    }

    // Owned through the Qt parent set in the constructor, so these plain pointers need no deletion
    // here.
    QWidget *m_first;
    QWidget *m_second;
};

// Two widgets of equal stretch in one row. The top alignment keeps the boxes from being centred or
// stretched when the neighbour grows, for instance by showing an error. The returned layout has no
// parent until the caller adds it to another layout, which then owns it.
QHBoxLayout *pair(QWidget *first, QWidget *second)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(first, 1, Qt::AlignTop);
    row->addWidget(second, 1, Qt::AlignTop);
    return row;
}

} // namespace

// Gives the label for each field; only the two "obtained from" fields read differently for a
// wishlist item. Notes has an empty label because the section heading above it names it. The
// switch has no default, so a compiler that checks enum switches can point out a new field without
// a label.
QString editorFieldLabel(const AppLocalizations &l10n, ProjectTextField field, bool wishlist)
{
    switch (field) {
    case F::ProjectName:
        return l10n.projectName();
    case F::Width:
        return l10n.width();
    case F::Height:
        return l10n.height();
    case F::NumberOfColors:
        return l10n.numberOfColors();
    case F::NumberOfDrills:
        return l10n.numberOfDrills();
    case F::ArtistName:
        return l10n.artistName();
    case F::ObtainedFrom:
        return wishlist ? l10n.shopName() : l10n.obtainedFrom();
    case F::ObtainedFromUrl:
        return wishlist ? l10n.shopUrl() : l10n.obtainedFromUrl();
    case F::Cost:
        return l10n.price();
    case F::ShippingCost:
        return l10n.shippingCost();
    case F::TaxCost:
        return l10n.tax();
    case F::SoldPrice:
        return l10n.soldPrice();
    case F::Notes:
        return QString();
    }
    return QString();
}

// Tells which autofill mark belongs on a field's label. Width and Height share Size, so both
// labels carry the same mark. Cost has no entry here because its own label is hidden;
// buildEditorColumns puts the price mark on the shared price label instead.
std::optional<KitAutofillField> editorAutofillFieldOf(ProjectTextField field)
{
    switch (field) {
    case ProjectTextField::ProjectName:
        return KitAutofillField::Name;
    case ProjectTextField::Width:
    case ProjectTextField::Height:
        return KitAutofillField::Size;
    case ProjectTextField::NumberOfColors:
        return KitAutofillField::Colors;
    case ProjectTextField::NumberOfDrills:
        return KitAutofillField::Drills;
    case ProjectTextField::ArtistName:
        return KitAutofillField::Artist;
    case ProjectTextField::ObtainedFrom:
        return KitAutofillField::Shop;
    case ProjectTextField::ObtainedFromUrl:
        return KitAutofillField::Link;
    default:
        return std::nullopt;
    }
}

EditorTextField::EditorTextField(const EditorContext &context,
                                 ProjectTextField field,
                                 bool withPrefix,
                                 QWidget *parent)
    : QWidget(parent)
    , m_field(field)
    , m_label(new QLabel(this))
    , m_error(new QLabel(this))
{
    // Keeps what follows the first dot of the field's string: "a.cost" would give "cost", and from
    // it the object names costField, costEdit, costPrefix and costError. Changing those strings
    // therefore renames the widgets for anything that looks them up by name.
    const QString name = toString(field).section(u'.', 1);
    setObjectName(name + u"Field"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    setTextRole(m_label, TextRole::LabelLarge);
    setTone(m_label, Tone::Muted);
    // a long label ("Versandkosten") in a narrow row takes a second line rather than being cut
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    // Notes gets a multi-line box and every other field a single line, so just one of m_text and
    // m_line is created. box(), setError() and placePrefix() tell the two cases apart by testing
    // m_line.
    if (field == F::Notes) {
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(name + u"Edit"_s);
        // Tab leaves the notes for the next control instead of inserting a tab character.
        m_text->setTabChangesFocus(true);
        const int line = m_text->fontMetrics().lineSpacing();
        // Between 7 and 14 text lines plus 16 pixels, taken from the font so that it follows the
        // text size: a line spacing of 20 gives 156 to 296 pixels.
        m_text->setMinimumHeight(7 * line + 16);
        m_text->setMaximumHeight(14 * line + 16);
        context.bindings.bind(field, m_text);
        column->addWidget(m_text);
        m_label->hide();
    } else {
        m_line = new QLineEdit(this);
        m_line->setObjectName(name + u"Edit"_s);
        m_line->setMinimumHeight(36);
        if (isNumberField(field))
            m_line->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (field == F::ObtainedFromUrl) {
            // This call replaces earlier hints rather than adding to them. Nothing is lost, as the
            // link is not one of the number fields.
            m_line->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText
                                        | Qt::ImhNoAutoUppercase);
        }
        context.bindings.bind(field, m_line);
        column->addWidget(m_line);
        if (withPrefix) {
            // A child of the line edit, so it lies on top of the box and no layout positions it.
            // The event filter below exists to move it whenever the box changes size.
            m_prefix = new QLabel(m_line);
            m_prefix->setObjectName(name + u"Prefix"_s);
            setTone(m_prefix, Tone::Muted);
            m_line->installEventFilter(this);
            // the symbol and one blank, whatever the symbol ends with
            m_currency = followDistinct(
                context.controller.currencyShownStream(),
                [](const Currency &currency) { return currency.symbol(); },
                [this](const QString &symbol) {
                    // A new symbol can be wider or narrower without the box being resized, so the
                    // event filter would not notice; the prefix and the text margin have to be set
                    // again here.
                    m_prefix->setText(symbol + u' ');
                    placePrefix();
                });
        }
    }
    m_error->setObjectName(name + u"Error"_s);
    m_error->setWordWrap(true);
    setTone(m_error, Tone::Error);
    setTextRole(m_error, TextRole::BodySmall);
    // Caps the error at two wrapped lines and 2 spare pixels, so a long message cannot push the
    // column far down: a line spacing of 16 gives 34. While hidden, the label takes no room in the
    // layout.
    const int twoLines = 2 * m_error->fontMetrics().lineSpacing() + 2;
    m_error->setMaximumHeight(twoLines);
    m_error->hide();
    column->addWidget(m_error);
}

// The control the user types in, whichever kind this field has. It relies on the constructor
// having created one of the two.
QWidget *EditorTextField::box() const
{
    return m_line ? static_cast<QWidget *>(m_line) : m_text;
}

void EditorTextField::setLabelText(const QString &label)
{
    // The visible label may be hidden, as it is for the price, so the box also carries the text as
    // its accessible name.
    m_label->setText(label);
    box()->setAccessibleName(label);
}

// The presence of a value decides, not its content: an empty optional hides the message and clears
// the error look, while an empty string would still mark the field. Notes shows only the message,
// since the input marking applies to line edits.
void EditorTextField::setError(const std::optional<QString> &error)
{
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    if (m_line)
        setInputError(m_line, error.has_value());
}

bool EditorTextField::eventFilter(QObject *watched, QEvent *event)
{
    // Only watches: the base class returns false, so the line edit still handles its own resize.
    if (watched == m_line && event->type() == QEvent::Resize)
        placePrefix();
    return QWidget::eventFilter(watched, event);
}

void EditorTextField::placePrefix()
{
    if (!m_prefix || !m_line)
        return;
    // The label must take the size of its new text first, because both lines below measure it. In
    // a box 36 high, a prefix 16 high lands at y = 10; if it is 20 wide, the text margin becomes
    // 22, which keeps typed text clear of the symbol.
    m_prefix->adjustSize();
    const int left = 10;
    m_prefix->move(left, (m_line->height() - m_prefix->height()) / 2);
    m_line->setTextMargins(m_prefix->width() + 2, 0, 0, 0);
}

// Builds the left, middle and right columns in that order and returns them without a parent, so
// the caller must place them in the editor. Callbacks made here keep a reference to the
// controller, which must therefore outlive the widgets. The optional helpers may return null, in
// which case their row is left out.
EditorColumns buildEditorColumns(const EditorContext &context,
                                 const ImageSlotActions &imageActions,
                                 bool showsDetails,
                                 bool tagsAvailable)
{
    EditorColumns columns;
    ProjectEditorController &controller = context.controller;
    // Read once, so the labels keep the wording of the mode the controller had while the columns
    // were built.
    const bool wishlist = controller.wishlistMode();
    // Creates a field, ties its label to the localizations, records it under its enum value and
    // adds its autofill mark. Each field should be made once, since a second call would overwrite
    // the recorded pointer. The lambda captures by reference and is used only during the build;
    // the text callback inside copies what it needs because it runs later.
    auto field = [&](QWidget *parent, ProjectTextField f, bool prefix = false) {
        auto *box = new EditorTextField(context, f, prefix, parent);
        context.onTexts(box, [box, f, wishlist](const AppLocalizations &l10n) {
            box->setLabelText(editorFieldLabel(l10n, f, wishlist));
        });
        columns.fields[std::size_t(f)] = box;
        if (const auto marked = editorAutofillFieldOf(f))
            kitAutofillMarkLabel(context, box->label(), *marked);
        return box;
    };

    // left: the picture, notes and rating
    columns.left = new QWidget;
    columns.left->setObjectName(u"leftColumn"_s);
    QVBoxLayout *left = columnLayout(columns.left);
    columns.imageSlot =
        new EditorImageSlot(context, imageActions, PhotoImageCache::instance(), columns.left);
    left->addWidget(columns.imageSlot);
    kitAutofillCoverMark(context, columns.imageSlot);
    if (QWidget *hint = kitCoverMatchHint(context))
        left->addWidget(hint);
    left->addWidget(heading(
        context, columns.left, [](const AppLocalizations &l10n) { return l10n.notesAndRating(); }));
    left->addWidget(field(columns.left, F::Notes));
    auto *ratingRow = new QHBoxLayout;
    auto *ratingLabel = new QLabel(columns.left);
    context.onTexts(ratingLabel, [ratingLabel](const AppLocalizations &l10n) {
        ratingLabel->setText(l10n.rating());
    });
    auto *stars = new StarRating(columns.left);
    stars->setObjectName(u"starRating"_s);
    ratingRow->addWidget(ratingLabel);
    ratingRow->addStretch(1);
    ratingRow->addWidget(stars);
    left->addLayout(ratingRow);
    left->addStretch(1);
    // Starts from the kit as it stands at the moment of the click, so edits made in other fields
    // since the build are kept and only the rating changes. With the stars as context object, the
    // connection ends with them.
    QObject::connect(stars, &StarRating::ratingPicked, stars, [&controller](int rating) {
        controller.updateEditedProject(controller.edited().copyWith({.rating = double(rating)}));
    });
    // The other direction: the stars show whatever rating the edited kit holds, including changes
    // made elsewhere. The subscription is shared so that the lambda below can keep it alive after
    // this function returns.
    auto ratingFollow = std::make_shared<Subscription>(followDistinct(
        controller.editedProject(),
        [](const Project &kit) { return kit.rating(); },
        [stars](double rating) { stars->setRating(rating); }));
    // The connected lambda holds the last reference to the subscription. Cancelling when the stars
    // are destroyed keeps a later change to the kit from calling setRating on a dead widget.
    QObject::connect(stars, &QObject::destroyed, [ratingFollow] { ratingFollow->cancel(); });

    // middle: basic info and purchase details
    columns.middle = new QWidget;
    columns.middle->setObjectName(u"middleColumn"_s);
    QVBoxLayout *middle = columnLayout(columns.middle);
    middle->addWidget(heading(
        context, columns.middle, [](const AppLocalizations &l10n) { return l10n.basicInfo(); }));
    middle->addWidget(field(columns.middle, F::ProjectName));
    auto *size = new QHBoxLayout;
    size->setSpacing(12);
    size->addWidget(field(columns.middle, F::Width), 1, Qt::AlignTop);
    size->addWidget(field(columns.middle, F::Height), 1, Qt::AlignTop);
    // Stretch 0 leaves the unit toggle at its own width while width and height share the rest. Its
    // label above keeps it level with the two boxes.
    size->addWidget(labeled(
                        context,
                        columns.middle,
                        [](const AppLocalizations &l10n) { return l10n.unit(); },
                        new EditorUnitToggle(context)),
                    0,
                    Qt::AlignTop);
    middle->addLayout(size);
    middle->addLayout(
        pair(field(columns.middle, F::NumberOfColors), field(columns.middle, F::NumberOfDrills)));
    middle->addWidget(field(columns.middle, F::ArtistName));
    middle->addWidget(heading(context, columns.middle, [](const AppLocalizations &l10n) {
        return l10n.purchaseDetails();
    }));
    middle->addWidget(field(columns.middle, F::ObtainedFrom));
    EditorTextField *link = field(columns.middle, F::ObtainedFromUrl);
    middle->addWidget(link);
    // The link field is never the notes box, so lineEdit() is set here.
    if (QWidget *offer = kitAutofillLinkOffer(context, link->lineEdit()))
        middle->addWidget(offer);

    // the price group: the currency control and the price box share one label
    auto *priceGroup = new QWidget(columns.middle);
    auto *priceColumn = new QVBoxLayout(priceGroup);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    priceColumn->setSpacing(6);
    EditorTextField *cost = field(priceGroup, F::Cost);
    auto *priceLabel = new QLabel(priceGroup);
    setTextRole(priceLabel, TextRole::LabelLarge);
    setTone(priceLabel, Tone::Muted);
    context.onTexts(priceLabel, [priceLabel](const AppLocalizations &l10n) {
        priceLabel->setText(l10n.price());
    });
    // The shared label above the row already says "price". Hiding the field's own also lifts its
    // box level with the currency control, which has no label.
    cost->label()->hide();
    kitAutofillMarkLabel(context, priceLabel, KitAutofillField::Price);
    auto *priceRow = new QHBoxLayout;
    priceRow->setSpacing(6);
    priceRow->addWidget(new EditorCurrencySelect(context, priceGroup), 0, Qt::AlignTop);
    priceRow->addWidget(cost, 1, Qt::AlignTop);
    priceColumn->addWidget(priceLabel);
    priceColumn->addLayout(priceRow);
    auto *money = new QHBoxLayout;
    money->setSpacing(12);
    // The price group has two controls and gets twice the share of the others: of 424 pixels, 24
    // go to the gaps and the rest splits into 200, 100 and 100, as far as the minimum widths
    // allow. Shipping and tax show the currency as a prefix, while the price has the currency
    // control beside it.
    money->addWidget(priceGroup, 2, Qt::AlignTop);
    money->addWidget(field(columns.middle, F::ShippingCost, true), 1, Qt::AlignTop);
    money->addWidget(field(columns.middle, F::TaxCost, true), 1, Qt::AlignTop);
    middle->addLayout(money);
    if (QWidget *note = kitAutofillPriceNote(context))
        middle->addWidget(note);
    middle->addWidget(new EditorTotalCost(context, columns.middle));
    middle->addWidget(field(columns.middle, F::SoldPrice, true));
    middle->addStretch(1);

    // right: the kit details, tags and dates
    columns.right = new QWidget;
    columns.right->setObjectName(u"rightColumn"_s);
    QVBoxLayout *right = columnLayout(columns.right);
    // Without details the right column is still returned, empty, so the caller has three columns
    // to lay out either way. The tags and abandoned rows are not created then, so code using them
    // must allow for that.
    if (!showsDetails) {
        right->addStretch(1);
        return columns;
    }
    right->addWidget(heading(context, columns.right, [](const AppLocalizations &l10n) {
        return l10n.projectDetails();
    }));
    right->addWidget(labeled(
        context,
        columns.right,
        [](const AppLocalizations &l10n) { return l10n.drillType(); },
        new EditorDrillTypeChips(context),
        KitAutofillField::Shape));
    right->addWidget(labeled(
        context,
        columns.right,
        [](const AppLocalizations &l10n) { return l10n.coverage(); },
        new EditorCoverageToggle(context),
        KitAutofillField::Coverage));
    right->addWidget(labeled(
        context,
        columns.right,
        [](const AppLocalizations &l10n) { return l10n.status(); },
        new EditorStatusDropdown(context)));
    if (tagsAvailable) {
        // Two conditions must hold: the caller says tags are available, and the helper really
        // returns a field. The whole labelled row is recorded, so hiding it takes the label along.
        if (QWidget *tags = kitTagsField(context)) {
            columns.tagsRow = labeled(
                context,
                columns.right,
                [](const AppLocalizations &l10n) { return l10n.tags(); },
                tags);
            columns.tagsRow->setObjectName(u"editorTagsRow"_s);
            right->addWidget(columns.tagsRow);
        }
    }
    right->addWidget(
        heading(context, columns.right, [](const AppLocalizations &l10n) { return l10n.dates(); }));
    // One date control serves all five dates: the reader takes its date out of a kit and the
    // writer returns a copy of the kit with that date replaced. The object name goes on the
    // control itself, not on the labelled frame that is returned.
    auto date = [&](std::function<QString(const AppLocalizations &)> label,
                    const QString &name,
                    KitDateReader reader,
                    KitDateWriter writer) {
        auto *control = new EditorDateField(context, std::move(reader), std::move(writer));
        control->setObjectName(name);
        return labeled(context, columns.right, std::move(label), control);
    };
    right->addWidget(
        new EditorDatesRow(date([](const AppLocalizations &l10n) { return l10n.dateOrdered(); },
                                u"dateOrdered"_s,
                                [](const Project &kit) { return kit.dateOrdered(); },
                                [](const Project &kit, std::optional<LocalDateTime> d) {
                                    return kit.copyWith({.dateOrdered = d});
                                }),
                           date([](const AppLocalizations &l10n) { return l10n.dateReceived(); },
                                u"dateReceived"_s,
                                [](const Project &kit) { return kit.dateReceived(); },
                                [](const Project &kit, std::optional<LocalDateTime> d) {
                                    return kit.copyWith({.dateReceived = d});
                                })));
    right->addWidget(
        new EditorDatesRow(date([](const AppLocalizations &l10n) { return l10n.dateStarted(); },
                                u"dateStarted"_s,
                                [](const Project &kit) { return kit.dateStarted(); },
                                [](const Project &kit, std::optional<LocalDateTime> d) {
                                    return kit.copyWith({.dateStarted = d});
                                }),
                           date([](const AppLocalizations &l10n) { return l10n.dateFinished(); },
                                u"dateFinished"_s,
                                [](const Project &kit) { return kit.dateFinished(); },
                                [](const Project &kit, std::optional<LocalDateTime> d) {
                                    return kit.copyWith({.dateFinished = d});
                                })));
    // A widget rather than a bare layout, because a layout cannot be hidden and this row has to
    // come and go as a whole.
    auto *abandoned = new QWidget(columns.right);
    abandoned->setObjectName(u"abandonedRow"_s);
    auto *abandonedRow = new QHBoxLayout(abandoned);
    abandonedRow->setContentsMargins(0, 0, 0, 0);
    abandonedRow->setSpacing(12);
    abandonedRow->addWidget(date([](const AppLocalizations &l10n) { return l10n.dateAbandoned(); },
                                 u"dateAbandoned"_s,
                                 [](const Project &kit) { return kit.dateAbandoned(); },
                                 [](const Project &kit, std::optional<LocalDateTime> d) {
                                     return kit.copyWith({.dateAbandoned = d});
                                 }),
                            1,
                            Qt::AlignTop);
    // The empty stretch weighs as much as the date, which keeps the date to about half the row, in
    // line with the side-by-side dates above.
    abandonedRow->addStretch(1);
    right->addWidget(abandoned);
    right->addStretch(1);
    columns.abandonedRow = abandoned;
    // Shows the row only while the edited kit's status is Abandoned. Only the visibility changes
    // here: moving to another status leaves a date already entered in the kit. The selector
    // reduces the kit to a yes or no, the one thing the row depends on.
    auto abandonedFollow = std::make_shared<Subscription>(followDistinct(
        controller.editedProject(),
        [](const Project &kit) { return kit.status() == ProjectStatusTypes::Abandoned; },
        [abandoned](bool shown) { abandoned->setVisible(shown); }));
    // As with the stars, this lambda keeps the subscription alive and ends it together with the
    // row, so setVisible is never called on a destroyed widget.
    QObject::connect(
        abandoned, &QObject::destroyed, [abandonedFollow] { abandonedFollow->cancel(); });
    return columns;
}

} // namespace dazz
