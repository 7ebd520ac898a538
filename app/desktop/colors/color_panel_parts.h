#pragma once

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include "desktop/projects/kit_sections_model.h"
#include "models/color_code_item.h"

class QToolButton;

namespace dazz {

class AppLocalizations;
class ImageSource;

// The inspector's swatch: the colour (a neutral surface without one) with its code at the
// bottom left, black or white by luminance, and the pane's buttons at the top right. 132 high.
class InspectorSwatch final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 132;

    explicit InspectorSwatch(QWidget *parent = nullptr);

    void setColor(const ColorCodeItem &color);
    // Puts a button with the icon `iconName` in the top right row, after the ones there; its
    // icon takes the code's colour.
    void addButton(QToolButton *button, const QString &iconName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QColor textColor() const;
    void refreshIcons();

    ColorCodeItem m_color;
    QList<std::pair<QToolButton *, QString>> m_buttons;
};

// The kits that use a colour, one kit list row each, in order; the second line says how many
// bags the kit needs when its first entry of the colour needs more than 0. UI thread.
class ColorKitsModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setKits(const QList<Project> &kits, const QString &colorId, const AppLocalizations &l10n);

    const KitRowValues *kitAt(const QModelIndex &index) const;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // "Needs 2 bags" for the first entry of the colour when above 0; none otherwise.
    static std::optional<QString>
    needsLine(const Project &kit, const QString &colorId, const AppLocalizations &l10n);

private:
    std::vector<KitRowValues> m_rows;
};

// Paints a ColorKitsModel row as the kit list does, never selected.
class ColorKitsDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setImageSource(ImageSource *source) { m_images = source; }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QPointer<ImageSource> m_images;
};

} // namespace dazz
