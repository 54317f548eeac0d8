/*
 * Builds the save questions on the file-dialog service. Each DoModal makes a fresh panel of extra
 * controls, hands it to AskFilePath with the filter, and reads the answer back. In CFileSaveDlog
 * the selected filter entry drives the panel: SelectFilter and the bit buttons call
 * UpdateControls, which enables the quality slider for JPEG entries and the 24/48-bit choice only
 * for a TIFF entry with a TIF, TIFF or ZRW source deeper than 24 bits. The slider runs opposite to
 * the quality value, and the chosen name is completed with the entry's extension and confirmed
 * before it is kept.
 */
#include "ui/docdialogs/FileSaveDlog.h"

#include "media/plugins/PluginFolder.h"
#include "media/util/PathUtils.h"
#include "media/util/StringUtils.h"
#include "platform/gui/FileDialog.h"
#include "platform/system/FileNameLimit.h"

#include <QAbstractButton>
#include <QSlider>
#include <algorithm>

namespace {

constexpr UINT kQualityControls[] = {IDC_SAVE_QUALITY_LABEL, IDC_SAVE_QUALITY, IDC_SAVE_QUALITY_VALUE,
                                     IDC_SAVE_QUALITY_LOW, IDC_SAVE_QUALITY_HIGH};
constexpr UINT kBitControls[] = {IDC_SAVE_BITS_LABEL, IDC_SAVE_BITS24, IDC_SAVE_BITS48};

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The number of description-and-pattern pairs of a filter in the platform's form.
int CountEntries(const std::string& filter)
{
    std::vector<std::string> extensions;
    int n = 0;
    // GetFilterExtensions takes a 1-based entry number, so counting stops at the first number it
    // reports as failed.
    while (GetFilterExtensions(filter.c_str(), n + 1, extensions))
        ++n, extensions.clear();
    return n;
}

} // namespace



// The slider runs opposite to quality: quality 100 puts it at 1 and quality 1 at 100; a null
// pointer counts as quality 100.
CFileSaveDlog::CFileSaveDlog(int* quality, int sourceBits, std::string sourceExt, std::string fileName,
                             std::string filter, QWidget* parent)
    : m_quality(quality), m_sliderPosition(101 - std::clamp(quality ? *quality : 100, 1, 100)),
      m_sourceExt(UpperAscii(sourceExt)), m_sourceBits(sourceBits), m_fileName(std::move(fileName)),
      m_filter(std::move(filter)), m_parent(parent)
{
    // A camera raw file has no exporter of its own: it starts on the TIFF entry, which keeps
    // its depth.
    const bool raw = m_sourceExt == "ZRW";
    // The first matching entry wins; with no match the index stays at 0.
    const int count = CountEntries(m_filter);
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> extensions;
        GetFilterExtensions(m_filter.c_str(), i + 1, extensions);
        // Both sides are upper case, since m_sourceExt was converted in the initialiser list.
        const bool match = raw ? Contains(EntryText(i), "TIFF")
                               : std::any_of(extensions.begin(), extensions.end(),
                                             [&](const std::string& e) { return UpperAscii(e) == m_sourceExt; });
        if (match) {
            m_filterIndex = i;
            break;
        }
    }
}

CFileSaveDlog::~CFileSaveDlog() = default;

std::string CFileSaveDlog::EntryText(int index) const
{
    // Description and patterns of the entry: fields 2n and 2n + 1 of the "|" list.
    std::vector<std::string> fields;
    SplitString(m_filter, fields, '|', true);
    std::string text;
    // For index 1 of "JPEG|*.jpg|TIFF|*.tif|" fields 2 and 3 give "TIFF|*.TIF|"; an index past the
    // list gives an empty text.
    for (size_t f = static_cast<size_t>(2 * index); f < fields.size() && f < static_cast<size_t>(2 * index + 2); ++f)
        text += fields[f] + "|";
    return UpperAscii(text);
}

std::string CFileSaveDlog::CompleteName(const std::string& chosen, int index) const
{
    std::vector<std::string> extensions;
    // An entry with no extensions leaves the name as typed.
    if (!GetFilterExtensions(m_filter.c_str(), index + 1, extensions) || extensions.empty())
        return chosen;
    std::string ext;
    GetFileExt(chosen, ext);
    const std::string upper = UpperAscii(ext);
    // Any of the entry's extensions, in any case, is accepted; otherwise the first is appended, so
    // "photo.png" on "*.jpg;*.jpeg" becomes "photo.png.jpg".
    if (!ext.empty() && std::any_of(extensions.begin(), extensions.end(),
                                    [&](const std::string& e) { return UpperAscii(e) == upper; }))
        return chosen;
    return AppendToFileName(chosen, "." + extensions.front());
}

void CFileSaveDlog::SelectFilter(int index)
{
    m_filterIndex = index;
    UpdateControls();
}

void CFileSaveDlog::UpdateControls()
{
    // Before DoModal makes the panel this does nothing; DoModal applies the current entry once the
    // panel exists.
    if (!m_panel)
        return;
    const std::string entry = EntryText(m_filterIndex);
    const bool jpeg = Contains(entry, "JPEG") || Contains(entry, "JPG");
    for (UINT id : kQualityControls)
        m_panel->EnableDlgItem(id, jpeg);
    const bool deepSource =
        (m_sourceExt == "TIFF" || m_sourceExt == "TIF" || m_sourceExt == "ZRW") && m_sourceBits > 24;
    const bool tiff = Contains(entry, "TIFF") || Contains(entry, "TIF");
    const bool bits = deepSource && tiff;
    // Outside the bit choice 24 bits is forced, so m_bitDepth starts at 1 (48 bits) but a later
    // return to a TIFF entry keeps 24 bits.
    if (!bits)
        m_bitDepth = 0;
    m_panel->CheckDlgButton(IDC_SAVE_BITS24, m_bitDepth == 0);
    m_panel->CheckDlgButton(IDC_SAVE_BITS48, m_bitDepth == 1);
    for (UINT id : kBitControls)
        m_panel->EnableDlgItem(id, bits);
}

int CFileSaveDlog::DoModal()
{
    m_panel = std::make_unique<CDialog>(IDD_FILE_SAVE_PANEL);
    // The panel is new on each call, and the connections use it as context, so they end with it.
    if (auto* slider = qobject_cast<QSlider*>(m_panel->GetDlgItem(IDC_SAVE_QUALITY))) {
        slider->setRange(1, 100);
        slider->setValue(m_sliderPosition);
        QObject::connect(slider, &QSlider::valueChanged, m_panel.get(), [this](int position) {
            m_sliderPosition = position;
            m_panel->SetDlgItemText(IDC_SAVE_QUALITY_VALUE, std::to_string(position));
            // The caller's quality follows every slider move at once, before the user has
            // confirmed anything.
            if (m_quality)
                *m_quality = 101 - position;
        });
    }
    m_panel->SetDlgItemText(IDC_SAVE_QUALITY_VALUE, std::to_string(m_sliderPosition));
    for (UINT id : {IDC_SAVE_BITS24, IDC_SAVE_BITS48}) {
        if (auto* button = qobject_cast<QAbstractButton*>(m_panel->GetDlgItem(id))) {
            QObject::connect(button, &QAbstractButton::clicked, m_panel.get(), [this, id] {
                m_bitDepth = id == IDC_SAVE_BITS48 ? 1 : 0;
                UpdateControls();
            });
        }
    }
    UpdateControls();

    // The filter is converted to the file dialog's form here, while CAPhotoSaveDlog passes its
    // filter unchanged.
    FileDialogRequest request{m_parent, true, std::string(), MakeFileFilter(m_filter), m_fileName};
    request.extension = m_panel.get();
    request.filterIndex = m_filterIndex;
    request.filterChanged = [this](int index) { SelectFilter(index); };
    int chosenFilter = m_filterIndex;
    request.chosenFilter = &chosenFilter;
    const std::optional<std::string> chosen = AskFilePath(request);
    if (!chosen)
        return IDCANCEL;
    // A negative chosen filter keeps the index the dialog last had.
    m_filterIndex = chosenFilter >= 0 ? chosenFilter : m_filterIndex;
    const std::string path = CompleteName(*chosen, m_filterIndex);
    // Both the typed and the completed names go to the confirmation; declining returns IDCANCEL
    // with m_path unchanged.
    if (!ConfirmSaveTarget(*chosen, path, m_parent))
        return IDCANCEL;
    m_path = path;
    return IDOK;
}

CAPhotoSaveDlog::CAPhotoSaveDlog(std::string title, std::string fileName, std::string filter, QWidget* parent)
    : m_title(std::move(title)), m_fileName(std::move(fileName)), m_filter(std::move(filter)), m_parent(parent)
{
}

CAPhotoSaveDlog::~CAPhotoSaveDlog() = default;

int CAPhotoSaveDlog::DoModal()
{
    m_panel = std::make_unique<CDialog>(IDD_PHOTO_SAVE_PANEL);
    m_panel->CheckDlgButton(IDC_SAVE_READ_ONLY, m_saveReadOnly);
    FileDialogRequest request{m_parent, true, m_title, m_filter, m_fileName};
    request.extension = m_panel.get();
    const std::optional<std::string> chosen = AskFilePath(request);
    if (!chosen)
        return IDCANCEL;
    // The read-only box is read back only when a path was chosen.
    m_saveReadOnly = m_panel->IsDlgButtonChecked(IDC_SAVE_READ_ONLY);
    m_path = *chosen;
    return IDOK;
}
