#pragma once

#include <memory>

#include <QPointer>
#include <QWidget>

class QFrame;

namespace dazz {

class LocaleService;
class OverlayRoute;
class ProjectColorSheet;
class ProjectColorsController;
class SnackBarHost;

// The "Project Color" dialog: a transparent layer over the whole window with a snack-bar host
// of its own, and in the middle a card at most 420 wide holding the colour's sheet. A click
// on the layer outside the card closes it. UI thread.
class KitColourDialog final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxCardWidth = 420;

    KitColourDialog(std::shared_ptr<ProjectColorsController> controller,
                    const QString &colorId,
                    LocaleService &locale,
                    QPointer<SnackBarHost> pageHost,
                    QWidget *parent = nullptr);

    ProjectColorSheet *sheet() const { return m_sheet; }

    QFrame *card() const { return m_card; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void close();
    void placeCard();

    QFrame *m_card;
    ProjectColorSheet *m_sheet;
};

// Opens the colour's dialog on the layer nearest `from`; the page's snack-bar host carries the
// messages that outlive it. Null when `from` has no layer.
OverlayRoute *openKitColourDialog(QWidget *from,
                                  std::shared_ptr<ProjectColorsController> controller,
                                  const QString &colorId,
                                  LocaleService &locale);

} // namespace dazz
