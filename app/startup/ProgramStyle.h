// The style every window of the program is drawn with: the platform's own, with two changes.
//   - A tool tip wakes up after kToolTipPauseMs, sooner than the platform's.
//   - The extension buttons of menu bars and tool bars (the chevron shown when the bar runs out of
//     room) get their picture when one is first drawn. Every menu bar and tool bar asks for it
//     when it is made, and the style decodes each size of that picture for a button that a window
//     of ordinary width never shows.
#pragma once

#include <QProxyStyle>

namespace qv {

class TProgramStyle : public QProxyStyle {
public:
    static constexpr int kToolTipPauseMs = 300;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
};

}  // namespace qv
