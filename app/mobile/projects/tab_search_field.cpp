/*
 * Builds a one-row search box in which the line edit alone holds the text. Typing, the clear
 * button and setText() all end in the edit's textChanged, which refreshes the clear button and
 * then reports the text. The kit-check button is made on first demand and from then on only shown
 * or hidden, with its tip kept in a member so that a button made late still gets the current
 * language.
 */
#include "mobile/projects/tab_search_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "mobile/shell/mobile_bars.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

TabSearchField::TabSearchField(const AppLocalizations &l10n,
                               const QString &hint,
                               bool kitCheck,
                               QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
    , m_clear(mobileIconButton(u"searchClear"_s, u"cancel"_s, this))
{
    setObjectName(u"tabSearchField"_s);
    setFixedHeight(kHeight);
    auto *glyph = new QLabel(this);
    setThemedIcon(glyph, u"search"_s, Tone::Muted, 20);
    m_edit->setObjectName(u"tabSearchEdit"_s);
    setThemedIcon(m_clear, u"cancel"_s, Tone::Muted, 20);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(glyph);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);
    // render() runs before the signal, so a listener already finds the clear button in its new
    // state.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        render();
        Q_EMIT textChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_edit->clear(); });
    // Fills m_kitCheckTip, which setKitCheckShown() copies onto the button it makes, so it has to
    // come first.
    retranslate(l10n, hint);
    setKitCheckShown(kitCheck);
    render();
}

// Passing false before any true makes nothing; later calls reuse the one button, so its click is
// connected once.
void TabSearchField::setKitCheckShown(bool shown)
{
    if (shown && !m_kitCheck) {
        m_kitCheck = mobileIconButton(u"kitCheckSearchButton"_s, u"image_search"_s, this);
        m_kitCheck->setToolTip(m_kitCheckTip);
        m_kitCheck->setAccessibleName(m_kitCheckTip);
        connect(m_kitCheck, &QToolButton::clicked, this, &TabSearchField::kitCheckRequested);
        layout()->addWidget(m_kitCheck);
    }
    if (m_kitCheck)
        m_kitCheck->setVisible(shown);
}

// QLineEdit reports only real changes, so setting the text it already has emits nothing.
void TabSearchField::setText(const QString &text)
{
    m_edit->setText(text);
}

void TabSearchField::retranslate(const AppLocalizations &l10n, const QString &hint)
{
    m_edit->setPlaceholderText(hint.isEmpty() ? l10n.search() : hint);
    m_edit->setAccessibleName(m_edit->placeholderText());
    m_clear->setToolTip(l10n.clear());
    m_clear->setAccessibleName(l10n.clear());
    m_kitCheckTip = l10n.kitCheckTooltip();
    if (m_kitCheck) {
        m_kitCheck->setToolTip(m_kitCheckTip);
        m_kitCheck->setAccessibleName(m_kitCheckTip);
    }
}

void TabSearchField::render()
{
    m_clear->setVisible(!m_edit->text().isEmpty());
}

} // namespace dazz
