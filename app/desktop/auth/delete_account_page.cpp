/*
 * Shows what deleting the account would remove, and deletes it once the password and the
 * confirmation word are given. The counts are handed in as a copy and do not change while the page
 * is open. Each edit goes through render, which enables the button when canDelete holds, and a
 * click starts the deleteAccount coroutine. That opens a modal dialog, proves the password and
 * only then asks StartUpActions for the deletion. m_progress doubles as the sign of a running
 * attempt, so every way out must close the dialog: closeProgress does it while the page lives, and
 * the destructor calls it otherwise.
 */
#include "desktop/auth/delete_account_page.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "blocs/start_up_actions.h"
#include "desktop/auth/auth_error_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/message_dialog.h"
#include "repos/drills_stock_repository.h"
#include "repos/projects_repository.h"
#include "repos/user_repository.h"
#include "styles/style_properties.h"
#include "utils/fire_and_forget.h"
#include "utils/logger.h"
#include "utils/owner_guard.h"
#include "widgets/desktop_button_spinner.h"
#include "widgets/desktop_toolbar.h"
#include "widgets/form_field.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kDeletePagePadding = 24;
constexpr int kIconSize = 20;

enum class LossIcon
{
    Grid,
    Heart,
    Box,
    Photos,
    Warning,
};

// Small marks beside the loss rows and the summary, painted in theme colours.
class LossIconView final : public QWidget
{
public:
    LossIconView(LossIcon icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        // The fixed size lets paintEvent use plain coordinates within a 20 by 20 square. A change
        // of kIconSize would need the shapes redrawn.
        setFixedSize(kIconSize, kIconSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // the palette's bright text is the theme's error colour, its highlight the primary
        const QColor color = palette().color(m_icon == LossIcon::Warning ? QPalette::BrightText
                                                                         : QPalette::Highlight);
        p.setPen(QPen(color, 1.6));
        switch (m_icon) {
        case LossIcon::Grid:
            // Four 6 by 6 squares starting at 3 and 11, which leaves a gap of 2 between them.
            for (const QPointF corner :
                 {QPointF(3, 3), QPointF(11, 3), QPointF(3, 11), QPointF(11, 11)})
                p.drawRect(QRectF(corner, QSizeF(6, 6)));
            break;
        case LossIcon::Heart: {
            // The path starts and ends at the lower tip (10, 17); its two curves meet in the notch
            // at (10, 6.5).
            QPainterPath heart(QPointF(10, 17));
            heart.cubicTo(QPointF(1, 10), QPointF(3, 2), QPointF(10, 6.5));
            heart.cubicTo(QPointF(17, 2), QPointF(19, 10), QPointF(10, 17));
            p.drawPath(heart);
            break;
        }
        case LossIcon::Box:
            p.drawRect(QRectF(3, 7, 14, 10));
            p.drawRect(QRectF(2, 3, 16, 4));
            p.drawLine(QPointF(8, 11), QPointF(12, 11));
            break;
        case LossIcon::Photos:
            p.drawRect(QRectF(6, 2, 12, 12));
            // The open corner suggests a second picture behind the frame, and the zigzag below
            // draws a ridge inside it.
            p.drawPolyline(QList<QPointF>{{2, 6}, {2, 18}, {14, 18}});
            p.drawPolyline(QList<QPointF>{{7, 12}, {10, 8}, {13, 11}, {15, 9}, {17, 12}});
            break;
        case LossIcon::Warning: {
            p.setBrush(color);
            p.setPen(Qt::NoPen);
            p.drawPolygon(QList<QPointF>{{10, 2}, {19, 18}, {1, 18}});
            // The exclamation mark takes the window's colour and so looks cut out of the triangle.
            // It has to be drawn after the fill.
            p.setPen(QPen(palette().color(QPalette::Window), 2));
            p.drawLine(QPointF(10, 7.5), QPointF(10, 12.5));
            p.drawPoint(QPointF(10, 15.5));
            break;
        }
        }
    }

private:
    LossIcon m_icon;
};

// A dialog the user cannot dismiss: no close button, Escape does nothing.
class ProgressDialog final : public QDialog
{
public:
    // CustomizeWindowHint drops the default title bar buttons, and only the title is asked for
    // again.
    explicit ProgressDialog(QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(u"deletingDialog"_s);
        setModal(true);
    }

    // QDialog sends both Escape and a request to close the window through reject(), so an empty
    // override stops both.
    void reject() override {}

    // done() ends the dialog without passing through reject(), which does nothing here.
    void finish() { QDialog::done(Accepted); }
};

// The label may come without a parent: adding it to the layout makes the row its owner. Its
// stretch of 1 gives it the width the icon leaves.
QWidget *rowWith(QWidget *parent, LossIcon icon, QLabel *label)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new LossIconView(icon, row));
    layout->addWidget(label, 1);
    return row;
}

} // namespace

DeletionCounts deletionCountsFrom(const ProjectsRepository &projects,
                                  const DrillsStockRepository &stock)
{
    DeletionCounts counts;
    counts.projects = int(projects.projectItems().size());
    counts.wishlist = int(projects.wishlistItems().size());
    counts.stock = int(stock.stockRecords().size());
    // Photos are summed over both lists: two collection projects with 2 and 3 photos and a
    // wishlist project with 1 give 6. The getters return references, so pointing at the lists
    // copies nothing.
    for (const auto *list : {&projects.projectItems(), &projects.wishlistItems()}) {
        for (const Project &project : *list)
            counts.photos += int(project.progressImages().size());
    }
    return counts;
}

bool confirmationMatches(const QString &typed, const QString &word)
{
    // Only the typed text is trimmed, and only at its ends. If the word is DELETE, " delete "
    // matches and "delete me" does not.
    return typed.trimmed().toUpper() == word.toUpper();
}

DeleteAccountPage::DeleteAccountPage(StartUpActions &actions,
                                     UserRepository &users,
                                     DeletionCounts counts,
                                     QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
    , m_users(users)
    , m_counts(counts)
    , m_titleBar(new DesktopToolbar(this))
    , m_summaryTitle(new QLabel)
    , m_irreversible(new QLabel)
    , m_password(new FormField(u"password"_s))
    , m_confirmation(new FormField(u"confirmation"_s))
    , m_deleteButton(new QPushButton)
{
    setObjectName(u"deleteAccountPage"_s);
    setSurface(this, u"sheet"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(
        kDeletePagePadding, kDeletePagePadding, kDeletePagePadding, kDeletePagePadding);
    column->setSpacing(12);

    m_summaryTitle->setObjectName(u"summaryTitle"_s);
    setTextRole(m_summaryTitle, TextRole::TitleSmall);
    setFontWeight(m_summaryTitle, 700);
    column->addWidget(rowWith(body, LossIcon::Warning, m_summaryTitle));
    // The order must match the indexes render writes to: projects, wishlist, stock, photos.
    const std::array<LossIcon, 4> icons{
        LossIcon::Grid, LossIcon::Heart, LossIcon::Box, LossIcon::Photos};
    for (std::size_t i = 0; i < icons.size(); ++i) {
        m_lossRows[i] = new QLabel;
        m_lossRows[i]->setObjectName(u"lossRow%1"_s.arg(i));
        setTextRole(m_lossRows[i], TextRole::BodyMedium);
        column->addWidget(rowWith(body, icons[i], m_lossRows[i]));
    }
    m_irreversible->setObjectName(u"irreversibleText"_s);
    m_irreversible->setWordWrap(true);
    setTextRole(m_irreversible, TextRole::BodySmall);
    setTone(m_irreversible, Tone::Muted);
    column->addWidget(m_irreversible);
    column->addSpacing(6);

    m_password->makePasswordField();
    column->addWidget(m_password);
    // Only a hint to the input method for typing the word; the comparison ignores case anyway.
    m_confirmation->edit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_confirmation);
    m_deleteButton->setObjectName(u"deleteButton"_s);
    setButtonVariant(m_deleteButton, ButtonVariant::Destructive);
    column->addSpacing(6);
    column->addWidget(m_deleteButton);
    column->addStretch(1);

    auto *scroll = new QScrollArea;
    // The body follows the width of the view, so the wrapped text fits it and scrolling is needed
    // for height only. The title bar stays outside and does not scroll away.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_titleBar);
    outer->addWidget(scroll, 1);

    // An error from the last attempt is out of date as soon as either field changes. The same
    // render decides anew whether the button is enabled.
    for (FormField *field : {m_password, m_confirmation}) {
        connect(field->edit(), &QLineEdit::textChanged, this, [this] {
            m_passwordError.reset();
            render();
        });
    }
    // The conditions are tested again at the click, and a dialog still in place means that an
    // attempt is running.
    connect(m_deleteButton, &QPushButton::clicked, this, [this] {
        if (canDelete() && !m_progress)
            fireAndForget(deleteAccount(), u"account deletion"_s);
    });
    connect(&currentLocaleService(), &LocaleService::changed, this, &DeleteAccountPage::render);
    render();
}

DeleteAccountPage::~DeleteAccountPage()
{
    // the dialog lives on the window, which may outlast the page
    closeProgress();
}

bool DeleteAccountPage::canDelete() const
{
    // The word is read in the current language each time, so a language switch can make a typed
    // word invalid; render then disables the button. The password only has to be non-empty here,
    // as deleteAccount has it checked.
    return confirmationMatches(m_confirmation->edit()->text(),
                               currentLocalizations().deleteAccountConfirmWord())
           && !m_password->edit()->text().isEmpty();
}

void DeleteAccountPage::closeProgress()
{
    // The QPointer is null if no attempt runs or if the dialog was already destroyed along with
    // its window, so calling this twice does no harm.
    if (m_progress) {
        // The cast holds because deleteAccount stores nothing but a ProgressDialog in m_progress.
        static_cast<ProgressDialog *>(m_progress.data())->finish();
        m_progress->deleteLater();
        // Cleared at once: the object itself lives until the event loop deletes it, and until then
        // the pointer would still block a new attempt.
        m_progress.clear();
    }
}

QCoro::Task<> DeleteAccountPage::deleteAccount()
{
    const OwnerGuard alive(this);
    if (!isVisible())
        co_return;
    const AppLocalizations &l10n = currentLocalizations();
    // Its parent is the window and not the page, so destroying the page does not remove it; the
    // page's destructor has to.
    auto *dialog = new ProgressDialog(window());
    auto *row = new QHBoxLayout(dialog);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    row->addWidget(new DesktopButtonSpinner(dialog));
    auto *text = new QLabel(l10n.deletingAccount(), dialog);
    text->setObjectName(u"deletingText"_s);
    row->addWidget(text);
    m_progress = dialog;
    // open() returns at once, unlike exec(), so the coroutine goes on while the dialog blocks
    // input to the window.
    dialog->open();

    // exactly as typed, like every password the account screens send
    const QString password = m_password->edit()->text();
    // The password is proven in a step of its own. A refusal ends the attempt before anything is
    // deleted, and its text goes under the password field.
    try {
        co_await m_users.reauthenticateWithPassword(password);
    } catch (const AuthException &e) {
        if (!alive)
            co_return;
        closeProgress();
        // The localizations are asked for again because the language may have changed during the
        // wait.
        m_passwordError = isWrongPasswordCode(e.code()) ? currentLocalizations().incorrectPassword()
                                                        : serviceMessageOr(e, e.code());
        render();
        co_return;
    } catch (const std::exception &e) {
        if (!alive)
            co_return;
        closeProgress();
        m_passwordError = describeException(e);
        render();
        co_return;
    }
    // If the page went away while the password was being checked, the attempt stops here and the
    // deletion is not requested.
    if (!alive)
        co_return;

    // The failure is kept, so that the guard test and the closing of the dialog below serve both
    // outcomes.
    std::optional<QString> failure;
    try {
        co_await m_actions.deleteAccount();
    } catch (const std::exception &e) {
        failure = describeException(e);
        logger().error(u"Account deletion failed: "_s + *failure);
    }
    // a deletion removes the page with the signed-in tree; its destructor closed the dialog
    if (!alive)
        co_return;
    // The modal progress dialog has to go before the message dialog opens.
    closeProgress();
    // The user gets a general text and the details stay in the log. The password field shows no
    // error, since the password was accepted.
    if (failure) {
        const AppLocalizations &texts = currentLocalizations();
        showMessageDialog(this, texts.deleteAccountError(), texts.deleteAccountErrorMessage());
    }
}

void DeleteAccountPage::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_titleBar->setTitle(l10n.deleteAccount());
    m_summaryTitle->setText(l10n.deleteAccountSummaryTitle());
    m_lossRows[0]->setText(l10n.deleteAccountProjectsCount(m_counts.projects));
    m_lossRows[1]->setText(l10n.deleteAccountWishlistCount(m_counts.wishlist));
    m_lossRows[2]->setText(l10n.deleteAccountStockCount(m_counts.stock));
    m_lossRows[3]->setText(l10n.deleteAccountPhotosCount(m_counts.photos));
    m_irreversible->setText(l10n.deleteAccountIrreversible());
    m_password->setCaption(l10n.password());
    m_password->setHelper(l10n.deleteAccountEnterPassword());
    m_password->setError(m_passwordError);
    // The caption names the same localized word that canDelete compares with.
    m_confirmation->setCaption(l10n.deleteAccountTypeWord(l10n.deleteAccountConfirmWord()));
    m_deleteButton->setText(l10n.deleteAccountButton());
    m_deleteButton->setEnabled(canDelete());
}

} // namespace dazz
