/*
 * Builds the link row below the sign-in form and the phone question that takes the form's place.
 * Neither keeps the mode: a click only emits a signal, and the page answers by calling render().
 * Texts are set there and not in the constructors, so a widget stays blank until its first
 * render(), and a language change needs just another call.
 */
#include "desktop/auth/sign_in_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "desktop/auth/desktop_gate_scaffold.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

QPushButton *makeLink(QWidget *parent, const QString &name)
{
    auto *link = new QPushButton(parent);
    link->setObjectName(name);
    link->setCursor(Qt::PointingHandCursor);
    setButtonVariant(link, ButtonVariant::Text);
    return link;
}

QLabel *makeMutedText(QWidget *parent, const QString &name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    setTextRole(label, TextRole::BodySmall);
    setTone(label, Tone::Muted);
    return label;
}

} // namespace

// The two groups are declared before the links and labels in the class, so they exist when those
// take them as parents.
SignInLinks::SignInLinks(QWidget *parent)
    : QWidget(parent)
    , m_start(new QWidget(this))
    , m_end(new QWidget(this))
    , m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
    , m_forgot(makeLink(m_start, u"forgotPasswordLink"_s))
    , m_noAccount(makeMutedText(m_end, u"noAccountText"_s))
    , m_signUp(makeLink(m_end, u"signUpLink"_s))
    , m_haveAccount(makeMutedText(m_end, u"haveAccountText"_s))
    , m_login(makeLink(m_end, u"loginLink"_s))
    , m_back(makeLink(m_end, u"backToLoginLink"_s))
{
    auto *start = new QHBoxLayout(m_start);
    start->setContentsMargins(0, 0, 0, 0);
    start->addWidget(m_forgot);
    auto *end = new QHBoxLayout(m_end);
    end->setContentsMargins(0, 0, 0, 0);
    end->setSpacing(2);
    // Labels and buttons have different pointer types; the casts give the list one common type.
    // All five share a row, of which render() shows the ones that fit the mode.
    for (QWidget *part : {static_cast<QWidget *>(m_noAccount),
                          static_cast<QWidget *>(m_signUp),
                          static_cast<QWidget *>(m_haveAccount),
                          static_cast<QWidget *>(m_login),
                          static_cast<QWidget *>(m_back)})
        end->addWidget(part);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_start, 0, Qt::AlignLeft);
    // The stretch takes the spare width and so pushes the two groups to opposite ends.
    m_layout->addStretch(1);
    m_layout->addWidget(m_end, 0, Qt::AlignRight);
    // Hidden links are skipped by Tab, so this one chain serves every mode.
    setTabOrder(m_forgot, m_signUp);
    setTabOrder(m_signUp, m_login);
    setTabOrder(m_login, m_back);

    connect(m_forgot, &QPushButton::clicked, this, [this] {
        Q_EMIT switchTo(DesktopAuthMode::ResetPassword);
    });
    // "Sign Up" always goes through the phone question first
    connect(m_signUp, &QPushButton::clicked, this, [this] {
        Q_EMIT switchTo(DesktopAuthMode::PhoneQuestion);
    });
    connect(
        m_login, &QPushButton::clicked, this, [this] { Q_EMIT switchTo(DesktopAuthMode::Login); });
    connect(
        m_back, &QPushButton::clicked, this, [this] { Q_EMIT switchTo(DesktopAuthMode::Login); });
}

// Login shows both groups, sign-up and reset only the end group, and the phone question none of
// the links.
void SignInLinks::render(DesktopAuthMode mode)
{
    const AppLocalizations &l10n = currentLocalizations();
    m_forgot->setText(l10n.forgotPassword());
    m_noAccount->setText(l10n.noAccountYet());
    m_signUp->setText(l10n.signUp());
    m_haveAccount->setText(l10n.alreadyHaveAccount());
    m_login->setText(l10n.login());
    m_back->setText(l10n.backToLogin());

    const bool login = mode == DesktopAuthMode::Login;
    const bool signUp = mode == DesktopAuthMode::SignUp;
    // The group is hidden along with its link, because arrange() looks at the group to decide
    // whether it needs room.
    m_start->setVisible(login);
    m_forgot->setVisible(login);
    m_noAccount->setVisible(login);
    m_signUp->setVisible(login);
    m_haveAccount->setVisible(signUp);
    m_login->setVisible(signUp);
    m_back->setVisible(mode == DesktopAuthMode::ResetPassword);
    // Last, since the new texts and visibility change the widths that arrange() compares.
    arrange();
}

void SignInLinks::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// Keeps at least 12 px between the groups. With groups of 140 and 180 px the row needs 332 px, so
// at 300 px they are stacked. isVisibleTo() is asked because it answers correctly even before the
// page itself is shown, when isVisible() would still be false.
void SignInLinks::arrange()
{
    // the two groups stand at the two ends of the row, one above the other when they do not fit
    const bool fits = !m_start->isVisibleTo(this)
                      || m_start->sizeHint().width() + m_end->sizeHint().width() + 12 <= width();
    const auto direction = fits ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

PhoneQuestionView::PhoneQuestionView(QWidget *parent)
    : QWidget(parent)
    , m_heading(new DesktopGateHeading(this))
    , m_yes(new QPushButton(this))
    , m_no(new QPushButton(this))
{
    m_yes->setObjectName(u"phoneYesButton"_s);
    setButtonVariant(m_yes, ButtonVariant::Primary);
    // Outside a dialog a push button reacts to Enter only with auto-default on; otherwise Space
    // alone would press it.
    m_yes->setAutoDefault(true);
    m_no->setObjectName(u"phoneNoButton"_s);
    setButtonVariant(m_no, ButtonVariant::Outlined);
    m_no->setAutoDefault(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_heading);
    column->addSpacing(4);
    column->addWidget(m_yes);
    column->addWidget(m_no);
    connect(m_yes, &QPushButton::clicked, this, [this] { Q_EMIT answered(true); });
    connect(m_no, &QPushButton::clicked, this, [this] { Q_EMIT answered(false); });
}

// The page calls this while the question is hidden too, so its texts are already in the current
// language when it appears.
void PhoneQuestionView::render()
{
    const AppLocalizations &l10n = currentLocalizations();
    m_heading->setTitle(l10n.desktopSignUpPhoneTitle());
    m_heading->setExplanation(l10n.desktopSignUpPhoneMessage());
    m_yes->setText(l10n.desktopSignUpPhoneYes());
    m_no->setText(l10n.desktopSignUpPhoneNo());
}

void PhoneQuestionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page's placeFocus() picks the same button, so the two do not compete for the focus.
    m_yes->setFocus(Qt::OtherFocusReason);
}

} // namespace dazz
