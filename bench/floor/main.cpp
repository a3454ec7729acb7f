// The start-up floor: the least a Qt 6 program with a main window and an MDI area can do.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvi floor"));
    window.setCentralWidget(new QMdiArea);
    window.resize(800, 600);
    window.show();
    return app.exec();
}
