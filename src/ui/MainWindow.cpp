#include "ui/MainWindow.h"

namespace quarrow {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {}

}  // namespace quarrow
