#pragma once

#include <memory>

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include "blocs/colors_picker_bloc.h"
#include "utils/subscription.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace dazz {

class AnalyticsManager;
class ColorsPickerModel;
class ColorsPickerView;
class LocaleService;
class OverlayRoute;
struct ProjectColorsServices;

// What the colours picker reads and writes; everything outlives the dialog.
struct ColorsPickerServices
{
    CustomColorsRepository *customColors = nullptr;
    ProjectsRepository *projects = nullptr;
    const ColorCodesService *colorCodes = nullptr;
    KitSymbolsStore *symbols = nullptr; // null: symbols are left alone
    AnalyticsManager *analytics = nullptr;
    LocaleService *locale = nullptr;
};

// The picker's services for a kit colours screen: its repositories, and the symbols store when
// the app has one.
ColorsPickerServices colorsPickerServicesFor(const ProjectColorsServices &kit,
                                             LocaleService &locale);

// The "Colors Picker" dialog: a search field over every custom and catalogue colour in
// collapsible sections, the kit's colours ticked. Enter in the search ticks the colour whose
// code it holds, and keys typed in the list go on in the search, so codes are picked one
// after another from the keyboard. Apply writes the kit and closes; a failed write keeps the
// dialog and its ticks and says so. Owns its bloc. UI thread.
class ColorsPickerDialog final : public QWidget
{
    Q_OBJECT
public:
    ColorsPickerDialog(const ColorsPickerServices &services,
                       QString projectId,
                       QStringList presentColorIds,
                       QWidget *parent = nullptr);
    ~ColorsPickerDialog() override;

    ColorsPickerBloc &bloc() { return m_bloc; }

    ColorsPickerView *view() const { return m_view; }

    QLineEdit *searchField() const { return m_search; }

    void cancel();
    void apply();

    QSize sizeHint() const override { return {820, 760}; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    // Ticks the shown colour whose code the search holds, or the only one shown; else the
    // list takes the focus for the arrows.
    void pickTyped();
    QCoro::Task<> applyTask();

    ColorsPickerServices m_services;
    ColorsPickerBloc m_bloc;
    ColorsPickerModel *m_model;
    QLabel *m_title;
    QLineEdit *m_search;
    QPushButton *m_cancel;
    QPushButton *m_apply;
    ColorsPickerView *m_view;
    bool m_applying = false;
    Subscription m_state;
};

// Opens the picker on the layer nearest `from` for the kit and its present colour ids.
OverlayRoute *showDesktopColorsPicker(QWidget *from,
                                      const ColorsPickerServices &services,
                                      QStringList presentColorIds,
                                      QString projectId);

} // namespace dazz
