/*
 * Checks lookups of strings and bitmaps by id, each served by a resolver function installed
 * globally. With none installed every lookup misses, and each test sets its resolver back to
 * nullptr at the end so the next one starts from that state.
 */
#include "platform/system/StringResource.h"

#include <gtest/gtest.h>

namespace {

bool Table(uint32_t id, std::string* text)
{
    switch (id) {
    case 10: *text = "SOFTWARE\\Pelora\\PVPI"; return true;
    case 11: *text = ""; return true;
    default: return false;
    }
}

TEST(StringResource, UnknownUntilAResolverIsInstalled)
{
    SetStringResolver(nullptr);
    EXPECT_FALSE(FindResourceString(10));
    EXPECT_EQ(LoadResourceString(10), "");

    SetStringResolver(&Table);
    EXPECT_EQ(FindResourceString(10), "SOFTWARE\\Pelora\\PVPI");
    EXPECT_EQ(FindResourceString(11), ""); // present but empty
    EXPECT_FALSE(FindResourceString(12));
    EXPECT_EQ(LoadResourceString(12), "");
    SetStringResolver(nullptr);
}

const uint8_t kBitmap[] = {'B', 'M', 1, 2, 3};

bool Bitmaps(uint32_t id, std::span<const uint8_t>* data)
{
    if (id != 4025)
        return false;
    *data = kBitmap;
    return true;
}

TEST(StringResource, BitmapsByIdThroughTheirOwnResolver)
{
    SetBitmapResolver(nullptr);
    EXPECT_FALSE(FindResourceBitmap(4025));
    SetBitmapResolver(&Bitmaps);
    const auto bytes = FindResourceBitmap(4025);
    ASSERT_TRUE(bytes);
    // The returned span points at kBitmap itself rather than at a copy of it.
    EXPECT_EQ(bytes->data(), kBitmap);
    EXPECT_EQ(bytes->size(), sizeof kBitmap);
    EXPECT_FALSE(FindResourceBitmap(4026));
    SetBitmapResolver(nullptr);
}

} // namespace
