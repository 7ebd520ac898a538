#pragma once

#ifndef Q_MOC_RUN
#include <coroutine>
#endif
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#ifndef Q_MOC_RUN
#include <QCoroTask>
#endif
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "blocs/legend_scan_cubit.h"
#include "utils/subscription.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace dazz {

class LocaleService;
class OverlayRoute;

struct LegendScanAdded
{
    LegendColorsAdded added;
};

struct LegendScanPickByHand
{};

using LegendScanResult = std::variant<LegendScanAdded, LegendScanPickByHand>;

// How the dialog gets a photo; tests replace them.
struct LegendScanPickers
{
    // One picture file, none when cancelled; throws when the chooser cannot open.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *from)> chooseFile;
    // The clipboard's pictures, empty when it holds none.
    std::function<QCoro::Task<QStringList>()> pastedFiles;
};

LegendScanPickers defaultLegendScanPickers();

// The legend scan of one kit in a modal dialog: photo, crop, reading, failure and check
// steps of its cubit, which it owns and closes when it goes. Ends with the result on its
// route. UI thread.
class LegendScanDialog final : public QWidget
{
    Q_OBJECT
public:
    LegendScanDialog(std::unique_ptr<LegendScanCubit> cubit,
                     LegendScanPickers pickers,
                     LocaleService &locale,
                     QWidget *parent = nullptr);
    ~LegendScanDialog() override;

    LegendScanCubit &cubit() const { return *m_cubit; }

    const std::optional<LegendScanResult> &result() const { return *m_result; }

    // Shared with the opener, which reads it once the route has closed.
    std::shared_ptr<std::optional<LegendScanResult>> resultSlot() const { return m_result; }

    QSize sizeHint() const override;

    // The step's action entry points, as the buttons and keys call them.
    void back();
    QCoro::Task<> paste();
    QCoro::Task<> choose();
    void picked(const QString &file, LegendScanSource source);
    void act(LegendFailureAction action);
    QCoro::Task<> add();
    void leave(std::optional<LegendScanResult> result = std::nullopt);

    // The body's maximum height for the crop, reading and failure steps in a window this high.
    static int steppedBodyHeight(int windowHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const LegendScanState &state);
    void renderHeader(const LegendScanState &state);
    QWidget *buildStep(const LegendScanState &state);
    void watchKeys(QWidget *widget);
    void close();

    std::unique_ptr<LegendScanCubit> m_cubit;
    LegendScanPickers m_pickers;
    LocaleService &m_locale;
    std::shared_ptr<std::optional<LegendScanResult>> m_result =
        std::make_shared<std::optional<LegendScanResult>>();
    std::optional<QString> m_message; // the photo step's
    bool m_closed = false;

    QLabel *m_title;
    QLabel *m_subtitle;
    QWidget *m_steps;
    QPushButton *m_cancel;
    QPushButton *m_add;
    QToolButton *m_close;
    QLabel *m_addError;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_step;
    LegendScanState m_shown; // what m_step was built for
    bool m_built = false;
    Subscription m_subscription;
};

// Opens the dialog on the nearest navigator over `from`; a click outside does not close it.
// Completes with its result, none when it was closed otherwise. Empty pickers are the
// defaults. No default argument: an aggregate `= {}` is built inside the caller's co_await,
// where g++ 12 destroys it at the wrong address.
QCoro::Task<std::optional<LegendScanResult>>
showDesktopLegendScan(QWidget *from,
                      std::unique_ptr<LegendScanCubit> cubit,
                      LocaleService &locale,
                      LegendScanPickers pickers);

// The dialog shown on the layer nearest `from`, or null (tests).
OverlayRoute *openDesktopLegendScan(QWidget *from,
                                    std::unique_ptr<LegendScanCubit> cubit,
                                    LocaleService &locale,
                                    LegendScanPickers pickers = {});

} // namespace dazz
