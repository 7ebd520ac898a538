#pragma once

#include <functional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "blocs/project_colors_controller.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

namespace dazz {

class SnackBarHost;

// The small parts the kit colour sheet is built of. Plain functions making widgets; UI thread.

// Plain text (names are the user's) in the palette's text colour.
QLabel *plainLabel(const QString &text, int pixelSize, int weight);
QLabel *secondaryLabel(const QString &text, int pixelSize, int weight = 400);
QFrame *divider();
QToolButton *iconButton(const QString &iconName, const QString &toolTip, std::function<void()> run);
QPushButton *textButton(const QString &text, std::function<void()> run);
// 44 x 44, an outlined square with an icon.
QPushButton *
squareButton(const QString &iconName, const QString &toolTip, std::function<void()> run);
// An outlined issue choice, in the issue colours while selected.
QPushButton *flagButton(const QString &text, bool selected);
QLabel *issueChip(const QString &text);
// A rounded block of `background` for a widget of that object name.
QString blockStyle(const QString &objectName, const QColor &background, int radius);

// A colour's square swatch: rounded, bordered, a palette icon for a colour without a shade.
class ColourSwatchBox final : public QWidget
{
public:
    ColourSwatchBox(ColorCodeItem item, int side, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorCodeItem m_item;
    int m_side;
};

struct OtherKitCounts
{
    int finished = 0;
    int abandoned = 0;
    int notStarted = 0;
    int inProgress = 0;
};

OtherKitCounts otherKitCounts(const QList<OtherKit> &kits);

// Runs an undo; a failed write is logged and shown on `host` as `failed`.
QCoro::Task<> runUndo(ColourUndo undo, QPointer<SnackBarHost> host, QString failed);

} // namespace dazz
