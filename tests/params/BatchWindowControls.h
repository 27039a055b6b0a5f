#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QString>
#include <QWidget>

// The controls of a batch window (BatchWindow) by their given names, for the window tests.
namespace BatchWindowControls {

template<typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qWarning("no %s", qPrintable(name));
    return c;
}

// The check box and the selector of field `index` (0-based): CheckBox1, ComboBox1, ...
inline QCheckBox *box(QWidget *w, int index)
{
    return child<QCheckBox>(w, QStringLiteral("CheckBox%1").arg(index + 1));
}

inline QComboBox *selector(QWidget *w, int index)
{
    return child<QComboBox>(w, QStringLiteral("ComboBox%1").arg(index + 1));
}

// Chooses a mode of "批处理方式" as the operator does.
inline void chooseMode(QWidget *w, int mode)
{
    child<QRadioButton>(w, QStringLiteral("RadioGroup_Check%1").arg(mode))->click();
}

} // namespace BatchWindowControls
