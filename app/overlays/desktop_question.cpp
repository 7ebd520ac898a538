/*
 * Builds the content of a yes-or-no dialog and turns the way it closes into a bool.
 * askDesktopQuestion() opens a page dialog whose builder calls questionContent(); the buttons pop
 * the route with true or false, and a route that ends without a value counts as no.
 */
#include "overlays/desktop_question.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "overlays/desktop_overlays.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kQuestionWidth = 400;

QWidget *questionContent(const DesktopQuestion &question)
{
    auto *content = new QWidget;
    content->setObjectName(u"desktopQuestion"_s);
    // Works with the spacer at the end: this caps a long message at 400, while the spacer's 352
    // plus two margins of 24 make a short one ask for 400 too.
    content->setMaximumWidth(kQuestionWidth);
    auto *title = desktopDialogTitle(question.title, u"questionTitle"_s, content);
    auto *message = new QLabel(question.message, content);
    message->setObjectName(u"questionMessage"_s);
    message->setTextFormat(Qt::PlainText); // it may quote a kit's or a tag's name
    // Wrapping makes the layout's height depend on its width, which boundedSize() asks for when
    // the dialog is placed.
    message->setWordWrap(true);
    setTextRole(message, TextRole::BodyMedium);
    setTone(message, Tone::Muted);
    auto *no = new QPushButton(question.noLabel, content);
    no->setObjectName(u"questionNo"_s);
    setButtonVariant(no, ButtonVariant::Outlined);
    auto *yes = new QPushButton(question.yesLabel, content);
    yes->setObjectName(u"questionYes"_s);
    setButtonVariant(yes,
                     question.destructive ? ButtonVariant::Destructive : ButtonVariant::Primary);
    QObject::connect(no, &QPushButton::clicked, content, [content] { popRoute(content, false); });
    QObject::connect(yes, &QPushButton::clicked, content, [content] { popRoute(content, true); });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(no);
    buttons->addWidget(yes);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(8);
    column->addWidget(message);
    column->addSpacing(8 + 12 + 8);
    column->addLayout(buttons);
    // 400 wide where there is room, narrower in a phone-wide window
    column->addSpacerItem(
        new QSpacerItem(kQuestionWidth - 2 * 24, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    // the safe answer has the focus, so Enter never discards by accident
    no->setFocus();
    return content;
}
} // namespace

QLabel *desktopDialogTitle(const QString &text, const QString &name, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(name);
    title->setTextFormat(Qt::PlainText); // titles quote names the user typed or synced
    title->setWordWrap(true);
    setTextRole(title, TextRole::TitleMedium);
    setFontWeight(title, 600);
    return title;
}

QCoro::Task<bool> askDesktopQuestion(QWidget *from, DesktopQuestion question)
{
    // The builder may hold a reference to `question`: openDesktopPageDialog() runs it before
    // returning, ahead of the co_await.
    OverlayRoute *route = openDesktopPageDialog(
        from, [&question] { return questionContent(question); }, u"Question"_s);
    // A null route needs no check here: resultOf() swaps in an ended outcome, which carries no
    // answer and so gives false.
    const std::optional<bool> answer = co_await resultOf<bool>(route);
    co_return answer.value_or(false);
}

} // namespace dazz
