#pragma once

#include <functional>

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include "desktop/kit_pane/kit_pane_model.h"

namespace dazz {

class AppLocalizations;

// One tab of the strip: label, optional badge, a primary underline when selected.
class InspectorTabButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit InspectorTabButton(QWidget *parent = nullptr);

    void setBadge(const QString &badge);

    const QString &badge() const { return m_badge; }

    void setSelected(bool selected);

    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QFont badgeFont() const;

    QString m_badge;
    bool m_selected = false;
};

// The tabs offered for the kit, in order. UI thread.
class InspectorTabStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorTabStrip(std::function<void(InspectorTab)> select, QWidget *parent = nullptr);

    void render(const AppLocalizations &l10n,
                const Project &project,
                const QList<InspectorTab> &offered,
                InspectorTab shown);

    // The button of a tab, or null when it is not offered.
    InspectorTabButton *button(InspectorTab tab) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(InspectorTab)> m_select;
    QList<std::pair<InspectorTab, InspectorTabButton *>> m_buttons;
};

} // namespace dazz
