#pragma once

#include <functional>
#include <memory>

#include <QWidget>

#include "models/color_code_item.h"
#include "models/project_enums.h"
#include "utils/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QStackedWidget;

namespace dazz {

class ColorDetailsCubit;
class ColorKitsModel;
class CustomColorsRepository;
class DesktopSectionHeading;
class DrillsStockRepository;
class ImageSource;
class InspectorSwatch;
class LocaleService;
class ProjectsFlow;
class ProjectsRepository;
struct ColorDetailsState;

// What a colour inspector reads and writes; everything outlives it.
struct ColorInspectorServices
{
    CustomColorsRepository &customColors;
    DrillsStockRepository &stock;
    ProjectsRepository &projects;
    LocaleService &locale;
    ProjectsFlow *flow = nullptr;  // null: kit rows open nothing
    ImageSource *images = nullptr; // null: placeholders
};

// The pane right of the colours wall for one colour and drill type: the swatch, the bags in
// stock with half-bag steps and a field, and the kits using the colour. The typed value is
// written at each step, when the field loses the focus (Enter too), before a kit opens and
// when the pane goes. 340 wide. UI thread.
class DesktopColorInspector final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 340;

    DesktopColorInspector(const ColorCodeItem &color,
                          DrillType drillType,
                          const ColorInspectorServices &services,
                          std::function<void()> close,
                          QWidget *parent = nullptr);
    ~DesktopColorInspector() override;

    const QString &colorId() const { return m_colorId; }

    DrillType drillType() const { return m_drillType; }

    ColorDetailsCubit &cubit() const { return *m_cubit; }

    // Writes the pending value and stops following the stock; the pane is about to go. The
    // destructor does it when nobody did.
    void finish();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render(const ColorDetailsState &state);
    void refreshIcons();
    void step(bool up);
    void openKit(const QModelIndex &index);
    void editColor();

    QString m_colorId;
    DrillType m_drillType;
    ColorInspectorServices m_services;
    std::function<void()> m_close;
    std::unique_ptr<ColorDetailsCubit> m_cubit;
    InspectorSwatch *m_swatch;
    QLabel *m_title;
    QLabel *m_drillTypeLabel;
    DesktopSectionHeading *m_bagsHeading;
    QToolButton *m_minus;
    QLineEdit *m_field;
    QToolButton *m_plus;
    DesktopSectionHeading *m_kitsHeading;
    QStackedWidget *m_kitsArea;
    QListView *m_kits;
    ColorKitsModel *m_kitsModel;
    QLabel *m_noKits;
    QString m_shownText; // the text the last state brought
    bool m_finished = false;
    Subscription m_subscription;
};

} // namespace dazz
