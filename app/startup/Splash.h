// The splash window: a borderless 512 x 400 window centred on the screen that shows the product
// picture for 2.5 seconds after it is shown, then closes and frees itself.
#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;

namespace qv {

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 400;
    static constexpr int kShowMs = 2500;

    explicit TSplashForm(QWidget* parent = nullptr);
    ~TSplashForm() override;

    QLabel* imgSplash = nullptr;
    QTimer* tmrSplash = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// The one splash while it exists; cleared when it closes.
TSplashForm* SplashForm();

// Creates the splash, shows it and paints it at once.
TSplashForm* ShowSplash();

}  // namespace qv
