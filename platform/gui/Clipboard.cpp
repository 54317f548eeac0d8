/*
 * Carries clipboard and drag data between the system's numbered formats and Qt's QMimeData.
 * Standard formats map to Qt's image, URL-list and text types, while names given to
 * RegisterClipboardFormat get numbers from 0xC000 and the MIME type "application/x-<name>", kept
 * in a process-wide list under a mutex. File lists travel as URLs or, through a registered format,
 * as DROPFILES blocks that ReadDropFilesBlock and MakeDropFilesBlock read and write. New QMimeData
 * objects go to the caller, and SetClipboardMimeData takes them in every case.
 */
#include "platform/gui/Clipboard.h"

#include "platform/system/CheckedRead.h"
#include "platform/system/CodePage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

constexpr UINT kFirstRegistered = 0xC000;
// DROPFILES header: the offset of the first name is at byte 0, the wide-character flag at byte 16.
constexpr size_t kDropFilesHeader = 20;

// Guards the registered-name list, which RegisterClipboardFormat and GetClipboardFormatMime share.
std::mutex g_formatsLock;

std::vector<std::string>& FormatNames()
{
    static std::vector<std::string> names;
    return names;
}

bool SameName(std::string_view a, std::string_view b)
{
    // Case is folded byte by byte, so only ASCII letters compare without regard to case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

UINT RegisterClipboardFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    std::lock_guard lock(g_formatsLock);
    auto& names = FormatNames();
    // The number is 0xC000 plus the name's index: the second distinct name gets 0xC001, and a
    // repeated name in any case gets its first number back.
    for (size_t i = 0; i < names.size(); ++i) {
        if (SameName(names[i], name))
            return kFirstRegistered + static_cast<UINT>(i);
    }
    names.emplace_back(name);
    return kFirstRegistered + static_cast<UINT>(names.size() - 1);
}

std::string GetClipboardFormatMime(UINT format)
{
    switch (format) {
    case CF_DIB:
    case CF_BITMAP: return "application/x-qt-image";
    case CF_HDROP: return "text/uri-list";
    case CF_TEXT:
    case CF_UNICODETEXT: return "text/plain";
    default: break;
    }
    std::lock_guard lock(g_formatsLock);
    const auto& names = FormatNames();
    if (format < kFirstRegistered || format - kFirstRegistered >= names.size())
        return std::string();
    // The name is used as first registered: "Foo" then "FOO" both give "application/x-Foo".
    return "application/x-" + names[format - kFirstRegistered];
}

bool IsFormatAvailable(const QMimeData* data, UINT format)
{
    if (!data)
        return false;
    switch (format) {
    case CF_DIB:
    case CF_BITMAP: return data->hasImage();
    case CF_HDROP: return data->hasUrls();
    case CF_TEXT:
    case CF_UNICODETEXT: return data->hasText();
    default: break;
    }
    const std::string mime = GetClipboardFormatMime(format);
    return !mime.empty() && data->hasFormat(QString::fromStdString(mime));
}

const QMimeData* GetClipboardMimeData()
{
    // Without an application object there is no clipboard, and null is returned instead.
    QClipboard* clipboard = qApp ? QGuiApplication::clipboard() : nullptr;
    return clipboard ? clipboard->mimeData() : nullptr;
}

bool IsClipboardFormatAvailable(UINT format)
{
    return IsFormatAvailable(GetClipboardMimeData(), format);
}

QMimeData* MakeDibMimeData(const DibView& dib)
{
    const QImage image = DibToImage(dib);
    if (image.isNull())
        return nullptr;
    auto* data = new QMimeData;
    data->setImageData(image);
    return data;
}

QMimeData* MakeFileListMimeData(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return nullptr;
    QList<QUrl> urls;
    for (const std::string& p : paths)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

bool SetClipboardMimeData(QMimeData* data)
{
    QClipboard* clipboard = qApp ? QGuiApplication::clipboard() : nullptr;
    // The data is deleted on failure, so the caller gives up ownership whichever way this ends.
    if (!clipboard || !data) {
        delete data;
        return false;
    }
    clipboard->setMimeData(data);
    return true;
}

QImage GetMimeImage(const QMimeData* data)
{
    if (!data || !data->hasImage())
        return QImage();
    return qvariant_cast<QImage>(data->imageData());
}

std::vector<std::string> ReadDropFilesBlock(std::span<const uint8_t> block)
{
    std::vector<std::string> files;
    checked::ByteReader reader(block);
    const auto offset = reader.U32At(0);
    const auto wide = reader.U32At(16);
    // Missing header fields, an offset inside the 20-byte header or an offset past the block's end
    // all give an empty list.
    if (!offset || !wide || *offset < kDropFilesHeader || !reader.Seek(*offset))
        return files;
    while (reader.Remaining() > 0) {
        // A name without its terminator was cut off: it names no file, so reading stops.
        bool terminated = false;
        std::string name;
        if (*wide) {
            std::u16string units;
            // The loop also ends when the block runs out, leaving terminated false.
            while (const auto unit = reader.U16()) {
                if (*unit == 0) {
                    terminated = true;
                    break;
                }
                units.push_back(static_cast<char16_t>(*unit));
            }
            // The units as they are: a leading U+FEFF or U+FFFE is part of the name, not a
            // byte-order mark (fromUtf16 would drop the one and byte-swap after the other).
            name = QString(reinterpret_cast<const QChar*>(units.data()), qsizetype(units.size())).toStdString();
        } else {
            std::string bytes;
            while (const auto byte = reader.U8()) {
                if (*byte == 0) {
                    terminated = true;
                    break;
                }
                bytes.push_back(static_cast<char>(*byte));
            }
            name = Cp932ToUtf8(bytes);
        }
        if (!terminated || name.empty())
            break; // the empty name ends the list
        files.push_back(std::move(name));
    }
    return files;
}

std::vector<uint8_t> MakeDropFilesBlock(const std::vector<std::string>& paths)
{
    // A zeroed header with the names starting right after it (offset 20) and the wide flag (1) at
    // byte 16.
    std::vector<uint8_t> block(kDropFilesHeader, 0);
    checked::PutU32LE(block.data(), kDropFilesHeader);
    checked::PutU32LE(block.data() + 16, 1);
    // Each unit is written little-endian, low byte first.
    auto put = [&](char16_t unit) {
        block.push_back(static_cast<uint8_t>(unit & 0xFF));
        block.push_back(static_cast<uint8_t>(unit >> 8));
    };
    for (const std::string& p : paths) {
        // As read: a leading U+FEFF is part of the name (fromUtf8 would drop it).
        QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString s = utf8(QByteArrayView(p.data(), qsizetype(p.size())));
        for (QChar c : s)
            put(c.unicode());
        put(0);
    }
    // The final terminator makes the empty name that ends the list: one path "a" gives 20 + 2 + 2
    // + 2 = 26 bytes.
    put(0);
    return block;
}

std::vector<std::string> GetMimeFileList(const QMimeData* data, UINT pathListFormat)
{
    std::vector<std::string> files;
    if (!data)
        return files;
    // A URL list takes precedence: its non-local URLs are skipped, and the registered format is
    // not consulted even if no local file remains.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
        }
        return files;
    }
    const std::string mime = GetClipboardFormatMime(pathListFormat);
    if (pathListFormat == 0 || mime.empty() || !data->hasFormat(QString::fromStdString(mime)))
        return files;
    const QByteArray bytes = data->data(QString::fromStdString(mime));
    return ReadDropFilesBlock(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}
