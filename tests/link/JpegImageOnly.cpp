// A program that uses only the JPEG service and the image buffer: it decodes the JPEG file
// given on the command line and prints the picture's size. The build checks that it needs
// neither the colour nor the camera library (tests/check-needed.sh).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/image/ImageBuffer.h"
#include "media/jpeg/JpegService.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file.jpg>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
    CImageBuffer picture;
    if (!DecodeJpegToImage(jpeg, picture, kStorageHeap)) {
        std::fprintf(stderr, "cannot decode %s\n", argv[1]);
        return 1;
    }
    std::printf("%dx%d\n", picture.GetWidth(), picture.GetHeight());
    return 0;
}
