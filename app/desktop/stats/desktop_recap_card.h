#pragma once

#include <QWidget>

// moc cannot parse the C++20 headers QCoro pulls in
#ifndef Q_MOC_RUN
#include "desktop/stats/recap_actions.h"
#include "desktop/stats/stats_blocks.h"
#endif

class QLabel;
class QToolButton;
class QVariantAnimation;

namespace dazz {

class DesktopButtonSpinner;
class RecapCardController;
class SwitchRow;

// The recap picture scaled into a frame of its 0.8 ratio, or a spinner while the covers load.
class RecapPictureView final : public QWidget
{
    Q_OBJECT
public:
    RecapPictureView(RecapCardController &controller, const LocaleService &locale, QWidget *parent);

    // The frame: the largest 0.8 rectangle centred in the view.
    QRect frame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    RecapCardController &m_controller;
    const LocaleService &m_locale;
    DesktopButtonSpinner *m_spinner;
};

// The recap's preview in a page sheet: the picture, the covers and hours switches, the note
// and the actions. Starts the cover load when it opens; closing it keeps the controller.
class DesktopRecapPreview final : public QWidget
{
    Q_OBJECT
public:
    DesktopRecapPreview(RecapCardController &controller,
                        RecapActionServices services,
                        QWidget *parent = nullptr);

    RecapActions &actions() const { return *m_actions; }

    RecapPictureView *picture() const { return m_picture; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    RecapCardController &m_controller;
    RecapActionServices m_services;
    RecapActions *m_actions;
    QLabel *m_title;
    QToolButton *m_close;
    RecapPictureView *m_picture;
    SwitchRow *m_covers;
    SwitchRow *m_hours;
    QLabel *m_note;
};

// The recap's card in the statistics overview: the mini mosaic, the title and the actions;
// a click elsewhere on it, or Enter or Space while it has the focus, opens the preview.
class DesktopRecapCard final : public StatsCard
{
    Q_OBJECT
public:
    DesktopRecapCard(RecapCardController &controller,
                     RecapActionServices services,
                     QWidget *parent = nullptr);

    RecapActions &actions() const { return *m_actions; }

    RecapCardController &controller() const { return m_controller; }

    void render();
    void openPreview();

protected:
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void feedback();

    RecapCardController &m_controller;
    RecapActionServices m_services;
    RecapActions *m_actions;
    QLabel *m_title;
    QLabel *m_text;
    QVariantAnimation *m_wash; // the hover and press feedback's strength, 0 to 1
    bool m_hovered = false;
    bool m_pressed = false;
};

} // namespace dazz
