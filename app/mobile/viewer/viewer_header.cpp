/*
 * Shows the top of the kit viewer as a stack of child widgets placed by hand: cover or no-image
 * area, shade, then name, status chip and back button. The constructor creates the parts, and
 * render has to follow to fill in the texts and the cover, again after each change of kit or
 * language. The cover's address is kept in m_url, which later decides whether a click opens the
 * full-screen image. Placement and stacking both sit in resizeEvent, which render also calls
 * because new texts change the sizes.
 */
#include "mobile/viewer/viewer_header.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "models/labels/status_colors.h"
#include "models/labels/status_localizations.h"
#include "models/project.h"
#include "overlays/full_screen_image.h"
#include "styles/icons.h"
#include "styles/kit_pane_style.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"
#include "widgets/blurred_fill_image.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// The dark gradient along the bottom that keeps the name readable.
class HeaderShade final : public QWidget
{
public:
    explicit HeaderShade(QWidget *parent)
        : QWidget(parent)
    {
        // The shade covers the whole header, so without this it would take the clicks meant for
        // the cover.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Starts at 45 % of the height, at 126 of 280 pixels. Above that point the first colour
        // simply continues, as gradients do by default.
        QLinearGradient gradient(0, height() * 0.45, 0, height());
        gradient.setColorAt(0, InspectorStyle::heroGradientTop());
        gradient.setColorAt(1, InspectorStyle::heroGradientBottom());
        painter.fillRect(rect(), gradient);
    }
};

} // namespace

QToolButton *viewerBackButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(QIcon(
        iconPixmap(u"arrow_back"_s, InspectorStyle::heroText(), 22, button->devicePixelRatioF())));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(InspectorStyle::heroCloseStyleSheet());
    return button;
}

// Members are initialised in the order the class declares them, so m_noImage has to stay declared
// before m_noImageText, which uses it as parent.
ViewerHeader::ViewerHeader(PhotoImageCache *pictures, std::function<void()> back, QWidget *parent)
    : QWidget(parent)
    , m_pictures(pictures)
    , m_onBack(std::move(back))
    , m_noImage(new QWidget(this))
    , m_noImageText(new QLabel(m_noImage))
    , m_shade(new HeaderShade(this))
    , m_name(new QLabel(this))
    , m_status(new QLabel(this))
    , m_back(viewerBackButton(u"viewerBack"_s, this))
{
    setObjectName(u"viewerHeader"_s);
    setFixedHeight(kHeight);
    // Without a cache m_picture stays null, and every later use tests for that.
    if (pictures) {
        m_picture = new BlurredFillImage(*pictures, this);
        m_picture->setFillColor(appliedTheme().colors.surfaceContainerHighest);
        // Lets clicks fall through to the header, whose mouseReleaseEvent handles them.
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_noImage->setObjectName(u"viewerNoImage"_s);
    m_noImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *glyph = new QLabel(m_noImage);
    glyph->setObjectName(u"noImageIcon"_s);
    glyph->setPixmap(
        iconPixmap(u"image"_s, appliedTheme().colors.onSurfaceVariant, 48, devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    m_noImageText->setAlignment(Qt::AlignCenter);
    setTextRole(m_noImageText, TextRole::BodyMedium);
    setTone(m_noImageText, Tone::Muted);
    auto *empty = new QVBoxLayout(m_noImage);
    // One part of spare height above and two below keep the icon and its text over the middle,
    // away from the name at the bottom.
    empty->addStretch(1);
    empty->addWidget(glyph);
    empty->addWidget(m_noImageText);
    empty->addStretch(2);

    m_name->setObjectName(u"viewerName"_s);
    m_name->setWordWrap(true);
    m_name->setTextFormat(Qt::PlainText);
    setTextRole(m_name, TextRole::HeadlineSmall);
    setFontWeight(m_name, 700);
    m_name->setStyleSheet(InspectorStyle::heroLabelStyleSheet(InspectorStyle::heroText()));
    m_status->setObjectName(u"viewerStatus"_s);
    setTextRole(m_status, TextRole::LabelSmall);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // The callback may be empty; the button then does nothing.
        if (m_onBack)
            m_onBack();
    });
}

void ViewerHeader::render(const AppLocalizations &l10n, const Project &kit)
{
    m_url = kit.imageUrl().value_or(QString());
    // A cover needs both the cache and an address. The no-image area, the cursor and the picture's
    // visibility all follow from this one value.
    const bool picture = m_picture && !m_url.isEmpty();
    if (m_picture) {
        m_picture->setUrl(m_url);
        m_picture->setVisible(picture);
    }
    m_noImage->setVisible(!picture);
    m_noImageText->setText(l10n.noImageSet());
    setCursor(picture ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QString name = kit.projectName().value_or(QString());
    const QString shown = name.isEmpty() ? l10n.untitledProject() : name;
    // at most two lines
    const QFontMetrics metrics(m_name->font());
    // Takes off the 16-pixel margins that resizeEvent leaves on each side. The lower bound keeps
    // the width positive while the header is still very narrow.
    const int lineWidth = std::max(1, width() - 32);
    // One average character less than two full lines allows for the room lost where the text
    // wraps. At a header width of 360 that is 656 pixels minus that character.
    m_name->setText(
        metrics.elidedText(shown, Qt::ElideRight, lineWidth * 2 - metrics.averageCharWidth()));
    const QColor fill = QColor::fromRgba(roleArgb(getStatusColor(kit.status())));
    m_status->setStyleSheet(InspectorStyle::statusBadgeStyleSheet(fill));
    m_status->setText(LocalizedProjectStatus::localizedTitle(kit.status(), l10n));
    // Has to happen before the placement below, which sets the chip by its width from the right
    // edge.
    m_status->adjustSize();
    m_back->setToolTip(l10n.back());
    m_back->setAccessibleName(l10n.back());
    // Comes last, once the texts are in. The event is not used there, so null will do.
    resizeEvent(nullptr);
}

void ViewerHeader::resizeEvent(QResizeEvent *)
{
    if (m_picture)
        m_picture->setGeometry(rect());
    m_noImage->setGeometry(rect());
    m_shade->setGeometry(rect());
    const int nameWidth = width() - 32;
    // The width has to be fixed first, as the wrapped height depends on it. The name is then
    // anchored to the bottom: 64 pixels high in a header of 280, it starts at 200.
    m_name->setFixedWidth(nameWidth);
    m_name->adjustSize();
    m_name->move(16, height() - 16 - m_name->height());
    m_status->move(width() - 16 - m_status->width(), 16);
    m_back->move(12, 12);
    // The picture is created after the other parts and would otherwise lie on top of them. Raising
    // the shade first and the rest after it puts the dark layer between cover and texts.
    m_shade->raise();
    m_name->raise();
    m_status->raise();
    m_back->raise();
}

void ViewerHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), appliedTheme().colors.surfaceContainerHighest);
}

void ViewerHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the header does not count, so a press can be called off by dragging away.
    // A non-null m_picture also means there is a cache, which the call below dereferences.
    if (event->button() == Qt::LeftButton && m_picture && !m_url.isEmpty()
        && rect().contains(event->position().toPoint())) {
        showFullScreenImage(this, *m_pictures, m_url, m_name->text());
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace dazz
