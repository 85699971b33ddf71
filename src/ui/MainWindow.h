#pragma once

#include <QMainWindow>

namespace quarrow {

// Placeholder until the window shell lands.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace quarrow
