// CAnoEntry: one annotation in the outline (its level, 0 = top, and the item);
// CAnoEntryArray: the outline in depth-first order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/format/AnoItem.h"

class CAnoEntry {
public:
    CAnoEntry() = default;
    CAnoEntry(int32_t level, const CAnoItem& item) : m_level(level), m_item(item) {}

    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    const CAnoItem& GetItem() const { return m_item; }
    CAnoItem& GetItem() { return m_item; }

private:
    int32_t m_level = 0;
    CAnoItem m_item;
};

using CAnoEntryArray = std::vector<CAnoEntry>;
