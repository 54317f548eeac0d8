// Conversion of image-buffer rows into DIB order and the making of a DIB from an image, which
// every window that shows a picture uses.
#pragma once

#include <cstdint>

#include "platform/system/WinTypes.h"

class CImageBuffer;
class CDib;

// The DIB bit count for an image's type: 1, 4, 8, 16 or 24; 0 for types outside 1..18.
int GetDibBitCount(const CImageBuffer& image);
// Colour-table entries of the DIB: 2, 16 or 256, else 0.
int GetDibColorCount(const CImageBuffer& image);
int64_t CalcDibRowBytes(int64_t width, int bits);
int64_t CalcDibImageBytes(int64_t width, int64_t height, int bits);
int64_t CalcDibSizeImage(const CImageBuffer& image);
// The image's palette up to the DIB colour count, or a grey ramp when it has none.
// Returns the number of entries written (table must hold 256).
int GetDibPalette(const CImageBuffer& image, RGBQUAD* table);
// 40-byte header: size, bit count, BI_RGB, image bytes, dpi x 39.37 pixels per metre.
void FillDibHeader(const CImageBuffer& image, BITMAPINFOHEADER& header);

// `count` pixels of image row `row` from `firstColumn`, in DIB byte order. Index types of 2, 3,
// 5, 6 and 7 bits are widened to the DIB's 4 or 8 bits. FALSE when the row is unavailable or
// the range leaves the image.
BOOL CopyImageRowToDib(const CImageBuffer& image, int firstColumn, int row, int count, uint8_t* out);
// Every row of the rectangle into a bottom-up DIB block of the rectangle's size.
BOOL CopyImageToDibBits(const CImageBuffer& image, uint8_t* bits, const RECT& rect);

// A DIB of the rectangle (cut to the image), top row at the top; FALSE for an invalid image or a
// type without a DIB form (`out` untouched), or when the rows could not be had (`out` emptied).
BOOL CreateDibFromImageRect(const CImageBuffer& image, RECT rect, CDib& out);
BOOL CreateDibFromImage(const CImageBuffer& image, CDib& out);
// The same DIB without a copy where the image's rows already are DIB rows: B, G, R pixels
// (ImageType 11), bottom-up, rows padded to 32 bits, in a page-file mapping. The DIB then reads
// the image's pages and keeps them alive as long as it lives; a page it writes (a colour
// matching, a drawing) becomes its own, so the image never changes through it. Any other
// image is copied as CreateDibFromImage does.
BOOL CreateDibSharingImage(const CImageBuffer& image, CDib& out);

// A B, G, R copy (ImageType 11) of any picture with a DIB form, through its DIB rows (palette
// indices through the palette or the grey ramp, 5-5-5 words widened), and of C, M, Y, K pictures.
// Same storage mode, row order, resolution and quality. FALSE for other types or on failure.
BOOL ConvertImageToBgr24(const CImageBuffer& image, CImageBuffer& out);
