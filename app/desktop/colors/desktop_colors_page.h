#pragma once

#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "desktop/colors/desktop_color_panel.h"
#include "utils/subscription.h"

class QHBoxLayout;
class QPushButton;
class QStackedWidget;

namespace dazz {

class CentredMessage;
class ColorCodesService;
class ColorsTabBloc;
class ColorsWallModel;
class ColorsWallView;
class DesktopSearchField;
class DesktopToolbar;
struct SectionWithColors;

// The colours tab: the toolbar with the number of colours shown, the search and "New custom
// color"; the wall of the sections the bloc publishes (or the no-matches view when none is
// left); and the inspector of the selected colour, made anew for every colour and drill type.
// Ctrl/Meta+F searches, Ctrl/Meta+N makes a custom colour, Esc closes the inspector. Kept by
// the shell for its whole life. UI thread.
class DesktopColorsPage final : public QWidget
{
    Q_OBJECT
public:
    DesktopColorsPage(ColorsTabBloc &bloc,
                      const ColorCodesService &colorCodes,
                      const ColorInspectorServices &services,
                      QWidget *parent = nullptr);
    ~DesktopColorsPage() override;

    const std::optional<QString> &selectedColorId() const { return m_selectedId; }

    // The inspector shown, or null.
    DesktopColorInspector *inspector() const { return m_inspector; }

    ColorsWallView *wall() const { return m_wall; }

    ColorsWallModel &model() const { return *m_model; }

    DesktopSearchField *searchField() const { return m_search; }

    void select(const std::optional<QString> &colorId);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void render(const QList<SectionWithColors> &sections);
    void renderTexts();
    void renderInspector();
    void clearSearch();
    void newCustomColor();

    ColorsTabBloc &m_bloc;
    const ColorCodesService &m_colorCodes;
    ColorInspectorServices m_services;
    ColorsWallModel *m_model;
    DesktopToolbar *m_toolbar;
    DesktopSearchField *m_search;
    QPushButton *m_new;
    QStackedWidget *m_body;
    ColorsWallView *m_wall;
    CentredMessage *m_noMatches;
    QWidget *m_divider;
    QHBoxLayout *m_row;
    QPointer<DesktopColorInspector> m_inspector;
    std::optional<QString> m_selectedId;
    bool m_focusedOnce = false;
    bool m_replacingInspector = false;
    Subscription m_sections;
    Subscription m_drillType;
};

} // namespace dazz
