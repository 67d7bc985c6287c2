#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CQtStyle.h"
#include "ProcessMaps.h"
#include "QtTestSupport.h"

namespace
{
// The same pictures at the same sizes, pixel for pixel.
void ExpectSameIcon(const QIcon& ours, const QIcon& base)
{
    ASSERT_FALSE(base.availableSizes().isEmpty());
    EXPECT_EQ(ours.availableSizes(), base.availableSizes());
    for (const QSize& size : base.availableSizes())
    {
        SCOPED_TRACE(size.width());
        EXPECT_EQ(ours.pixmap(size).toImage(), base.pixmap(size).toImage());
    }
}

TEST(CQtStyle, TheExtensionIconsAreTheBaseStylesPictures)
{
    QApplication application(g_argc, g_argv);
    const CQtStyle ours;
    const std::unique_ptr<QStyle> base(QStyleFactory::create(ours.baseStyle()->name()));
    ASSERT_TRUE(base);
    QStyleOption leftToRight, rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const struct
    {
        QStyle::StandardPixmap icon;
        const QStyleOption* option;
    } cases[] = {{QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
                 {QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight},
                 {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
                 {QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
                 {QStyle::SP_ToolBarVerticalExtensionButton, &rightToLeft},
                 // Any other icon is the base style's own.
                 {QStyle::SP_ArrowBack, nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.icon));
        SCOPED_TRACE(c.option ? int(c.option->direction) : -1);
        ExpectSameIcon(ours.standardIcon(c.icon, c.option), base->standardIcon(c.icon, c.option));
    }
    // The two directions are different pictures, so the case above tells
    // them apart.
    EXPECT_NE(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight).pixmap(16, 10).toImage(),
              ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft).pixmap(16, 10).toImage());
}

// 0 when a menu bar made under the style loads no image-format plug-in,
// and one made under the base style does (so that the check can see it).
int MenuBarLoadsNoImagePlugin()
{
    QApplication application(g_argc, g_argv);
    QApplication::setStyle(new CQtStyle);
    if (processmaps::IsMapped("/imageformats/"))
        return 1;
    {
        QMenuBar bar;
        if (processmaps::IsMapped("/imageformats/"))
            return 2;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    QMenuBar bar;
    return processmaps::IsMapped("/imageformats/") ? 0 : 3;
}

TEST(CQtStyle, AMenuBarLoadsNoImagePlugin)
{
    // In a process of its own, which has read no picture before.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(MenuBarLoadsNoImagePlugin()), ::testing::ExitedWithCode(0), "");
}
} // namespace
