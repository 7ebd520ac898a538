#pragma once

#include <functional>
#include <memory>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "blocs/tags_manager_state.h"
#include "overlays/overlay_route.h"
#include "utils/subscription.h"

class QLabel;

namespace dazz {

class FlowLayout;
class KitTagsController;
class LocaleService;
class TagsPopover;
class TagsRepository;

// Makes the controller of one opening of the popover.
using MakeKitTagsController = std::function<std::unique_ptr<KitTagsController>()>;

// The popover's inputs over the controller's lists and actions.
TagsManagerInputs kitTagsPopoverInputs(KitTagsController &controller);

// The tags popover of one kit: makes the controller on first use, gives the popover new inputs
// at every change of it, and ends it when it goes (the popover first, so an open edit card is
// saved through the controller). A refused write of the kit's tags shows a message. UI thread.
class KitTagsHost final : public QWidget
{
    Q_OBJECT
public:
    KitTagsHost(MakeKitTagsController make, LocaleService &locale, QWidget *parent = nullptr);
    ~KitTagsHost() override;

    TagsPopover *popover() const { return m_popover; }

    KitTagsController *controller() const { return m_controller.get(); }

private:
    std::unique_ptr<KitTagsController> m_controller;
    TagsPopover *m_popover;
};

// Opens the tags popover for one kit under `anchor`, with a new controller each time; the
// popover's route, or null when `anchor` stands on no layer.
OverlayRoute *
openKitTagsPopover(QWidget *anchor, MakeKitTagsController make, LocaleService &locale);

// A kit's tags as chips in the person's order (deleted tags left out), or "Add tags"; follows
// the store's list, so a renamed, recoloured or deleted tag shows at once. UI thread.
class DesktopKitTagChips final : public QWidget
{
    Q_OBJECT
public:
    DesktopKitTagChips(TagsRepository &store,
                       LocaleService &locale,
                       bool alignEnd,
                       QWidget *parent = nullptr);

    void setTagIds(const QStringList &ids);

    // The labels of the chips shown; empty while "Add tags" shows.
    QStringList shownLabels() const;

    QLabel *addTagsLabel() const { return m_addTags; }

private:
    void render();

    TagsRepository &m_store;
    LocaleService &m_locale;
    bool m_alignEnd;
    QStringList m_ids;
    FlowLayout *m_flow;
    QLabel *m_addTags;
    QStringList m_shown;
    Subscription m_subscription;
};

// A clickable place that shows a kit's tags and opens its tags popover: the editor's framed
// field, or the inspector's row ("Tags", then the chips at the end). UI thread.
class KitTagsButton final : public QWidget
{
    Q_OBJECT
public:
    enum class Look
    {
        Field,
        Row,
    };

    KitTagsButton(Look look,
                  TagsRepository &store,
                  LocaleService &locale,
                  MakeKitTagsController make,
                  QWidget *parent = nullptr);

    DesktopKitTagChips *chips() const { return m_chips; }

    // The open popover's route, or null.
    OverlayRoute *openRoute() const { return m_route; }

    void open();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    LocaleService &m_locale;
    MakeKitTagsController m_make;
    DesktopKitTagChips *m_chips;
    QLabel *m_title = nullptr;
    QPointer<OverlayRoute> m_route;
};

} // namespace dazz
