/*
 * Builds a page that shows its title above notProvided(), centred; title() returns the title it
 * was given.
 */
#include "params/PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    setObjectName(QStringLiteral("PlaceholderPage"));
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(title + QStringLiteral("\n\n") + notProvided(), this);
    label->setObjectName(QStringLiteral("PlaceholderText"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
