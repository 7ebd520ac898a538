/*
 * Builds a page that shows the product name in a centred label, which can be found as titleLabel.
 */
#include "pages/initial/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dazz {

PlaceholderPage::PlaceholderPage(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"DazzLoom"_s, this);
    title->setObjectName(u"titleLabel"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
}

} // namespace dazz
