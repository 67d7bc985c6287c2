// The anchor of the start-up measure: the least a Qt program does to put a
// window on the screen, with the title and about the size of the program's
// first painting window, its event loop running.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Untitled"));
    window.resize(1000, 700);
    window.show();
    return QApplication::exec();
}
