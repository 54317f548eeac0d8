// One-field damage of a whole message document, as a flipped bit or a 4-byte edit on a disk
// or in a mail leaves it: the places of the fields a damaged copy is made at, and a sweep that
// loads a copy for every edit outside the document's JPEG and RIFF streams. Shared by the
// format tests and the tests of both programs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/format/APhotoContent.h"
#include "core/format/PvxFormat.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Exceptions.h"
#include "platform/archive/MemFile.h"

namespace damage {

// A whole document's stream unscrambled, with the offsets of its fields.
struct Layout {
    std::vector<uint8_t> stream; // unscrambled
    bool plain = false;          // stored without the byte substitution
    double version = 0;
    size_t entryCount = 0; // the outline's 32-bit entry count
    size_t profile = 0;    // the profile block's 32-bit length, then its bytes
    size_t path = 0;       // the profile path string (version above 1.5; else == code)
    size_t code = 0;       // the profile code (version above 1.5; else == tail)
    size_t readOnly = 0;   // the tail: the read-only flag ...
    size_t imageState = 0; // ... and the image state (version 1.2 and later; else == end)
    // The JPEG (start to end marker) and RIFF streams the document holds.
    std::vector<std::pair<size_t, size_t>> media;

    // The document as stored again, with its stream as given.
    std::vector<uint8_t> Stored(std::vector<uint8_t> stream) const
    {
        if (!plain)
            pvx::Scramble(stream, stream.data());
        return stream;
    }
    // The stored document with `bytes` written over the stream at `at`.
    std::vector<uint8_t> With(size_t at, std::span<const uint8_t> bytes) const
    {
        std::vector<uint8_t> edited = stream;
        std::copy(bytes.begin(), bytes.end(), edited.begin() + static_cast<std::ptrdiff_t>(at));
        return Stored(std::move(edited));
    }
    int32_t IntAt(size_t at) const
    {
        return static_cast<int32_t>(stream[at] | uint32_t(stream[at + 1]) << 8 | uint32_t(stream[at + 2]) << 16 |
                                    uint32_t(stream[at + 3]) << 24);
    }
    std::vector<uint8_t> WithInt(size_t at, int32_t value) const
    {
        const auto v = static_cast<uint32_t>(value);
        const uint8_t bytes[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return With(at, bytes);
    }
};

inline size_t StoredStringSize(const std::string& text)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << text;
    ar.Close();
    return file.Bytes().size();
}

// The layout of a document that loads whole into `whole`.
inline Layout Parse(const std::vector<uint8_t>& file, const CAPhotoContent& whole)
{
    Layout l;
    l.plain = pvx::IsPlainBlock(file);
    l.stream = file;
    if (!l.plain)
        pvx::Unscramble(file, l.stream.data());
    CMemFile bytes{std::span<const BYTE>(l.stream)};
    CArchive ar(&bytes, CArchive::load);
    ar.ReadString();
    l.version = pvx::ParseVersion(ar.ReadString());
    ar.ReadString();
    ar.ReadString();
    if (l.version >= pvx::kVersionImageDescription)
        ar.ReadBytes(32);
    ar.ReadString();
    int32_t count = 0;
    ar >> count;
    ar.ReadBytes(static_cast<ULONGLONG>(std::max(count, 0)));
    const size_t size = l.stream.size();
    l.entryCount = size - static_cast<size_t>(ar.GetRemaining());

    l.imageState = l.version >= pvx::kVersionImageState ? size - 4 : size;
    l.readOnly = l.imageState - 4;
    l.code = l.version > pvx::kVersionProfilePath ? l.readOnly - 4 : l.readOnly;
    l.path = l.version > pvx::kVersionProfilePath ? l.code - StoredStringSize(whole.GetProfilePath()) : l.code;
    l.profile = l.path - 4 - static_cast<size_t>(whole.GetProfileBytes().GetLength());

    const std::vector<uint8_t>& s = l.stream;
    for (size_t i = 0; i + 4 <= size; ++i) {
        if (s[i] == 0xFF && s[i + 1] == 0xD8 && s[i + 2] == 0xFF) {
            const uint8_t eoi[] = {0xFF, 0xD9};
            const auto end = std::search(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), std::begin(eoi), std::end(eoi));
            const size_t last = std::min<size_t>(size, static_cast<size_t>(end - s.begin()) + 2);
            l.media.emplace_back(i, last);
            i = last - 1;
        } else if (i + 8 <= size && std::equal(s.begin() + static_cast<std::ptrdiff_t>(i),
                                               s.begin() + static_cast<std::ptrdiff_t>(i) + 4, "RIFF")) {
            const size_t length = s[i + 4] | size_t(s[i + 5]) << 8 | size_t(s[i + 6]) << 16 | size_t(s[i + 7]) << 24;
            l.media.emplace_back(i, std::min(size, i + 8 + length));
            i = l.media.back().second - 1;
        }
    }
    return l;
}

// Loads every copy of the document with one field damaged: at each offset outside its JPEG
// and RIFF streams, four bytes set to 0xFF, and each of the 8 bits of the byte flipped, in the
// stream as read and, for a document stored with the byte substitution, in the file. A copy
// that loads editable must hold all that the whole document holds: as many entries, the same
// profile, profile path and code, read-only flag and image state, unless the edit touches that
// field's own value (then the file holds another value, and the loader cannot know; four bytes
// may reach into two fields). A copy that is refused or loads read-only is fine. Returns a line for each copy that loaded
// editable with less, and the number of copies loaded in `loads`.
inline std::vector<std::string> SweepOneFieldDamage(const std::vector<uint8_t>& file, size_t* loads = nullptr)
{
    CAPhotoContent whole;
    whole.LoadFromBytes(file);
    EXPECT_FALSE(whole.IsCutShort());
    EXPECT_FALSE(whole.IsOutlineCut());
    EXPECT_FALSE(whole.IsReadOnly()) << "the sweep looks for copies that load editable";
    const Layout l = Parse(file, whole);
    const size_t size = l.stream.size();

    std::vector<std::string> failures;
    size_t loaded = 0;
    auto check = [&](size_t at, size_t length, const std::string& edit, const std::vector<uint8_t>& copy) {
        ++loaded;
        CAPhotoContent c;
        try {
            c.LoadFromBytes(copy);
        } catch (const CException&) {
            return; // refused: nothing opens
        }
        if (c.IsReadOnly())
            return;
        const auto touches = [&](size_t from, size_t to) { return at < to && at + length > from; };
        std::vector<std::string> lost;
        if (c.GetEntries().size() != whole.GetEntries().size())
            lost.push_back("entries " + std::to_string(c.GetEntries().size()));
        if (c.GetProfileBytes().GetLength() != whole.GetProfileBytes().GetLength() ||
            (c.GetProfileBytes() != whole.GetProfileBytes() && !touches(l.profile + 4, l.path)))
            lost.push_back("profile of " + std::to_string(c.GetProfileBytes().GetLength()) + " bytes");
        if (c.GetProfilePath() != whole.GetProfilePath() && !touches(l.path + 1, l.code))
            lost.push_back("profile path '" + c.GetProfilePath() + "'");
        if (c.GetProfileCode() != whole.GetProfileCode() && !touches(l.code, l.readOnly))
            lost.push_back("profile code " + std::to_string(c.GetProfileCode()));
        if (c.GetImageState() != whole.GetImageState() && !touches(l.imageState, size))
            lost.push_back("image state " + std::to_string(c.GetImageState()));
        if (!lost.empty()) {
            std::ostringstream line;
            line << edit << " at " << at << " of " << size << ":";
            for (const std::string& what : lost)
                line << " " << what << ";";
            failures.push_back(line.str());
        }
    };
    for (size_t at = 0; at < size; ++at) {
        const auto inMedia = std::find_if(l.media.begin(), l.media.end(),
                                          [&](const auto& range) { return at >= range.first && at < range.second; });
        if (inMedia != l.media.end()) {
            at = inMedia->second - 1;
            continue;
        }
        const size_t length = std::min<size_t>(4, size - at);
        const std::vector<uint8_t> ff(length, 0xFF);
        check(at, length, "FF x4", l.With(at, ff));
        for (int bit = 0; bit < 8; ++bit) {
            const uint8_t flipped[1] = {uint8_t(l.stream[at] ^ (1u << bit))};
            check(at, 1, "bit " + std::to_string(bit), l.With(at, flipped));
        }
        // The same edits of the bytes as stored, which the substitution turns into other values.
        if (l.plain)
            continue;
        std::vector<uint8_t> stored = file;
        std::fill_n(stored.begin() + static_cast<std::ptrdiff_t>(at), length, 0xFF);
        check(at, length, "stored FF x4", stored);
        for (int bit = 0; bit < 8; ++bit) {
            stored = file;
            stored[at] ^= uint8_t(1u << bit);
            check(at, 1, "stored bit " + std::to_string(bit), stored);
        }
    }
    if (loads)
        *loads = loaded;
    return failures;
}

} // namespace damage
