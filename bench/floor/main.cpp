// The start-up floor: the least a Qt 6 program with a main window and an MDI area can do.
// With --menu it also shows one menu caption in a Japanese face, which isolates what the first
// text in such a face costs (font database, matching and loading).
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvi floor"));
    window.setCentralWidget(new QMdiArea);
    if (argc > 1 && std::strcmp(argv[1], "--menu") == 0) {
        QMenuBar *bar = window.menuBar();
        bar->setFont(QFont(QStringLiteral("IPAPGothic")));
        bar->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    }
    window.resize(800, 600);
    window.show();
    return app.exec();
}
