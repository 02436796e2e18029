#include <QCoreApplication>

#include "cli/Sv4Tool.h"

int main(int argc, char** argv) {
    // Core only: the PNG writer of QImage needs no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("sv4tool");
    return qmv::cli::RunSv4Tool(QCoreApplication::arguments());
}
