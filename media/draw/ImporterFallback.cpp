/*
 * Turns a file into a CDib picture. CImporterHost::LoadPicture tries a plug-in importer first,
 * named by dllPath or found by FindImporter. Failing that it falls back, in order, to Qt's BMP
 * reader, text drawing, Qt rendering and finally the file's icon, and records in m_loadKind which
 * path produced the picture. Every exception leaving it becomes a StoreError carrying an import
 * error code.
 */
#include "media/draw/ImporterFallback.h"

#include "media/image/AppPalette.h"
#include "media/plugins/ImporterHost.h"
#include "platform/archive/Exceptions.h"
#include "platform/system/CodePage.h"
#include "platform/system/StringResource.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QStyle>

#include <cerrno>
#include <fstream>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kTextFontString = 30;
// Upper bound on bytes read from a text file; anything after it is not drawn.
constexpr size_t kMaxTextBytes = 65535;

// A top-down Qt picture as a 24-bit bottom-up DIB.
void ImageToDib(const QImage& source, CDib& picture)
{
    // RGB32 gives four bytes per pixel whatever the source format, so each row can be read as QRgb
    // values.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !picture.Create(SIZE{image.width(), image.height()}, 24))
        throw ImportResourceError();
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* dst = picture.GetRow(y);
        for (int x = 0; x < image.width(); ++x) {
            // DIB pixels are stored in blue, green, red byte order.
            dst[3 * x] = static_cast<uint8_t>(qBlue(src[x]));
            dst[3 * x + 1] = static_cast<uint8_t>(qGreen(src[x]));
            dst[3 * x + 2] = static_cast<uint8_t>(qRed(src[x]));
        }
    }
}

QImage WhiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw ImportResourceError();
    image.fill(Qt::white);
    return image;
}

constexpr int kIconSide = 32;

// The icon on a transparent square of the icon size.
QImage IconImage(const QIcon& icon)
{
    QImage image(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw ImportResourceError();
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, kIconSide, kIconSide));
    return image;
}

// Each pixel replaced by its nearest application-palette colour. An icon's soft edges and pale
// fills lie between palette colours, and error diffusion would scatter their remainders over the
// small picture as coloured dots; colours that are palette colours already diffuse nothing.
void SnapToAppPalette(QImage& image)
{
    const RGBQUAD* palette = GetStockColorTable(256);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const RGBQUAD& entry =
                palette[MapRgbToAppPalette(qRed(row[x]) << 16, qGreen(row[x]) << 16, qBlue(row[x]) << 16)];
            row[x] = qRgb(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
        }
    }
}

// Whether anything was drawn: a theme's entry without a picture paints nothing at all.
bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

} // namespace

bool CImporterFallback::LoadBmp(const std::string& path, CDib& picture)
{
    // The format is forced to BMP, so the reader does not go by the file's extension.
    QImageReader reader(QString::fromStdString(path), "bmp");
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    ImageToDib(image, picture);
    return true;
}

void CImporterFallback::DrawText(const std::string& path, const RECT* rect, CDib& picture)
{
    std::ifstream in(path, std::ios::binary);
    // The stream's errno becomes a CFileException, which LoadPicture reports as kImportErrFile.
    if (!in)
        throw CFileException(CFileException::ErrnoToCause(errno), errno, path);
    // The buffer is sized to the limit, shrunk to what was read, then cut at the first NUL. find
    // gives npos when there is none, and min then keeps the full size.
    std::string text(kMaxTextBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    text.resize(std::min(text.size(), text.find('\0')));
    // The system's text files are code page 932; UTF-8 is taken only for bytes that cannot be
    // code page 932 text (most Japanese UTF-8 fails as code page 932 somewhere).
    const std::string utf8 = IsValidUtf8(text) && !IsValidCp932(text) ? text : Cp932ToUtf8(text);

    const RECT area = rect ? *rect : RECT{0, 0, 300, 300};
    // An empty or inverted rectangle cannot hold an image, so it is reported as a resource
    // failure.
    if (area.Width() <= 0 || area.Height() <= 0)
        throw ImportResourceError();
    QImage image = WhiteImage(area.Width(), area.Height());
    {
        QPainter painter(&image);
        QFont font(QString::fromStdString(LoadResourceString(kTextFontString)));
        font.setPixelSize(12); // 9 points at 96 dpi
        font.setStyleHint(QFont::Monospace);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, area.Width(), area.Height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                         QString::fromStdString(utf8));
    }
    if (!picture.Create(SIZE{area.Width(), area.Height()}, 1))
        throw ImportResourceError();
    for (int y = 0; y < image.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            picture.SetPixel(x, y, qGray(src[x]) >= 128 ? 1 : 0);
    }
}

bool CImporterFallback::Render(const std::string& path, const RECT* rect, bool fitToRect, CDib& picture)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    // canRead false means Qt has no reader for the content. Returning false lets LoadPicture move
    // on to the icon, whereas a known format that then fails to decode throws.
    if (!reader.canRead())
        return false;
    QImage image = reader.read();
    if (image.isNull())
        throw ImportRenderError();
    // Transparent parts show the white the platform's rendering fills with.
    QImage flat = WhiteImage(image.width(), image.height());
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // The flattened picture is stretched to fill the rectangle exactly, without keeping its aspect
    // ratio.
    if (rect && fitToRect && rect->Width() > 0 && rect->Height() > 0) {
        QImage fitted = WhiteImage(rect->Width(), rect->Height());
        QPainter painter(&fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, rect->Width(), rect->Height()), flat);
        // The painter must end before fitted is copied into flat, so the drawing is complete in
        // the copy.
        painter.end();
        flat = fitted;
    }
    ImageToDib(flat, picture);
    return true;
}

void CImporterFallback::DrawIcon(const std::string& path, CDib& picture)
{
    DrawIcon(QFileIconProvider().icon(QFileInfo(QString::fromStdString(path))), picture);
}

void CImporterFallback::DrawIcon(const QIcon& icon, CDib& picture)
{
    QImage drawn = IconImage(icon);
    // An icon whose pixels all stay fully transparent is replaced by the style's generic file
    // icon.
    if (!HasInk(drawn))
        drawn = IconImage(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    // Compositing onto white turns transparent parts white before snapping and palette conversion.
    QImage image = WhiteImage(kIconSide, kIconSide);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, drawn);
    }
    SnapToAppPalette(image);
    CDib colour;
    ImageToDib(image, colour);
    if (!colour.ConvertToAppPalette(picture))
        throw ImportResourceError();
}

void CImporterHost::LoadPicture(const std::string& path, CDib& picture, const RECT* rect,
                                const char* dllPath, DWORD timeout)
{
    try {
        std::string importer;
        // An explicit dllPath is loaded as given. Otherwise FindImporter must find an importer and
        // LoadImporter must load it; failure of either falls through to the built-in paths.
        const bool haveImporter = dllPath ? LoadImporter(path, dllPath)
                                          : FindImporter(path, importer) && LoadImporter(path, importer.c_str());
        if (haveImporter) {
            ImportedDib dib;
            ImportDib(path, dib, timeout);
            // BI_BITFIELDS pictures carry colour masks in place of a colour table, so the masks
            // array is passed as the colour data with its byte size.
            const bool masks = dib.header.biCompression == BI_BITFIELDS;
            const void* colors = masks ? static_cast<const void*>(dib.masks) : dib.colors.data();
            const size_t colorBytes = masks ? sizeof dib.masks : dib.colors.size() * sizeof(RGBQUAD);
            if (!picture.CreateFromParts(dib.header, colors, colorBytes, dib.bits.data(), dib.bits.size()))
                throw ImportResourceError();
            m_loadKind = kLoadImporter;
        } else if (IsBmpExtension(path)) {
            if (!CImporterFallback::LoadBmp(path, picture))
                throw CFileException(CFileException::invalidFile, 0, path);
            m_loadKind = kLoadPlatformBmp;
        } else if (IsTextExtension(path)) {
            CImporterFallback::DrawText(path, rect, picture);
            m_loadKind = kLoadText;
        } else if (IsOleRenderable(path) &&
                   CImporterFallback::Render(path, rect, IsFitToRectExtension(path), picture)) {
            m_loadKind = kLoadRendered;
        } else {
            CImporterFallback::DrawIcon(path, picture);
            m_loadKind = kLoadIcon;
        }
    } catch (const CMemoryException&) {
        throw StoreError(kImportErrMemory);
    } catch (const std::bad_alloc&) {
        throw StoreError(kImportErrMemory);
    } catch (const CFileException&) {
        throw StoreError(kImportErrFile);
    } catch (const ImportRenderError&) {
        throw StoreError(kImportErrRender);
    } catch (const ImportResourceError&) {
        throw StoreError(kImportErrResource);
    } catch (const CUserException&) {
        throw StoreError(kImportErrFailed); // a cancelled or locked-out import too
    } catch (...) {
        throw StoreError(kImportErrOther);
    }
}

BOOL CImporterHost::LoadPictureNoThrow(const std::string& path, CDib& picture, const RECT* rect,
                                       const char* dllPath, DWORD timeout)
{
    try {
        LoadPicture(path, picture, rect, dllPath, timeout);
    } catch (int) {
        return FALSE;
    }
    return TRUE;
}
