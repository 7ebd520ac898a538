#pragma once

#include <functional>

#include <QDate>
#include <QPointer>
#include <QWidget>

#include "services/kit_check/kit_check_cubit.h"
#include "utils/subscription.h"

class QVBoxLayout;

namespace dazz {

class LocaleService;
class PhotoImageCache;

// What the result views call; the host fills them in.
struct KitCheckAnswerActions
{
    std::function<void()> crop;
    std::function<void()> newImage;
    std::function<void()> seeKitsWithoutPhoto;
    std::function<void(const KitMatch &)> compare;
    std::function<void(const Project &)> open;
    std::function<void(const KitMatch &, bool same)> answerSame;
};

// What the panel's own controls do besides the result's actions.
struct KitCheckPanelActions
{
    KitCheckAnswerActions answer;
    std::function<void()> close;
    std::function<void()> retry;
    std::function<void()> done;
    std::function<void(bool wishList)> add;
};

// The side panel of a kit check: a header with the title and Close, and the check's progress,
// failure or result, with the footer for a result. Follows the cubit's states and the
// language; the cubit outlives it. Esc closes it. A focus inside it stays on the same control
// when the content is built anew for a new state, and waits on Close while a control is gone
// (a re-check's progress). UI thread.
class KitCheckPanel final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;

    KitCheckPanel(KitCheckCubit &cubit,
                  LocaleService &locale,
                  PhotoImageCache *images,
                  KitCheckPanelActions actions,
                  QWidget *parent = nullptr);
    ~KitCheckPanel() override;

    KitCheckCubit &cubit() const { return m_cubit; }

    // The name that tells the focused control of the panel from the others, or empty.
    QString focusedControl() const;
    // Gives the focus to the control `control` names (from focusedControl), else to the first
    // control of the check's progress, failure or result.
    void takeFocus(const QString &control = {});

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render();
    QWidget *control(const QString &key) const;
    QWidget *firstBodyControl() const;
    QWidget *progressView(const KitCheckInProgress &state);
    QWidget *errorView(const KitCheckError &state);
    QWidget *answerView(const KitCheckDone &state);
    QWidget *summary(const KitCheckDone &state);
    QWidget *matchCard(const KitCheckDone &state, const KitMatch &match, bool lead);
    QWidget *nearestKits(const KitCheckDone &state);
    QWidget *footer(const KitCheckDone &state);

    KitCheckCubit &m_cubit;
    LocaleService &m_locale;
    QPointer<PhotoImageCache> m_images;
    KitCheckPanelActions m_actions;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    QWidget *m_close = nullptr;
    QWidget *m_body = nullptr;
    // the control the keyboard user was on, while the content has it not
    QString m_wanted;
    // where the focus was put while that control is gone
    QPointer<QWidget> m_placed;
    bool m_rendering = false;
    Subscription m_subscription;
};

} // namespace dazz
