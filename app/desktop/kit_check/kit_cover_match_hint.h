#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "services/kit_check/kit_cover_checker.h"
#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QVariantAnimation;

namespace dazz {

class LocaleService;
class PhotoImageCache;
class ProjectEditorController;
class ProjectsFlow;

// Opens the compare page for the editor's match; yields the answer or none.
using KitCoverCompare =
    std::function<QCoro::Task<std::optional<bool>>(QWidget *from, QString cover, Project kit)>;

// The card under the editor's cover that names the kit of the collection the new cover seems to
// show, with Compare, Open project and Not the same; nothing while the editor has no match.
// Grows and shrinks from the top over kResizeMs; a card that appears is announced to screen
// readers. The controller, flow and cache outlive it. UI thread.
class KitCoverMatchHint final : public QWidget
{
    Q_OBJECT
public:
    KitCoverMatchHint(ProjectEditorController &controller,
                      LocaleService &locale,
                      PhotoImageCache *images,
                      ProjectsFlow *flow,
                      KitCoverCompare compare,
                      QWidget *parent = nullptr);
    ~KitCoverMatchHint() override;

    static constexpr int kResizeMs = 200;

    bool showsMatch() const { return m_match.has_value(); }

    QVariantAnimation *resizing() const { return m_resize; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    bool hasHeightForWidth() const override { return true; }

Q_SIGNALS:
    // A new card was told to screen readers (sent with the accessibility alert).
    void announced(QWidget *card);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // `announce`: a new match, told to screen readers; a change of language is not.
    void render(bool announce);
    // The space above the card.
    static constexpr int kGap = 8;

    int shownHeight() const;
    int cardHeight(int width) const;
    void placeCard();
    void resizeTo(int target);
    void settleHeight();
    QCoro::Task<> runCompare();

    ProjectEditorController &m_controller;
    LocaleService &m_locale;
    QPointer<PhotoImageCache> m_images;
    ProjectsFlow *m_flow;
    KitCoverCompare m_compare;
    QVariantAnimation *m_resize;
    QWidget *m_card = nullptr;
    std::optional<KitCoverMatch> m_match;
    ThemeRebuild m_themeRebuild;
    Subscription m_subscription;
};

// The compare page as a page over the whole window, from the editor.
KitCoverCompare fullWindowKitCompare(LocaleService &locale, PhotoImageCache *images);

} // namespace dazz
