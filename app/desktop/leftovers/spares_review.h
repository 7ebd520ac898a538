#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QWidget>

#include "blocs/project_colors_controller.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace dazz {

class ColoursPageBar;
class LocaleService;

// The card over a kit's colours when several of them have spares only under another drill
// type; a click anywhere on it runs the tap action. UI thread.
class SparesReviewBanner final : public QWidget
{
    Q_OBJECT
public:
    SparesReviewBanner(LocaleService &locale, std::function<void()> tap, QWidget *parent = nullptr);

    void setReview(const SparesReview &review);

    QLabel *text() const { return m_text; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    LocaleService &m_locale;
    std::function<void()> m_tap;
    std::optional<SparesReview> m_review;
    QLabel *m_icon;
    QLabel *m_text;
    QLabel *m_action;
};

// One colour of the spares review: a click anywhere on it toggles it.
class SparesReviewRow final : public QWidget
{
    Q_OBJECT
public:
    SparesReviewRow(const ProjectColor &color, QWidget *parent = nullptr);
    void setTicked(bool ticked);
    void setTexts(const QString &otherType, double bags, const QString &kitType);
    bool isTicked() const;

    QCheckBox *checkBox() const { return m_check; }

Q_SIGNALS:
    void toggled();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCheckBox *m_check;
    QLabel *m_from;
    QLabel *m_to;
};

// Lists a kit's colours whose spares sit only under another drill type and moves the ticked
// ones' bags into the kit's type, or remembers to keep them, then closes its route; `moved`
// hears of bags that moved. The controller is the opener's. UI thread.
class ProjectSparesReviewPage final : public QWidget
{
    Q_OBJECT
public:
    ProjectSparesReviewPage(std::shared_ptr<ProjectColorsController> controller,
                            SparesReview review,
                            LocaleService &locale,
                            std::function<void(const SparesMoved &)> moved = {},
                            QWidget *parent = nullptr);

    QSize sizeHint() const override { return {520, 620}; }

    const QSet<QString> &ticked() const { return m_ticked; }

    double tickedBags() const;
    void toggle(const QString &colorId);

    QPushButton *changeButton() const { return m_change; }

    QPushButton *keepButton() const { return m_keep; }

    SparesReviewRow *row(const QString &colorId) const;

    void change();
    void keep();

private:
    QCoro::Task<> move();
    void renderButtons();

    std::shared_ptr<ProjectColorsController> m_controller;
    SparesReview m_review;
    LocaleService &m_locale;
    std::function<void(const SparesMoved &)> m_moved;
    DrillType m_kitType;
    QSet<QString> m_ticked;
    QList<std::pair<QString, SparesReviewRow *>> m_rows;
    QPushButton *m_change;
    QPushButton *m_keep;
    bool m_moving = false;
};

// Opens the review in a page dialog ("Spares Review") over `from`; when bags moved, shows
// "Changed … to …" with Undo for 6 seconds in the message area nearest to `from`.
QCoro::Task<> openSparesReview(QWidget *from,
                               std::shared_ptr<ProjectColorsController> controller,
                               SparesReview review,
                               LocaleService &locale);

// A banner for `page` whose tap opens the controller's current review over `page`; it holds
// the controller weakly, so the page alone decides how long that lives.
SparesReviewBanner *
sparesReviewBannerFor(QWidget *page,
                      const std::shared_ptr<ProjectColorsController> &controller,
                      LocaleService &locale);

} // namespace dazz
