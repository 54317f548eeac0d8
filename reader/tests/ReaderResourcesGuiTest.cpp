// The reader's tables: its menus and keys offer reading commands only, and everything it
// does not hold itself comes from VelostraPI's tables.
#include "platform/gui/Resources.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "resources/VelostraReader/ResourceIds.h"

#include <gtest/gtest.h>

#include <set>

namespace {

std::set<UINT> MenuIds(UINT menuId)
{
    std::set<UINT> ids;
    const MenuResource* menu = FindMenuResource(menuId);
    EXPECT_NE(menu, nullptr) << menuId;
    if (menu)
        for (const MenuItemResource& item : menu->items)
            if (item.id != 0)
                ids.insert(item.id);
    return ids;
}

TEST(ReaderResources, MenusAndKeysOfferReadingCommandsOnly)
{
    RegisterResourceModule(VelostraReaderResources());
    // Saving, mailing, editing, searching, fonts, exports, colour settings, parent pictures,
    // the framework's Open (the reader's is 314), and the viewer's save and print.
    const std::set<UINT> absent = {57601, 57603, 57604, 57612, 300, 271, 307, 308, 32787, 198, 166, 200,
                                   202,   352,   229,   190,   165, 32786, 57607, 349};
    const std::set<UINT> mainMenu = MenuIds(IDR_MAINFRAME);
    const std::set<UINT> viewer = MenuIds(130);
    std::set<UINT> keys;
    const AccelTableResource* accel = FindAccelResource(IDR_MAINFRAME);
    ASSERT_NE(accel, nullptr);
    for (const AccelResource& key : accel->entries)
        keys.insert(key.id);
    for (const std::set<UINT>* ids : {&mainMenu, &viewer, static_cast<const std::set<UINT>*>(&keys)})
        for (UINT id : absent)
            EXPECT_EQ(ids->count(id), 0u) << id;

    for (UINT id : {314u, 57609u, 57616u, 57665u, 57643u, 57634u, 249u, 250u, 301u, 252u, 253u, 258u, 263u, 241u,
                    32811u, 57664u, 227u})
        EXPECT_EQ(mainMenu.count(id), 1u) << id;
    for (UINT id : {57602u, 57665u, 57634u, 57642u, 347u, 262u, 263u, 316u, 315u, 209u, 210u, 320u, 325u, 319u,
                    317u, 227u, 57664u})
        EXPECT_EQ(viewer.count(id), 1u) << id;
    EXPECT_EQ(keys, (std::set<UINT>{314, 57609, 57643, 57635, 57634, 57637}));
    // The viewer's keys are its own, not the authoring viewer's: each one a command of its menu.
    const AccelTableResource* viewerKeys = FindAccelResource(130);
    ASSERT_NE(viewerKeys, nullptr);
    std::set<UINT> viewerKeyIds;
    for (const AccelResource& key : viewerKeys->entries)
        viewerKeyIds.insert(key.id);
    EXPECT_EQ(viewerKeyIds, (std::set<UINT>{57634, 57642, 319, 317}));

    // The reader's own texts, and VelostraPI's beneath them.
    EXPECT_EQ(LoadStringResource(IDS_READER_REGISTRY_KEY), "SOFTWARE\\Pelora\\PVReader");
    EXPECT_EQ(LoadSubString(IDR_MAINFRAME, 0), "VelostraReader");
    EXPECT_EQ(LoadStringResource(IDS_READONLY), "読み込み専用");
    EXPECT_NE(FindImageResource(IDB_TOOLBAR), nullptr);
    const auto help = FindDataResource(kHelpResourceType, IDR_READER_HELP);
    ASSERT_TRUE(help);
    EXPECT_NE(std::string(help->begin(), help->end()).find("<meta charset=\"utf-8\">"), std::string::npos);
    UnregisterResourceModule(VelostraReaderResources());
}

} // namespace
