#pragma once

#include <QString>
#include <QWidget>

// Stands in for a page or window that is not built yet: its title and "本功能尚未提供".
// The code that builds the real one puts it in the placeholder's place (for the parameter
// window's pages, TfrmUMirapara::setPage).
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    static QString notProvided() { return QStringLiteral("本功能尚未提供"); }

private:
    QString m_title;
};
