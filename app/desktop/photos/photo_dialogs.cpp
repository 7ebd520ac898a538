/*
 * Asks for a photo's title or for a yes before deleting one, each in a page dialog that the caller
 * awaits. Both dialogs share the heading, width and button row made by the helpers here. Each
 * builder makes its content for the dialog, and its buttons end the route with popRoute(), whose
 * value becomes the answer. The texts are copied out of the localizations before any waiting
 * starts, so the caller's reference is not used after that.
 */
#include "desktop/photos/photo_dialogs.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "overlays/desktop_overlays.h"
#include "overlays/overlay_layer.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kDialogWidth = 400;

// The dialogs' width, narrower where the window is: on a phone-sized window a fixed 400 would
// cut off the field and the buttons.
int dialogWidth(QWidget *from)
{
    const OverlayLayer *layer = from ? OverlayLayer::nearest(from) : nullptr;
    if (!layer)
        return kDialogWidth;
    // the page dialog's frame draws a 1-px border round the content
    const int room = layer->width() - 2 * kPageDialogInset - 2;
    return std::clamp(room, 0, kDialogWidth);
}

QWidget *dialogContent(const QString &heading, int width)
{
    // Made without a parent, so whoever gets it takes it over. Its layout is a QVBoxLayout, which
    // actionRow() relies on.
    auto *content = new QWidget;
    content->setFixedWidth(width);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    auto *title = new QLabel(heading, content);
    title->setObjectName(u"dialogTitle"_s);
    title->setWordWrap(true);
    setTextRole(title, TextRole::TitleMedium);
    layout->addWidget(title);
    return content;
}

QHBoxLayout *actionRow(QWidget *content)
{
    auto *row = new QHBoxLayout;
    // The stretch comes first and pushes the buttons added later to the end of the row.
    row->addStretch();
    static_cast<QVBoxLayout *>(content->layout())->addLayout(row);
    return row;
}

// The strings are taken by value because the coroutine outlives the call. `enterCloses` decides
// whether Enter in the field does the same as OK. The text is returned as typed: an empty or
// unchanged title is not held back here.
QCoro::Task<std::optional<QString>> askTitle(QWidget *from,
                                             QString heading,
                                             QString hint,
                                             QString okLabel,
                                             QString cancelLabel,
                                             QString initial,
                                             bool enterCloses)
{
    const int width = dialogWidth(from);
    // Captures copies, so the builder does not depend on when the dialog runs it.
    OverlayBuilder builder = [=]() -> QWidget * {
        QWidget *content = dialogContent(heading, width);
        auto *field = new QLineEdit(initial, content);
        field->setObjectName(u"imageTitleField"_s);
        field->setPlaceholderText(hint);
        content->layout()->addWidget(field);
        // a way out for the mouse as well as Esc: no photo, no new title; made before OK, as
        // Tab follows the order of making
        auto *cancel = new QPushButton(cancelLabel, content);
        cancel->setObjectName(u"imageTitleCancel"_s);
        setButtonVariant(cancel, ButtonVariant::Text);
        // Buttons with autoDefault on can answer Enter themselves. It is off for both, which
        // leaves Enter in the field to the connection made for `enterCloses`.
        cancel->setAutoDefault(false);
        auto *ok = new QPushButton(okLabel, content);
        ok->setObjectName(u"imageTitleOk"_s);
        setButtonVariant(ok, ButtonVariant::Primary);
        ok->setAutoDefault(false);
        QHBoxLayout *actions = actionRow(content);
        actions->addWidget(cancel);
        actions->addWidget(ok);
        // With the content as context object the connection ends when the content goes, so the
        // captured pointer is not used after that.
        QObject::connect(cancel, &QPushButton::clicked, content, [content] { popRoute(content); });
        QObject::connect(ok, &QPushButton::clicked, content, [content, field] {
            popRoute(content, field->text());
        });
        if (enterCloses) {
            QObject::connect(field, &QLineEdit::returnPressed, content, [content, field] {
                popRoute(content, field->text());
            });
        }
        // after the route has moved the focus into itself
        QTimer::singleShot(0, field, [field] {
            field->setFocus();
            field->selectAll();
        });
        return content;
    };
    co_return co_await showDesktopPageDialog<QString>(from, builder, u"Image Title"_s);
}

} // namespace

QCoro::Task<std::optional<QString>>
askImageTitle(QWidget *from, const AppLocalizations &l10n, QString proposed)
{
    // Not a coroutine itself: the texts are read before it returns, and the task holds only
    // copies. Enter confirms here, so a proposed title can be accepted with one key.
    return askTitle(from,
                    l10n.enterImageTitle(),
                    l10n.imageTitle(),
                    l10n.ok(),
                    l10n.cancel(),
                    std::move(proposed),
                    true);
}

QCoro::Task<std::optional<QString>>
askEditedImageTitle(QWidget *from, const AppLocalizations &l10n, QString current)
{
    // The same dialog for a photo that already has a title, but Enter in the field does not close
    // it; a change is confirmed with OK.
    return askTitle(from,
                    l10n.editImageTitle(),
                    l10n.imageTitle(),
                    l10n.ok(),
                    l10n.cancel(),
                    std::move(current),
                    false);
}

QCoro::Task<bool> confirmDeleteImage(QWidget *from, const AppLocalizations &l10n)
{
    // Copied before the wait, because `l10n` is a reference that may not last as long as the
    // dialog.
    const QString heading = l10n.confirmDeleteImage();
    const QString cancelLabel = l10n.cancel();
    const QString yesLabel = l10n.yes();
    const int width = dialogWidth(from);
    OverlayBuilder builder = [heading, cancelLabel, yesLabel, width]() -> QWidget * {
        QWidget *content = dialogContent(heading, width);
        QHBoxLayout *row = actionRow(content);
        // Made before Yes, so Tab comes to Cancel first.
        auto *cancel = new QPushButton(cancelLabel, content);
        cancel->setObjectName(u"deleteCancel"_s);
        setButtonVariant(cancel, ButtonVariant::Text);
        auto *yes = new QPushButton(yesLabel, content);
        yes->setObjectName(u"deleteYes"_s);
        setButtonVariant(yes, ButtonVariant::Destructive);
        row->addWidget(cancel);
        row->addWidget(yes);
        QObject::connect(cancel, &QPushButton::clicked, content, [content] { popRoute(content); });
        QObject::connect(
            yes, &QPushButton::clicked, content, [content] { popRoute(content, true); });
        return content;
    };
    const std::optional<bool> answer =
        co_await showDesktopPageDialog<bool>(from, builder, u"Delete Image"_s);
    // Only Yes gives true. Cancel and a dialog closed without an answer both count as no, so
    // nothing is deleted by accident.
    co_return answer.value_or(false);
}

} // namespace dazz
