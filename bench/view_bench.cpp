// The authoring program's window on the largest photo it opens (3840 x 3840 JPEG, 14.7
// megapixels; the window refuses a picture with a side beyond 3840, so a 24-megapixel photo
// never reaches the first paint):
// - opening it to the first paint of the picture, against a bare program that decodes the same
//   file with libjpeg and paints it fitted into a widget of the same size with QPainter
//   (bench/Compare.h). Goal: at most 1.15 times the reference.
// - adding 256 annotations to it one by one through the view, and saving the document with
//   them (our own stages, median with spread).
//
// Ours is the program's own start-up objects: the application with its frame and view, the
// importer plug-ins of the build's bin/ folder, the open through the document template and the
// import progress dialog. It includes what the program adds to a decode: the picture decoded
// into file-mapped storage (the pages of the picture before, when it had the same size), its
// EXIF data read, the screen bitmap made over the picture's pages. Runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
#include "bench/Compare.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "core/app/APhotoApp.h"
#include "core/app/APhotoDoc.h"
#include "core/app/APhotoDocTemplate.h"
#include "core/format/AnoItem.h"
#include "platform/gui/FrameWnd.h"
#include "platform/gui/MessageBox.h"
#include "platform/system/Registry.h"
#include "resources/VelostraPI/ResourceIds.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/program/ProgramWindows.h"
#include "ui/view/APhotoView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 3840;
constexpr int kAnnotations = 256;

// Counts the paints of a widget, so every timed open is known to have painted.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A photo-like JPEG written with libjpeg (quality 90, detail everywhere).
void WriteJpeg(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    jpeg_compress_struct c{};
    jpeg_error_mgr error{};
    c.err = jpeg_std_error(&error);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, file);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(kWidth) * 3);
    while (c.next_scanline < c.image_height) {
        const int y = int(c.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            row[3 * x] = JSAMPLE((x * 7 + y) / 8);
            row[3 * x + 1] = JSAMPLE(y * 5 / 16 + (x >> 5));
            row[3 * x + 2] = JSAMPLE(((x / 3) ^ (y / 3)) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(file);
}

// The bare reference program: libjpeg decodes the file into an RGB image, a widget paints it
// fitted with QPainter.
class BarePicture : public QWidget {
public:
    explicit BarePicture(QSize size)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(size);
    }
    void Open(const std::string& path)
    {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            std::abort();
        jpeg_decompress_struct d{};
        jpeg_error_mgr error{};
        d.err = jpeg_std_error(&error);
        jpeg_create_decompress(&d);
        jpeg_stdio_src(&d, file);
        jpeg_read_header(&d, TRUE);
        d.out_color_space = JCS_RGB;
        jpeg_start_decompress(&d);
        m_image = QImage(int(d.output_width), int(d.output_height), QImage::Format_RGB888);
        while (d.output_scanline < d.output_height) {
            JSAMPROW rows[] = {m_image.scanLine(int(d.output_scanline))};
            jpeg_read_scanlines(&d, rows, 1);
        }
        jpeg_finish_decompress(&d);
        jpeg_destroy_decompress(&d);
        std::fclose(file);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_image.isNull())
            return;
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

// Settings and runtime folders of the bench's own, the build's plug-ins, messages answered.
struct Fixture {
    Fixture() : folder(fs::temp_directory_path() / ("pvx-view-bench-" + std::to_string(::getpid())))
    {
        fs::create_directories(folder);
        setenv(registry::kUserDirVariable, (folder / "user").c_str(), 1);
        setenv(registry::kMachineDirVariable, (folder / "machine").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        registry::WriteString(HKEY_LOCAL_MACHINE, kAppRegistryKey, "HomePath", std::string(PVX_BINARY_DIR) + "/bin");
        SetMessageBoxService([](const MessageBoxRequest& r) {
            std::fprintf(stderr, "message: %s\n", r.text.c_str());
            return IDOK;
        });
        photo = (folder / "photo.jpg").string();
        WriteJpeg(photo);
        SetProgramLook();
        app = std::make_unique<CAPhotoApp>(VelostraPIResources(), MakeProgramWindows(), std::vector<std::string>{});
        if (!app->InitInstance())
            std::abort();
        CFrameWnd* frame = app->GetPhotoTemplate()->GetFrame();
        frame->resize(1200, 800);
        frame->show();
        QApplication::processEvents();
        Picture().installEventFilter(&oursPaints);
        bare = std::make_unique<BarePicture>(Picture().size());
        bare->installEventFilter(&barePaints);
        bare->show();
        QApplication::processEvents();
    }
    ~Fixture()
    {
        if (CAPhotoDoc* doc = Doc())
            doc->SetModifiedFlag(false);
        app->ExitInstance();
        app.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    CAPhotoDoc* Doc() { return app->GetPhotoTemplate()->GetPhotoDocument(); }
    CAPhotoView& View() { return *dynamic_cast<CAPhotoView*>(app->GetPhotoTemplate()->GetFrame()->GetActiveView()); }
    CImageCtrl& Picture() { return *View().GetImgPane()->GetImageCtrl(); }

    fs::path folder;
    std::string photo;
    std::unique_ptr<CAPhotoApp> app;
    std::unique_ptr<BarePicture> bare;
    PaintCounter oursPaints;
    PaintCounter barePaints;
};

std::unique_ptr<Fixture> g_fixture;

Fixture& TheFixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Runs events until the widget has painted again; aborts when it never does (the figure would
// not be the user's wait).
void WaitForPaint(PaintCounter& paints, int before)
{
    for (int i = 0; i < 1000 && paints.paints == before; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (paints.paints == before)
        std::abort();
}

void BM_OpenToFirstPaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    benchcmp::Compare(
        state,
        benchcmp::Clocked([&] {
            if (CAPhotoDoc* doc = f.Doc())
                doc->SetModifiedFlag(false);
            const int before = f.oursPaints.paints;
            if (!f.app->GetPhotoTemplate()->OpenDocumentFile(f.photo))
                std::abort();
            WaitForPaint(f.oursPaints, before);
        }),
        benchcmp::Clocked([&] {
            const int before = f.barePaints.paints;
            f.bare->Open(f.photo);
            WaitForPaint(f.barePaints, before);
        }),
        benchcmp::Options().Rounds(7).Goal(1.15).Differs(
            "ours also decodes into file-mapped storage (the pages of the picture before, which had "
            "the same size) under a progress dialog, reads the EXIF data and makes the screen "
            "bitmap over the picture's pages, as the program does on every open"));
}

// 256 annotations added one by one through the view (each with its own area), the outline and
// the picture's areas updated after each.
void BM_Add256Annotations(benchmark::State& state)
{
    Fixture& f = TheFixture();
    benchcmp::Solo(
        state,
        benchcmp::Clocked([&] {
            if (CAPhotoDoc* doc = f.Doc())
                doc->SetModifiedFlag(false);
            if (!f.app->GetPhotoTemplate()->OpenDocumentFile(f.photo))
                std::abort();
            for (int i = 0; i < kAnnotations; ++i) {
                const RECT area{LONG(20 * (i % 16)), LONG(15 * (i / 16)), LONG(20 * (i % 16) + 300),
                                LONG(15 * (i / 16) + 200)};
                CAnoItem item(kAnoKindText, "bench", CAnoItem::GetLocalTime(), CAnoArea(area, kAnoShapeRect));
                item.SetText("annotation " + std::to_string(i));
                f.View().InsertAnnotation(item);
            }
            QApplication::processEvents();
            if (f.View().GetCommentPane()->GetItemCount() != kAnnotations)
                std::abort();
        }),
        benchcmp::Options().Rounds(5).Differs("opening the photo included"));
}

// The document with its 256 annotations saved (the picture encoded again as the document's
// JPEG).
void BM_Save(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const std::string target = (f.folder / "photo.pvx").string();
    benchcmp::Solo(
        state,
        benchcmp::Clocked([&] {
            if (!f.Doc()->DoSave(target))
                std::abort();
        }),
        benchcmp::Options().Rounds(5).Differs("256 annotations"));
}

} // namespace

COMPARISON(BM_OpenToFirstPaint);
COMPARISON(BM_Add256Annotations);
COMPARISON(BM_Save);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int result = benchcmp::Main(argc, argv);
    g_fixture.reset();
    return result;
}
