#pragma once

#include <QStackedWidget>

// Where the frame shows one menu bar at a time: its own, or the active document's. A screen
// reader finds only the menu bar on show in it; the others wait out of sight.
class MenuArea : public QStackedWidget {
    Q_OBJECT
public:
    explicit MenuArea(QWidget *parent = nullptr);
};
