// A plain stand-in for the address-book list window: the start-up shows it modally until the list
// window proper takes its place.
#pragma once

#include <QDialog>

namespace qv {

class InterimListWindow : public QDialog {
    Q_OBJECT
public:
    explicit InterimListWindow(QWidget* parent = nullptr);
};

}  // namespace qv
