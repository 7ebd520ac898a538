/*
 * Builds the input parts of the phone's kit editor: the cover block, the currency button,
 * drop-downs, the date tile, and the sheets and pages that ask the user for a picture, a crop, a
 * currency or a day. Edits run in a loop: a control passes a changed copy of the edited kit to the
 * ProjectEditorController, and its subscription to that controller then updates what is shown. The
 * askers are coroutines that end with an empty optional when the user backs out. withSystemInput
 * supplies them as defaults, so a caller can replace any one of them.
 */
#include "mobile/editor/mobile_editor_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/project_editor_controller.h"
#include "desktop/kit_autofill/kit_autofill_marks.h"
#include "desktop/photos/kit_photo_crop.h"
#include "desktop/settings/currency_picker.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "mobile/shell/mobile_navigator.h"
#include "mobile/shell/mobile_overlays.h"
#include "models/drill_type_order.h"
#include "models/labels/formatting_helpers.h"
#include "overlays/date_field.h"
#include "overlays/desktop_day_picker.h"
#include "overlays/overlay_route.h"
#include "services/photos/kit_photo.h"
#include "styles/icons.h"
#include "styles/settings_colors.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "styles/themed_icon.h"
#include "utils/fire_and_forget.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/photo_image_cache.h"
#include "widgets/photo_thumbnail.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kCoverSide = 80;
constexpr int kCurrencyButtonMin = 44;
// The position in this array is the row in the unit drop-down: 0 is cm, 1 is inch. The titles set
// in mobileUnitDropdown must keep the same order, because a picked row is turned back into a unit
// by index.
constexpr std::array kUnits{SizeMeasureUnit::Cm, SizeMeasureUnit::Inch};
constexpr std::array kCoverages{FullOrPartialDrillType::Full, FullOrPartialDrillType::Partial};

// Gives the widget a column without margins or gaps, so hidden children leave no space behind.
QVBoxLayout *bare(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// Turns a value into its drop-down row. A value that is not in the array gives row 0 rather than
// -1, so a box shows its first entry instead of going blank; SizeMeasureUnit::Inch in kUnits gives
// 1.
template <typename E, std::size_t N>
int indexIn(const std::array<E, N> &values, E value)
{
    const auto *at = std::find(values.begin(), values.end(), value);
    return at == values.end() ? 0 : int(at - values.begin());
}

// The crop page on the phone navigator under "Kit Photo Crop"; its answer ends the wait.
QCoro::Task<std::optional<QString>> pushCropPage(QWidget *from,
                                                 QString url,
                                                 std::optional<PictureDimensions> dimensions,
                                                 LocaleService *locale)
{
    // Without a phone navigator above `from` there is nowhere to push the page, so the wait ends
    // at once as if the user had cancelled.
    MobileNavigator *navigator = MobileNavigator::of(from);
    if (!navigator)
        co_return std::nullopt;
    // Shared by the page's callback, the destroyed handler and this coroutine, so it stays alive
    // whichever of them finishes last.
    auto outcome = std::make_shared<RouteOutcome>();
    QPointer<MobileNavigator> stack(navigator);
    // The answer is stored before the pop. Popping can destroy the page, and the destroyed handler
    // would otherwise record "none" over the cropped file. No file is stored as an invalid
    // QVariant, which the code after the wait reads as none.
    auto done = [outcome, stack](std::optional<QString> file) {
        if (!outcome->isDone())
            outcome->finish(file ? QVariant(*file) : QVariant());
        // Pops only while the crop page is on top, so a late answer does not close some other
        // page.
        if (stack && stack->routeNames().constLast() == u"Kit Photo Crop"_s)
            stack->pop();
    };
    auto *page =
        new KitPhotoCropPage(std::move(url), std::move(dimensions), kitPhotoFile, *locale, done);
    // Covers leaving the page without an answer, such as by going back: its destruction ends the
    // wait with none. Without this the coroutine would stay suspended for good. The isDone check
    // keeps an earlier answer.
    QObject::connect(page, &QObject::destroyed, page, [outcome] {
        if (!outcome->isDone())
            outcome->finish({});
    });
    navigator->push(page, u"Kit Photo Crop"_s);
    RouteOutcome::Awaiter awaiter{outcome};
    const QVariant file = co_await awaiter;
    if (!file.isValid())
        co_return std::nullopt;
    co_return file.toString();
}

// The currency picker's list in a bottom sheet under its title.
QCoro::Task<std::optional<Currency>> showCurrencySheet(QWidget *from,
                                                       Currency defaultCurrency,
                                                       Currency current,
                                                       QList<Currency> used,
                                                       LocaleService *locale)
{
    auto *content = new QWidget;
    content->setObjectName(u"currencySheet"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 4, 16, 8);
    auto *title = new QLabel(locale->localizations().currencyOfThisKit(), content);
    title->setObjectName(u"currencySheetTitle"_s);
    setTextRole(title, TextRole::TitleMedium);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Retitles an open sheet when the language changes. The label is the connection's context, so
    // the connection ends with it.
    QObject::connect(locale, &LocaleService::changed, title, [title, locale] {
        title->setText(locale->localizations().currencyOfThisKit());
    });
    column->addWidget(title);
    // The list's callback may run after the sheet's content is gone; the guarded pointer turns
    // that into no action.
    QPointer<QWidget> holder(content);
    auto *list = new CurrencyPickerList(
        current, defaultCurrency, std::move(used), [holder](const Currency &currency) {
            // The route carries the currency's code as a string, which is why the sheet is awaited
            // as QString and the code is turned back into a Currency at the end.
            if (holder)
                popRoute(holder, currency.code());
        });
    list->setMinimumHeight(480);
    column->addWidget(list, 1);
    const std::optional<QString> code =
        co_await showMobileBottomSheet<QString>(from, content, u"Currency Picker"_s);
    if (!code)
        co_return std::nullopt;
    co_return Currency::fromCode(*code);
}

} // namespace

// Fills only the empty places and leaves the caller's own functions alone. The default crop and
// currency functions keep a pointer to `locale`, so it must outlive the returned input and its
// copies.
MobileEditorInput withSystemInput(MobileEditorInput input, LocaleService &locale)
{
    if (!input.album)
        input.album = selectImageFileFromGalleryWithResult;
    if (!input.camera)
        input.camera = takeImageFromCamera;
    LocaleService *texts = &locale;
    if (!input.crop) {
        input.crop = [texts](QWidget *from, QString url, std::optional<PictureDimensions> size) {
            return pushCropPage(from, std::move(url), std::move(size), texts);
        };
    }
    if (!input.pickDate)
        input.pickDate = pickDesktopDay;
    if (!input.pickCurrency) {
        input.pickCurrency =
            [texts](QWidget *from, Currency fallback, Currency current, QList<Currency> used) {
                return showCurrencySheet(
                    from, std::move(fallback), std::move(current), std::move(used), texts);
            };
    }
    return input;
}

// Starts on the default currency but with no text; the symbol and the accessible name appear with
// the first setCurrency.
KitCurrencyButton::KitCurrencyButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_currency(defaultCurrency())
{
    setObjectName(u"kitCurrencyButton"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The text set here is what sizeHint measures and paintEvent draws. The size policy is fixed, so
// the layout has to be told that the hint may have changed, or a longer symbol would be squeezed
// into the old width.
void KitCurrencyButton::setCurrency(const Currency &currency, const AppLocalizations &l10n)
{
    m_currency = currency;
    setText(currency.symbol());
    setAccessibleName(l10n.currencyOfKitChange(currency.name()));
    setToolTip(accessibleName());
    updateGeometry();
    update();
}

// Measures in bold because paintEvent draws in bold. The fixed parts add up to 36, so a symbol 20
// wide gives 56, while one 5 wide gives 41 and is raised to the minimum of 44.
QSize KitCurrencyButton::sizeHint() const
{
    QFont bold = font();
    bold.setBold(true);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    return {std::max(kCurrencyButtonMin, 10 + textWidth + 2 + 18 + 6), kCurrencyButtonMin};
}

void KitCurrencyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent is looked up on each paint rather than stored, so a repaint after a theme change
    // picks up the new colour.
    const QColor accent = currencyAccentOf(appliedTheme());
    QColor tint = accent;
    tint.setAlphaF(0.10);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, tint);
    // The style draws nothing for this button, so the outline is the sole sign of keyboard focus.
    if (hasFocus()) {
        painter.setPen(QPen(accent, 1.5));
        painter.drawPath(shape);
    }
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(accent);
    const int arrow = 18;
    const int textWidth = QFontMetrics(bold).horizontalAdvance(text());
    // Centres the symbol and arrow as one group. At width 56 with a symbol 20 wide, left is (56 -
    // 20 - 18) / 2 = 9 and the arrow starts at 29.
    const int left = (width() - textWidth - arrow) / 2;
    painter.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, text());
    const QPixmap glyph = iconPixmap(u"arrow_drop_down"_s, accent, arrow, devicePixelRatioF());
    painter.drawPixmap(left + textWidth, (height() - arrow) / 2, glyph);
}

PictureSourceSheet::PictureSourceSheet(const AppLocalizations &l10n, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"pictureSourceSheet"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(0);
    // Builds one row of the sheet. The click handler copies `pick` instead of using the outer
    // reference capture, because it runs long after the constructor has returned.
    auto entry = [&](const QString &name, const QString &iconName, const QString &text, int pick) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setText(text);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(56);
        setTextRole(button, TextRole::BodyLarge);
        setThemedIcon(button, iconName, Tone::Muted, 24);
        connect(button, &QToolButton::clicked, this, [this, pick] { popRoute(this, pick); });
        layout->addWidget(button);
    };
    entry(u"takePhotoEntry"_s, u"photo_camera"_s, l10n.takePhoto(), kFromCamera);
    entry(u"chooseFromAlbumsEntry"_s, u"photo_library"_s, l10n.chooseFromAlbums(), kFromAlbums);
}

// Icon pixmaps are tinted when they are made, so they have to be drawn again when the palette
// changes.
void PictureSourceSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        refreshThemedIcons(*this);
    }
}

MobileCoverBlock::MobileCoverBlock(const EditorContext &context,
                                   std::function<void()> chooseSource,
                                   QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_setImage(new QPushButton(this))
    , m_busy(new QWidget(this))
    , m_picture(new QWidget(this))
    , m_thumbnail(new PhotoThumbnail(PhotoImageCache::instance(), QString(), ImageFit::Cover))
    , m_change(new QPushButton(this))
    , m_crop(new QPushButton(this))
{
    setObjectName(u"coverBlock"_s);
    // one of the three shows; a hidden one takes no room
    QVBoxLayout *stack = bare(this);
    m_setImage->setObjectName(u"setImageButton"_s);
    setButtonVariant(m_setImage, ButtonVariant::Outlined);
    setThemedIcon(m_setImage, u"add_a_photo"_s, Tone::Primary, 18);
    // The stretch keeps the button at its natural width on the left. The holder, not the button,
    // is what render() hides, so the whole row goes away.
    auto *setHolder = new QWidget(this);
    auto *setRow = new QHBoxLayout(setHolder);
    setRow->setContentsMargins(0, 0, 0, 0);
    setRow->addWidget(m_setImage);
    setRow->addStretch(1);
    m_setHolder = setHolder;
    stack->addWidget(setHolder);

    auto *busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(0, 8, 0, 8);
    auto *spinner = new DesktopButtonSpinner(m_busy);
    spinner->setObjectName(u"coverSpinner"_s);
    busyRow->addStretch(1);
    busyRow->addWidget(spinner);
    busyRow->addStretch(1);
    stack->addWidget(m_busy);

    // The thumbnail is created without a parent, so it gets one here before it is set up and laid
    // out.
    m_thumbnail->setParent(m_picture);
    m_thumbnail->setObjectName(u"coverThumbnail"_s);
    m_thumbnail->setFixedSize(kCoverSide, kCoverSide);
    m_thumbnail->setCornerRadius(8);
    markKitAutofillCover(m_thumbnail, context.autofill);
    m_change->setObjectName(u"changeCoverButton"_s);
    m_crop->setObjectName(u"cropCoverButton"_s);
    for (QPushButton *button : {m_change, m_crop})
        setButtonVariant(button, ButtonVariant::Text);
    setThemedIcon(m_change, u"edit"_s, Tone::Primary, 18);
    setThemedIcon(m_crop, u"crop"_s, Tone::Primary, 18);
    auto *pictureRow = new QHBoxLayout(m_picture);
    pictureRow->setContentsMargins(0, 0, 0, 0);
    pictureRow->setSpacing(12);
    pictureRow->addWidget(m_thumbnail);
    pictureRow->addWidget(m_change);
    pictureRow->addWidget(m_crop);
    pictureRow->addStretch(1);
    stack->addWidget(m_picture);
    // Stays hidden until render() finds both a crop action and a picture.
    m_crop->hide();

    context.onTexts(this, [this](const AppLocalizations &l10n) {
        m_setImage->setText(l10n.setImage());
        m_change->setText(l10n.change());
        m_crop->setText(l10n.kitCheckCrop());
    });
    connect(m_setImage, &QPushButton::clicked, this, chooseSource);
    connect(m_change, &QPushButton::clicked, this, chooseSource);
    // The action is looked up at the click, not captured now, since setCrop can set or replace it
    // later.
    connect(m_crop, &QPushButton::clicked, this, [this] {
        if (m_cropAction)
            m_cropAction();
    });
    // Two subscriptions feed the same render(): the picture state picks the row to show, and the
    // url can change while the state stays ImageSet, as when one cover replaces another.
    m_stateFollow = context.controller.imageEditState().listen(
        [this](const ProjectImageEditState &) { render(); });
    m_urlFollow = followDistinct(
        context.controller.editedProject(),
        [](const Project &kit) { return kit.imageUrl(); },
        [this](const std::optional<QString> &) { render(); });
}

// Renders at once because the Crop button's visibility depends on whether an action is set.
void MobileCoverBlock::setCrop(std::function<void()> crop)
{
    m_cropAction = std::move(crop);
    render();
}

// Reads the state and url afresh from the controller instead of taking them from the callbacks, so
// either subscription can call it and get the same result.
void MobileCoverBlock::render()
{
    const ProjectImageEditState state = m_context.controller.imageEditState().value();
    const std::optional<QString> url = m_context.controller.edited().imageUrl();
    // The url reaches the thumbnail only in the ImageSet state, so the old picture is kept during
    // an upload. The comparison avoids setting an unchanged url again on each render.
    if (state == ProjectImageEditState::ImageSet && m_thumbnail->url() != url.value_or(QString()))
        m_thumbnail->setUrl(url.value_or(QString()));
    m_setHolder->setVisible(state == ProjectImageEditState::ImageNotSet);
    m_busy->setVisible(state == ProjectImageEditState::ImageUploading);
    m_picture->setVisible(state == ProjectImageEditState::ImageSet);
    // A set action alone is not enough: in the ImageSet state without a url the row shows Change
    // but no Crop. The button sits inside m_picture, so it is also hidden whenever that row is.
    m_crop->setVisible(m_cropAction && url.has_value());
}

// `read` maps the kit to a row and `write` maps a row to a changed kit; the two must agree on the
// order of the entries. The controller is kept by pointer and must outlive the box.
MobileKitDropdown::MobileKitDropdown(const EditorContext &context,
                                     std::function<int(const Project &)> read,
                                     std::function<Project(const Project &, int)> write,
                                     QWidget *parent)
    : QComboBox(parent)
{
    setMinimumHeight(40);
    ProjectEditorController *controller = &context.controller;
    // `activated` fires only for the user's own picks, unlike currentIndexChanged. The
    // setCurrentIndex calls made while following the kit therefore do not write back to the
    // controller. The pick is applied to the kit as it is at that moment, so edits made elsewhere
    // are kept.
    connect(this, &QComboBox::activated, this, [controller, write](int index) {
        controller->updateEditedProject(write(controller->edited(), index));
    });
    m_follow = followDistinct(
        controller->editedProject(), read, [this](int index) { setCurrentIndex(index); });
}

// Rewrites entries in place rather than clearing the box, which would lose the shown row. An empty
// box has index -1, which is raised to 0, so the first fill shows the first entry. Entries beyond
// the given titles are not removed, so pass at least as many as before.
void MobileKitDropdown::setTitles(const QStringList &titles)
{
    const int shown = std::max(currentIndex(), 0);
    // Filling an empty box moves its index by itself; blocking keeps that from looking like a
    // change to listeners.
    const QSignalBlocker quiet(this);
    for (int i = 0; i < titles.size(); ++i) {
        if (i < count())
            setItemText(i, titles.at(i));
        else
            addItem(titles.at(i));
    }
    setCurrentIndex(shown);
}

MobileKitDropdown *mobileUnitDropdown(const EditorContext &context, QWidget *parent)
{
    auto unitOf = [](const Project &kit) {
        // A kit without dimensions shows cm, row 0.
        return indexIn(kUnits,
                       kit.dimensions() ? kit.dimensions()->measureUnit() : SizeMeasureUnit::Cm);
    };
    auto *box = new MobileKitDropdown(
        context,
        unitOf,
        [](const Project &kit, int index) {
            // No conversion takes place: 30 x 40 cm becomes 30 x 40 inch. When the kit has no
            // dimensions yet, the pick creates them with the unit alone, and width and height stay
            // empty.
            const std::optional<PictureDimensions> &now = kit.dimensions();
            return kit.copyWith({.dimensions = PictureDimensions(now ? now->width() : std::nullopt,
                                                                 now ? now->height() : std::nullopt,
                                                                 kUnits.at(std::size_t(index)))});
        },
        parent);
    box->setObjectName(u"unitDropdown"_s);
    box->setFrame(false);
    context.onTexts(box, [box](const AppLocalizations &l10n) {
        box->setTitles({l10n.unitCm(), l10n.unitInch()});
    });
    // Set again after the titles, because an index set while the box had no entries does not
    // stick.
    box->setCurrentIndex(unitOf(context.controller.edited()));
    return box;
}

MobileKitDropdown *mobileDrillTypeDropdown(const EditorContext &context, QWidget *parent)
{
    // kDrillTypes gives the row numbers here and the titles below, so reordering it moves both
    // together.
    auto typeOf = [](const Project &kit) { return indexIn(kDrillTypes, kit.drillType()); };
    auto *box = new MobileKitDropdown(
        context,
        typeOf,
        [](const Project &kit, int index) {
            return kit.copyWith({.drillType = kDrillTypes.at(std::size_t(index))});
        },
        parent);
    box->setObjectName(u"drillTypeDropdown"_s);
    QStringList titles;
    for (DrillType type : kDrillTypes)
        titles.append(DrillTypeBuilder::readableString(type));
    box->setTitles(titles);
    box->setCurrentIndex(typeOf(context.controller.edited()));
    return box;
}

MobileKitDropdown *mobileCoverageDropdown(const EditorContext &context, QWidget *parent)
{
    // The same array drives reading, writing and titles, so row 0 is Full in all three.
    auto coverageOf = [](const Project &kit) {
        return indexIn(kCoverages, kit.fullOrPartialDrillType());
    };
    auto *box = new MobileKitDropdown(
        context,
        coverageOf,
        [](const Project &kit, int index) {
            return kit.copyWith({.fullOrPartialDrillType = kCoverages.at(std::size_t(index))});
        },
        parent);
    box->setObjectName(u"coverageDropdown"_s);
    QStringList titles;
    for (FullOrPartialDrillType coverage : kCoverages)
        titles.append(FullOrPartialDrillTypeBuilder::rawStringValue(coverage));
    box->setTitles(titles);
    box->setCurrentIndex(coverageOf(context.controller.edited()));
    return box;
}

// The tile does not change m_date itself. Clearing and picking go through the controller, and the
// new value comes back through m_follow.
MobileDateTile::MobileDateTile(const EditorContext &context,
                               std::function<QString(const AppLocalizations &)> label,
                               KitDateReader reader,
                               KitDateWriter writer,
                               MobileDayPicker pick,
                               QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_writer(std::move(writer))
    , m_pick(std::move(pick))
    , m_title(new QLabel(this))
    , m_value(new QLabel(this))
    , m_clear(new QToolButton(this))
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(56);
    m_value->setObjectName(u"dateValue"_s);
    m_clear->setObjectName(u"dateClear"_s);
    m_clear->setAutoRaise(true);
    setThemedIcon(m_clear, u"close"_s, Tone::Muted, 18);
    auto *calendar = new QLabel(this);
    setThemedIcon(calendar, u"calendar_today"_s, Tone::Primary, 20);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_value);
    setTextRole(m_value, TextRole::BodySmall);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->addLayout(texts, 1);
    row->addWidget(m_clear);
    row->addWidget(calendar);
    // Clearing writes an empty date. The button takes its own mouse events, so this click does not
    // also open the picker through the tile's mouseReleaseEvent.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        ProjectEditorController &controller = m_context.controller;
        controller.updateEditedProject(m_writer(controller.edited(), std::nullopt));
    });
    // A language change also needs render(), since the formatted date and the "not set" text are
    // localised too.
    context.onTexts(this, [this, label](const AppLocalizations &l10n) {
        m_title->setText(label(l10n));
        m_clear->setToolTip(l10n.clear());
        m_clear->setAccessibleName(l10n.clear());
        render();
    });
    m_follow = followDistinct(context.controller.editedProject(),
                              reader,
                              [this](const std::optional<LocalDateTime> &date) {
                                  m_date = date;
                                  render();
                              });
}

// Works from the cached m_date, so it can run for a text change as well as for a date change.
void MobileDateTile::render()
{
    const AppLocalizations &l10n = m_context.locale.localizations();
    m_value->setText(m_date ? formatLongDate(l10n, *m_date) : l10n.notSet());
    setTone(m_value, m_date ? Tone::Default : Tone::Muted);
    m_clear->setVisible(m_date.has_value());
}

// Acts on release and only inside the tile, so pressing and then sliding off cancels the tap.
// Clicks on the labels arrive here because plain labels pass mouse events to their parent.
void MobileDateTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openPicker();
    QWidget::mouseReleaseEvent(event);
}

// m_picking keeps a second tap from opening another picker over the first. An empty pick function
// leaves the tile without a picker.
void MobileDateTile::openPicker()
{
    if (!m_picking && m_pick)
        fireAndForget(pick(), u"editor date pick"_s);
}

QCoro::Task<> MobileDateTile::pick()
{
    // The tile can be destroyed while the picker is open, so members are touched after the wait
    // only once this pointer has been checked.
    QPointer<MobileDateTile> self(this);
    m_picking = true;
    const QDate initial =
        m_date ? QDate(m_date->year(), m_date->month(), m_date->day()) : QDate::currentDate();
    const std::optional<QDate> day =
        co_await m_pick(this, initial, DateField::firstDay(), DateField::lastDay());
    if (!self)
        co_return;
    // Reset before the dismissed case returns; otherwise closing the picker without a day would
    // block the tile from opening it again.
    m_picking = false;
    if (!day)
        co_return;
    // The kit is read after the wait, not before, so changes made while the picker was open are
    // not overwritten.
    ProjectEditorController &controller = m_context.controller;
    controller.updateEditedProject(m_writer(
        controller.edited(), LocalDateTime::fromFields(day->year(), day->month(), day->day())));
}

} // namespace dazz
