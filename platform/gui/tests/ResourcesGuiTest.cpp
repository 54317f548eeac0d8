// Resource lookups: document strings, menus into actions, toolbar strips with their mask.
#include "platform/gui/CommandIds.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/Resources.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// An 8 x 4 BMP in memory that the toolbar cuts into 4 x 4 images: pixels (1,1) and (5,1) become
// pixel (1,1) of the first and second image.
QByteArray StripBytes()
{
    // Two 4 x 4 images: a red square on magenta, then a blue one.
    QImage strip(8, 4, QImage::Format_RGB32);
    // Magenta is the colour the toolbar makes transparent, which is checked at (0,0) below.
    strip.fill(QColor(255, 0, 255));
    strip.setPixel(1, 1, qRgb(255, 0, 0));
    strip.setPixel(5, 1, qRgb(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    strip.save(&buffer, "BMP");
    return bytes;
}

TEST(Resources, DocumentStringsMenusAndStrips)
{
    // Static, because the image resource points into these bytes for as long as the module is
    // registered.
    static const QByteArray strip = StripBytes();
    // Substrings are split on newlines: for 500, index 0 is 題名, 1 is ANO, 2 is empty and 3 is
    // フィルタ, and any index past the end gives "". The part of 501 after its newline becomes the
    // tooltip.
    static const StringResource strings[] = {{500, "題名\nANO\n\nフィルタ"}, {501, "二行目の\nヒント"}};
    // The first field is the nesting depth. An empty text with id 0 gives a separator, and a text
    // with id 0 opens a popup one level down.
    static const MenuItemResource items[] = {
        {0, 0, "ファイル(&F)"}, {1, 501, "項目"}, {1, 0, ""}, {1, 0, "サブ"}, {2, 502, "深い"},
        {3, 503, "親のない項目"}, // deeper than any open popup: skipped
        {0, 0, "編集(&E)"}, {1, 501, "同じ命令"},
    };
    static const MenuResource menus[] = {{500, items}};
    static const ImageResource images[] = {{600, reinterpret_cast<const unsigned char*>(strip.constData()), size_t(strip.size())}};
    static const ResourceModule module{strings, menus, {}, images, {}};
    RegisterResourceModule(&module);

    EXPECT_EQ(LoadSubString(500, 0), "題名");
    EXPECT_EQ(LoadSubString(500, 2), "");
    EXPECT_EQ(LoadSubString(500, 3), "フィルタ");
    EXPECT_EQ(LoadSubString(500, 9), "");
    EXPECT_EQ(LoadStringResource(77777), "");
    EXPECT_FALSE(FindStringResource(77777).has_value());

    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadMenu(500));
    // An id with no menu resource fails.
    EXPECT_FALSE(frame.LoadMenu(12345));
    const QList<QAction*> top = frame.menuBar()->actions();
    ASSERT_EQ(top.size(), 2);
    QMenu* file = top[0]->menu();
    ASSERT_EQ(file->actions().size(), 3); // item, separator, popup
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    QMenu* sub = file->actions()[2]->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->actions().size(), 1);
    // One action per command id, shared by every place that shows it.
    EXPECT_EQ(file->actions()[0], top[1]->menu()->actions()[0]);

    // ID_SEPARATOR takes no image, so 502 gets the strip's second (blue) image, which is why
    // actions()[2] is checked for blue.
    QToolBar* bar = frame.CreateToolBar(AFX_IDW_TOOLBAR, 600, 4, 4, {501, ID_SEPARATOR, 502});
    ASSERT_EQ(bar->actions().size(), 3);
    const QImage first = bar->actions()[0]->icon().pixmap(4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0); // magenta is transparent
    EXPECT_EQ(first.pixel(1, 1), qRgb(255, 0, 0));
    const QImage second = bar->actions()[2]->icon().pixmap(4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(second.pixel(1, 1), qRgb(0, 0, 255));
    EXPECT_EQ(bar->actions()[0]->toolTip().toStdString(), "ヒント");
    // Unregistering keeps these ids from being seen by the other tests.
    UnregisterResourceModule(&module);
}

} // namespace

TEST(Resources, ModuleOverItsBaseAndDataByTypeAndId)
{
    static const unsigned char page[] = {'<', 'p', '>'};
    static const StringResource baseStrings[] = {{700, "共通"}, {701, "元の名前"}};
    static const MenuItemResource baseItems[] = {{0, 702, "元のメニュー"}};
    static const MenuResource baseMenus[] = {{702, baseItems}};
    static const ResourceModule base{baseStrings, baseMenus, {}, {}, {}};
    static const StringResource ownStrings[] = {{701, "自分の名前"}};
    static const DataResource data[] = {{"HELP", 256, page, sizeof page}};
    // The last field links the base module, whose entries are searched after this module's own.
    static const ResourceModule module{ownStrings, {}, {}, {}, {}, data, &base};
    RegisterResourceModule(&module);

    // Its own entries first, then the base's; the base itself is not registered.
    EXPECT_EQ(LoadStringResource(701), "自分の名前");
    EXPECT_EQ(LoadStringResource(700), "共通");
    ASSERT_NE(FindMenuResource(702), nullptr);
    EXPECT_EQ(FindMenuResource(702)->items[0].text, std::string("元のメニュー"));

    // The type name matches regardless of letter case but must match in full, and the id must
    // match too.
    const auto help = FindDataResource("help", 256);
    ASSERT_TRUE(help.has_value());
    EXPECT_EQ(std::string(help->begin(), help->end()), "<p>");
    EXPECT_FALSE(FindDataResource("HELP", 257).has_value());
    EXPECT_FALSE(FindDataResource("HEL", 256).has_value());

    UnregisterResourceModule(&module);
    // The base's string 700 goes with the module, because the base was reachable only through it.
    EXPECT_FALSE(FindStringResource(700).has_value());
    EXPECT_FALSE(FindDataResource("HELP", 256).has_value());
}
