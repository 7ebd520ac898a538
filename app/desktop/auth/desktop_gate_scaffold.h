#pragma once

#include <optional>

#include <QLabel>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace dazz {

// The window-filling frame of the sign-in and early-access pages: on the low surface
// container, a centred column at most 440 px wide with the logo, the product name and a card
// holding the page's content. In a narrower window the column narrows (down to 320 px, a
// phone's width); it scrolls when the window is too low or narrower still.
class DesktopGateScaffold final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 440;
    static constexpr int kLogoHeight = 52;

    explicit DesktopGateScaffold(QWidget *parent = nullptr);

    // The card's column; the page adds its content here.
    QVBoxLayout *cardLayout() const { return m_cardLayout; }

    QWidget *card() const { return m_card; }

    // The column is centred in the window as its content changes. From keepPlace() on (a
    // request starts, notices will come and go) it keeps its top and grows downwards, until
    // recentre() (the form changes) or a new window size.
    void keepPlace();
    void recentre();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showLogo();

    QWidget *m_card;
    QVBoxLayout *m_cardLayout;
    QWidget *m_centre = nullptr;
    QLabel *m_logo = nullptr;
    qreal m_logoRatio = 0;
};

// A title in the large title style with an optional explanation under it in the muted colour.
class DesktopGateHeading final : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopGateHeading(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setExplanation(const std::optional<QString> &explanation);

    QLabel *title() const { return m_title; }

    QLabel *explanation() const { return m_explanation; }

private:
    QLabel *m_title;
    QLabel *m_explanation;
};

// A notice line in the error colour or the success green.
class DesktopGateNotice final : public QLabel
{
    Q_OBJECT
public:
    explicit DesktopGateNotice(QWidget *parent = nullptr);

    // Hidden while there is no text.
    void setNotice(const std::optional<QString> &text, bool error);

    bool isError() const { return m_error; }

private:
    bool m_error = true;
};

} // namespace dazz
