#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "CQtStartup.h"

namespace
{
TEST(CQtStartup, MainWindowIsTitledAndClosingItEndsTheApplication)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    std::unique_ptr<QWidget> window(CQtStartup::MakeMainWindow());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pigmora"));
    EXPECT_TRUE(window->isVisible());
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    QTimer::singleShot(5000, &application, [] { QApplication::exit(99); }); // a hang fails, not blocks
    EXPECT_EQ(application.exec(), 0);
}
} // namespace
