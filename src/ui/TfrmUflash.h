#pragma once

#include <QSplashScreen>

// The start-up picture, shown while the loading sequence runs.
class TfrmUflash : public QSplashScreen
{
    Q_OBJECT
public:
    TfrmUflash();

    void showStep(const QString &text);

private:
    static QPixmap picture();
};
