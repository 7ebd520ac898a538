#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include "blocs/project_colors_controller.h"
#include "utils/subscription.h"
#include "widgets/theme_rebuild.h"

class QLineEdit;
class QVBoxLayout;

namespace dazz {

class AppLocalizations;
class LocaleService;
class SnackBarHost;

// One colour of one kit: its issue, its stock in the kit's drill type (stepped in half bags
// or typed), spares under other types, the bags required and its removal, or, for a flagged
// colour, where to find more of it. Follows the kit's colours controller; keeps no data of its
// own. Messages that outlive it go to `messenger` (the page beneath its dialog). UI thread.
class ProjectColorSheet final : public QWidget
{
    Q_OBJECT
public:
    enum class View
    {
        Colour,
        FindMore,
    };

    ProjectColorSheet(std::shared_ptr<ProjectColorsController> controller,
                      QString colorId,
                      LocaleService &locale,
                      std::function<void()> onClose,
                      QPointer<SnackBarHost> messenger,
                      QWidget *parent = nullptr);
    ~ProjectColorSheet() override;

    View view() const { return m_view; }

    QLineEdit *typedField() const { return m_typed; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeRebuild m_themeRebuild;
    void render();
    QWidget *header(const AppLocalizations &l10n, const ProjectColor &color);
    void colourView(QVBoxLayout *column, const AppLocalizations &l10n, const ProjectColor &color);
    void findMoreView(QVBoxLayout *column, const AppLocalizations &l10n, const ProjectColor &color);
    void otherTypeSpares(QVBoxLayout *column,
                         const AppLocalizations &l10n,
                         const ProjectColor &color,
                         const SparesOfType &entry);
    void otherKits(QVBoxLayout *column, const AppLocalizations &l10n, const ProjectColor &color);
    QString kitTypeTitle(const AppLocalizations &l10n) const;
    void closeOnce();
    void showColourView();
    void showFindMore();
    void startTyping(double bags);
    void saveTypedBags();
    void offerUndo(SnackBarHost *host, const QString &message, ColourUndo undo);
    void reportFailure(const QString &what, const QString &error);

    // Each runs one controller operation and offers its undo; a failed write is logged and
    // shown on the sheet's own host.
    QCoro::Task<> changeSpares(double delta);
    QCoro::Task<> setSpares(double bags);
    QCoro::Task<> moveSpares(SparesOfType entry);
    QCoro::Task<> removeFromKit(ProjectColor color);
    QCoro::Task<> takeFromSpares();
    QCoro::Task<> markResolved();
    QCoro::Task<> simple(QCoro::Task<> operation, QString what);

    std::shared_ptr<ProjectColorsController> m_controller;
    QString m_colorId;
    LocaleService &m_locale;
    std::function<void()> m_onClose;
    QPointer<SnackBarHost> m_messenger;
    QLineEdit *m_typed;
    QWidget *m_body = nullptr;
    bool m_typing = false;
    bool m_closing = false;
    View m_view = View::Colour;
    bool m_backToColour = false;
    std::optional<ColourIssue> m_issueAtOpen;
    std::optional<ProjectColor> m_removing;
    Subscription m_state;
};

} // namespace dazz
