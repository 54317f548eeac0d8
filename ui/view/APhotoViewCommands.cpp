// The view's commands and their enable rules, the panes' notices and the picture control's.
// Edit commands are offered to the comment pane, then to the image pane; the view's own
// action runs only when neither took them.
#include "ui/view/APhotoView.h"

#include "controls/imagectrl/ImageCtrl.h"
#include "controls/statushelp/StatusBarHelp.h"
#include "core/AppSettings.h"
#include "core/ColorMatching.h"
#include "core/app/APhotoDoc.h"
#include "core/format/APhotoContent.h"
#include "media/util/PathUtils.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/FontDialog.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "ui/docdialogs/AnoSearchDlog.h"
#include "ui/docdialogs/SaveContentsDlog.h"
#include "ui/panes/APhotoCommentPane.h"
#include "ui/panes/APhotoImgPane.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"

#include <cstdio>
#include <filesystem>

namespace {

constexpr UINT ID_PREFCHANGED = 310;
constexpr UINT ID_PREFCHANGEDMSG = 189;
constexpr UINT ID_CMCHANGED = 229;
constexpr UINT ID_CMCHANGEDMSG = 190;
constexpr UINT ID_RESETZOOM = 246;
constexpr UINT ID_ZOOM = 301;
constexpr UINT ID_SHOWDATEUSER = 241;
constexpr UINT ID_SEARCH = 166;
constexpr UINT ID_ANOFONT = 202;
constexpr UINT ID_COLORMATCHING = 352;
constexpr UINT ID_SIZEPANE = 32790;
constexpr UINT ID_FIRST_TOOL = 258;
constexpr UINT ID_LAST_TOOL = 263;
constexpr UINT kZoomHelpText = 6255;    // "クリックすると拡大します"
constexpr UINT kWholeHelpText = 6270;   // "クリックすると画像全体を表示します"

bool IsEmptyArea(const CAnoArea& area)
{
    return area.GetRect().IsEmpty();
}

} // namespace

// True when GetMainImage is valid, that is the colour-matched screen copy or, without one, the
// document's own main picture; most commands that need a picture are gated on this.
bool CAPhotoView::HasMainImage() const
{
    return GetMainImage().IsValid() != FALSE;
}

// Does nothing when the view has no document.
void CAPhotoView::SetModified()
{
    if (CDocument* doc = GetDocument())
        doc->SetModifiedFlag(true);
}

// The comment pane is asked first and the image pane only if the comment pane declined; true means
// a pane handled the command, so the caller skips the view's own action.
bool CAPhotoView::PanesDoEdit(UINT id)
{
    if (m_commentPane && m_commentPane->DoEditCommand(id))
        return true;
    return m_imgPane && m_imgPane->OnViewCommand(id);
}

// Enabled when either pane would take the command, checked in the same order as PanesDoEdit.
bool CAPhotoView::PanesEnable(UINT id)
{
    if (m_commentPane && m_commentPane->IsCommandEnabled(id))
        return true;
    return m_imgPane && m_imgPane->IsCommandEnabled(id);
}

void CAPhotoView::RegisterCommands()
{
    // Rules shared by several commands below.
    auto hasImage = [this](CCmdUI* ui) { ui->Enable(HasMainImage()); };
    // Hands the enable decision to the image pane for whichever id is being updated, so this one
    // lambda serves several ids.
    auto imagePane = [this](CCmdUI* ui) { ui->Enable(m_imgPane && m_imgPane->IsCommandEnabled(ui->m_nID)); };
    auto always = [](CCmdUI* ui) { ui->Enable(true); };

    // Printing.
    AddCommand(ID_FILE_PRINT, [this] { OnFilePrint(false); }, hasImage);
    AddCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(true); });
    AddCommand(ID_FILE_PRINT_PREVIEW, [this] { OnPrintDialog(); }, hasImage);
    AddCommand(ID_SAVEPRINTSCREEN, [this] { OnSavePrintScreen(); }, hasImage);

    // Edit commands: the panes first.
    AddCommand(ID_EDIT_COPY, [this] { if (!PanesDoEdit(ID_EDIT_COPY)) OnCopy(); },
               [this](CCmdUI* ui) { ui->Enable(PanesEnable(ID_EDIT_COPY) || m_screenBitmap.IsValid()); });
    // Cut has no action of the view's own, so the command does nothing when neither pane takes it.
    AddCommand(ID_EDIT_CUT, [this] { PanesDoEdit(ID_EDIT_CUT); },
               [this](CCmdUI* ui) { ui->Enable(PanesEnable(ID_EDIT_CUT)); });
    // Falls back to OnUndo, which swaps the document's picture with the kept undo picture; enabled
    // also while such a picture is held.
    AddCommand(ID_EDIT_UNDO, [this] { if (!PanesDoEdit(ID_EDIT_UNDO)) OnUndo(); },
               [this](CCmdUI* ui) { ui->Enable(PanesEnable(ID_EDIT_UNDO) || HasUndoImage()); });
    // Falls back to OnPaste, which starts a new document from the clipboard picture; so paste is
    // enabled whenever a DIB is on the clipboard, even with no pane able to paste.
    AddCommand(ID_EDIT_PASTE, [this] { if (!PanesDoEdit(ID_EDIT_PASTE)) OnPaste(); },
               [this](CCmdUI* ui) { ui->Enable(PanesEnable(ID_EDIT_PASTE) || IsClipboardFormatAvailable(CF_DIB)); });

    // Zoom, turns and tools: the image pane's.
    AddCommand(ID_ZOOM, [this] { if (m_imgPane) m_imgPane->OnViewCommand(ID_ZOOM); }, [this](CCmdUI* ui) {
        ui->Enable(m_imgPane && m_imgPane->IsCommandEnabled(ID_ZOOM));
        // The zoom item shows as checked while the image pane reports that reset zoom is
        // available.
        ui->SetCheck(m_imgPane && m_imgPane->IsCommandEnabled(ID_RESETZOOM) ? 1 : 0);
    });
    // The id is captured by value, so each lambda forwards its own id to the image pane.
    for (UINT id : {ID_ZOOMTOAREA, ID_RESETZOOM, UINT(249), UINT(250)})
        AddCommand(id, [this, id] { if (m_imgPane) m_imgPane->OnViewCommand(id); }, imagePane);
    // Right turns by 90 degrees and left by 270 (see OnRotate).
    AddCommand(252, [this] { OnRotate(true); }, imagePane);
    AddCommand(253, [this] { OnRotate(false); }, imagePane);
    // The tool ids form a radio group: SetToolMode receives the command id itself, and the item
    // whose id equals GetToolMode is shown selected.
    AddCommandRange(
        ID_FIRST_TOOL, ID_LAST_TOOL, [this](UINT id) { if (m_imgPane) m_imgPane->SetToolMode(id); },
        [this](CCmdUI* ui) {
            ui->Enable(true);
            ui->SetRadio(m_imgPane && m_imgPane->GetToolMode() == ui->m_nID);
        });

    // Flips the setting between 0 and 1, then posts ID_PREFCHANGED to the main window; this view
    // answers that id by having both panes reread their preferences.
    AddCommand(ID_SHOWDATEUSER, [] {
        AppSettings& settings = GetAppSettings();
        settings.showDateTime = settings.showDateTime ? 0 : 1;
        if (CWinApp* app = AfxGetApp())
            if (auto* main = CWndBase::FromWidget(app->GetMainWnd()))
                main->PostMessage(WM_COMMAND, ID_PREFCHANGED, 0);
    }, [](CCmdUI* ui) {
        ui->Enable(true);
        ui->SetCheck(GetAppSettings().showDateTime ? 1 : 0);
    });
    AddCommand(ID_PLAYANNOTATION, [this] { if (m_commentPane) m_commentPane->PlayCurrent(); }, [this](CCmdUI* ui) {
        // Without a comment pane the kind is 0, which matches neither kind, so the command is
        // disabled.
        const int kind = m_commentPane ? m_commentPane->GetCurrentItem().GetKind() : 0;
        ui->Enable(kind == kAnoKindSound || kind == kAnoKindImage);
    });

    // The outline.
    AddCommand(ID_ADDANNOTATION, [this] { OnAddAnnotation(); }, [this](CCmdUI* ui) {
        // Adding needs both panes to agree: the image pane supplies the area and the comment pane
        // receives the entry.
        ui->Enable(m_commentPane && m_imgPane && m_commentPane->IsCommandEnabled(ID_ADDANNOTATION) &&
                   m_imgPane->IsCommandEnabled(ID_ADDANNOTATION));
    });
    // Both delete ids share one rule and one handler, and the rule asks the comment pane about the
    // ALT id for both.
    auto deleteRule = [this](CCmdUI* ui) {
        ui->Enable(m_commentPane && m_commentPane->IsCommandEnabled(ID_DELETEANNOTATION_ALT));
    };
    AddCommand(ID_DELETEANNOTATION, [this] { OnDeleteAnnotation(); }, deleteRule);
    AddCommand(ID_DELETEANNOTATION_ALT, [this] { OnDeleteAnnotation(); }, deleteRule);
    AddCommand(ID_CLEARANOTATION, [this] { OnClearAnnotation(); }, imagePane);
    AddCommand(ID_SEARCH, [this] { OnSearch(); }, always);
    AddCommand(ID_ANOFINDNEXT, [this] { OnFindNext(); });
    AddCommand(ID_ANOFONT, [this] { OnFont(); }, [this](CCmdUI* ui) {
        // A current tree item of 0 means no entry is selected, so there is nothing to style.
        ui->Enable(m_commentPane && m_commentPane->GetTree()->GetCurrent() != 0);
    });

    // Files and settings.
    AddCommand(ID_SAVECONTENTS, [this] { OnContentExport(); }, hasImage);
    AddCommand(ID_COLORMATCHING, [this] {
        // The dialog tells the main window what changed; the view remakes its pictures then.
        if (CColorMatching* matching = GetColorMatching())
            matching->EditSettings(this);
    }, [](CCmdUI* ui) { ui->Enable(GetColorMatching() != nullptr); });
    // Saving also needs content that is not read-only, while sending mail only needs a picture.
    auto savable = [this](CCmdUI* ui) { ui->Enable(HasMainImage() && !Content().IsReadOnly()); };
    AddUpdate(ID_FILE_SAVE, savable);
    AddUpdate(ID_FILE_SAVE_AS, savable);
    AddUpdate(ID_FILE_SEND_MAIL, hasImage);
    // The size pane's text comes from UpdateSizePane: hover help when present, otherwise the
    // picture size.
    AddUpdate(ID_SIZEPANE, [this](CCmdUI* ui) { UpdateSizePane(ui); });
}

// Removes the commands and notices that edit, save or export, leaving a view that only reads; undo
// is then registered again on the comment pane alone.
void CAPhotoView::ReduceToReading()
{
    for (UINT id : {ID_ADDANNOTATION, ID_DELETEANNOTATION, ID_DELETEANNOTATION_ALT, ID_CLEARANOTATION, ID_SEARCH,
                    ID_ANOFINDNEXT, ID_ANOFONT, ID_SAVECONTENTS, ID_SAVEPRINTSCREEN, ID_COLORMATCHING,
                    UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS), UINT(ID_FILE_SEND_MAIL), UINT(ID_EDIT_PASTE),
                    ID_CMCHANGED, ID_CMCHANGEDMSG, ID_STARTCOMMENTEDIT, ID_ENDCOMMENTEDIT, ID_COMMENTCHANGED,
                    ID_TITLECHANGED})
        RemoveCommand(id);
    // Undo is the comment pane's alone: the view keeps no earlier picture to go back to.
    RemoveCommand(ID_EDIT_UNDO);
    // Replaces the undo registered in RegisterCommands, which also enabled while an undo picture
    // was held.
    AddCommand(ID_EDIT_UNDO, [this] { if (m_commentPane) m_commentPane->DoEditCommand(ID_EDIT_UNDO); },
               [this](CCmdUI* ui) { ui->Enable(m_commentPane && m_commentPane->IsCommandEnabled(ID_EDIT_UNDO)); });
}

// Pane notices arrive as command ids; image-control notices arrive through AddNotify with an
// NMHDR.
void CAPhotoView::RegisterNotices()
{
    AddCommand(ID_COMMENTSELCHANGED, [this] { OnCommentSelChanged(); });
    AddCommand(ID_MOUSEONCOMMENT, [this] { OnMouseOnComment(); });
    // Entering and leaving the outline run the same handler, which rereads the current entry's
    // area either way.
    AddCommand(ID_MOUSELEAVECOMMENT, [this] { OnMouseOnComment(); });
    for (UINT id : {ID_PREFCHANGED, ID_PREFCHANGEDMSG}) {
        AddCommand(id, [this] {
            if (m_imgPane)
                m_imgPane->ReadPreferences();
            if (m_commentPane)
                m_commentPane->ReadPreferences();
        });
    }
    AddCommand(ID_DESELECTCOMMENT, [this] { if (m_commentPane) m_commentPane->ClearSelection(true); });
    AddCommand(ID_UPDATE_UI, [this] { if (m_imgPane) m_imgPane->UpdateUI(); });
    AddCommand(ID_FILEDROPPED, [this] { OnFileDropped(); });
    // The failure flags are cleared first so that matching which failed before is tried again; the
    // screen image is made before the bitmap because the bitmap is built from GetMainImage, which
    // prefers the screen image.
    for (UINT id : {ID_CMCHANGED, ID_CMCHANGEDMSG}) {
        AddCommand(id, [this] {
            ForgetMatchingFailures();
            MakeScreenImage();
            MakeScreenBitmap();
            if (m_imgPane)
                m_imgPane->SetImage(m_screenBitmap.IsValid() ? &m_screenBitmap : nullptr, true);
        });
    }
    // While a comment is edited, hovering must not change the shown area; tracking comes back when
    // editing ends.
    AddCommand(ID_STARTCOMMENTEDIT, [this] { if (m_imgPane) m_imgPane->SetHoverTracking(false); });
    AddCommand(ID_ENDCOMMENTEDIT, [this] { if (m_imgPane) m_imgPane->SetHoverTracking(true); });
    AddCommand(ID_COMMENTCHANGED, [this] {
        SetModified();
        // A reordered outline no longer matches what an undo would restore.
        CheckUndo();
    });
    // A title change counts as a modification only once a picture is loaded.
    AddCommand(ID_TITLECHANGED, [this] {
        if (HasMainImage())
            SetModified();
    });

    AddNotify(kImageCtrlId, ICN_AREACHANGING, [this](NMHDR*) {
        OnAreaDrawing();
        return 0;
    });
    AddNotify(kImageCtrlId, ICN_AREACHANGED, [this](NMHDR*) {
        OnAreaDrawn();
        return 0;
    });
    // Each move reports a point: the entries whose areas hold it are marked and their areas shown,
    // and a point on no entry behaves like the pointer leaving.
    AddNotify(kImageCtrlId, ICN_MOUSEMOVE, [this](NMHDR* header) {
        OnImagePointDown(*reinterpret_cast<NMIMAGECTRL*>(header));
        return 0;
    });
    AddNotify(kImageCtrlId, ICN_MOUSELEAVE, [this](NMHDR*) {
        OnImagePointUp();
        return 0;
    });
}

// ---- handlers ----------------------------------------------------------------------------

void CAPhotoView::UpdateSizePane(CCmdUI* ui)
{
    // The hover help has the pane while it has a text.
    if (m_statusHelp && !m_statusHelp->GetText().empty()) {
        // Hover help takes the pane first; the picture size shows only while the help text is
        // empty.
        ui->SetText(m_statusHelp->GetText());
        return;
    }
    const CImageBuffer& image = GetMainImage();
    if (!image.IsValid()) {
        // No picture leaves the pane blank.
        ui->SetText("");
        return;
    }
    // "%d x %d" of two ints needs at most 11 + 3 + 11 characters plus the terminator, so 32 bytes
    // fit; a 1920 by 1080 picture gives "1920 x 1080".
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", image.GetWidth(), image.GetHeight());
    ui->SetText(text);
}

void CAPhotoView::OnAddAnnotation()
{
    if (!m_imgPane || !m_commentPane)
        return;
    CAnoItem item;
    // The image pane builds the entry from what is drawn; nothing is inserted when it declines.
    if (!m_imgPane->BuildAnnotation(item))
        return;
    InsertAnnotation(item);
}

void CAPhotoView::OnDeleteAnnotation()
{
    // The comment pane performs the deletion; the undo, modified flag and display are updated only
    // when it reports success.
    if (!m_commentPane || !m_commentPane->DoEditCommand(ID_DELETEANNOTATION_ALT))
        return;
    // Entries went: an undo would give the rest the areas of others.
    EndUndo();
    SetModified();
    OnCommentSelChanged();
    if (m_imgPane)
        m_imgPane->UpdateUI();
}

void CAPhotoView::OnClearAnnotation()
{
    if (!m_commentPane)
        return;
    // Deselects the outline entry, then OnCommentSelChanged shows the now-current area (empty for
    // none) and resets the zoom and hover state.
    m_commentPane->ClearSelection(false);
    OnCommentSelChanged();
    if (m_imgPane)
        m_imgPane->UpdateUI();
}

void CAPhotoView::OnSearch()
{
    // One search dialog per view, made on first use; it sends 200 back to the view.
    if (!m_searchDlog)
        m_searchDlog = new CAnoSearchDlog(this, this);
    m_searchDlog->Show();
}

void CAPhotoView::OnFindNext()
{
    if (!m_commentPane || !m_searchDlog)
        return;
    // The text is kept in m_searchText; an empty text searches for nothing.
    m_searchText = m_searchDlog->GetSearchText();
    if (m_searchText.empty())
        return;
    // Direction, case and wildcard options are read from the dialog on each call, so changes there
    // apply to the next find.
    m_commentPane->FindNext(m_searchText, m_searchDlog->IsSearchDown(), m_searchDlog->IsMatchCase(),
                            m_searchDlog->IsWildcard());
}

void CAPhotoView::OnFont()
{
    if (!m_commentPane)
        return;
    CAPhotoTree* tree = m_commentPane->GetTree();
    // 0 means no entry is current, as in the enable rule for this command.
    const int current = tree->GetCurrent();
    if (current == 0)
        return;
    // A copy of the entry is changed and handed back through ApplyFont; a cancelled dialog returns
    // no answer and leaves the entry untouched.
    CAnoItem item = m_commentPane->GetCurrentItem();
    const std::optional<FontDialogAnswer> chosen = AskFont({this, item.GetFont(), item.GetColor()});
    if (!chosen)
        return;
    item.SetFont(chosen->font);
    item.SetColor(chosen->color);
    m_commentPane->ApplyFont(item);
    SetModified();
}

void CAPhotoView::OnContentExport()
{
    CDocument* doc = GetDocument();
    // Without a comment pane the export gets no entries, only the picture and names.
    CAnoEntryArray entries;
    if (m_commentPane)
        m_commentPane->GetTree()->StoreItems(entries);
    // The names of the files come from the title; the flow checks it and the path's name.
    ExportDocumentContents(this, Content().GetMainImage(), doc ? doc->GetPathName() : std::string(), GetTitleText(),
                           entries);
}

// ---- selection and areas -------------------------------------------------------------------

void CAPhotoView::ShowArea(const CAnoArea& area)
{
    if (!m_imgPane || !HasMainImage())
        return;
    // If the pane shows another picture, the screen bitmap is put back before the area is drawn on
    // it.
    if (m_imgPane->GetImage() != &m_screenBitmap)
        m_imgPane->SetImage(&m_screenBitmap, true);
    m_imgPane->SetSingleArea(area);
}

void CAPhotoView::OnCommentSelChanged()
{
    if (!m_imgPane || !m_commentPane)
        return;
    const CAnoArea area = m_commentPane->GetCurrentItem().GetArea();
    ShowArea(area);
    // An entry without an area leaves the zoom cleared and hover tracking on; an entry with an
    // area zooms to its bounds and turns tracking off so hovering the outline keeps it shown.
    if (IsEmptyArea(area)) {
        m_imgPane->ClearZoomArea();
        if (m_statusHelp)
            m_statusHelp->AddText(kTreeId, LoadStringResource(kZoomHelpText));
        m_imgPane->SetHoverTracking(true);
    } else {
        m_imgPane->SetZoomArea(area.GetRect());
        if (m_statusHelp)
            m_statusHelp->AddText(kTreeId, LoadStringResource(kWholeHelpText));
        m_imgPane->SetHoverTracking(false);
    }
    m_imgPane->UpdateUI();
}

void CAPhotoView::OnMouseOnComment()
{
    // Hovering the outline shows its areas only while the picture shows no area the user
    // drew: the pointer crossing the outline on its way to the add button (after a click in
    // a dialog that lay over it) must not take the drawing away.
    if (!m_imgPane || !m_commentPane || !m_imgPane->IsHoverTracking())
        return;
    const CAnoArea& area = m_commentPane->GetCurrentItem().GetArea();
    // Redraws only when the entry's area differs from the one already shown.
    if (!(area == m_imgPane->GetFirstArea()))
        ShowArea(area);
}

void CAPhotoView::OnAreaDrawing()
{
    // A drawing started during comment editing leaves the selection as it is.
    if (!m_commentPane || !m_imgPane || m_commentPane->IsEditing())
        return;
    // Deselecting stops the outline from replacing the drawing, and tracking off keeps hovering
    // from replacing it.
    m_commentPane->ClearSelection(false);
    m_imgPane->SetHoverTracking(false);
}

void CAPhotoView::OnAreaDrawn()
{
    if (!m_commentPane || !m_imgPane)
        return;
    // The first drawn area goes to the current entry; an empty one, such as from a click, only
    // turns hover tracking back on.
    const CAnoArea area = m_imgPane->GetFirstArea();
    if (!IsEmptyArea(area)) {
        m_commentPane->SetItemArea(area);
        if (HasMainImage())
            SetModified();
        // A new area of an entry is not one an undo may overwrite.
        CheckUndo();
    } else if (!m_commentPane->IsEditing()) {
        m_imgPane->SetHoverTracking(true);
    }
    m_imgPane->UpdateUI();
}

void CAPhotoView::OnImagePointDown(const NMIMAGECTRL& notice)
{
    // A notice without point data is ignored.
    if (!m_commentPane || !m_imgPane || !notice.data)
        return;
    const POINT point = *static_cast<const POINT*>(notice.data);
    std::vector<int> hits;
    m_commentPane->HitTestItems(point, hits);
    if (hits.empty()) {
        OnImagePointUp();
        return;
    }
    m_commentPane->MarkItems(hits);
    std::vector<CAnoArea> areas;
    // Areas are gathered in hit order, one per entry under the point, so overlapping entries all
    // show together.
    for (int index : hits)
        areas.push_back(m_commentPane->GetItemAt(index).GetArea());
    m_imgPane->SetAreas(areas);
}

void CAPhotoView::OnImagePointUp()
{
    if (!m_commentPane || !m_imgPane)
        return;
    m_commentPane->ClearMarks();
    // An empty area clears what the picture shows.
    m_imgPane->SetSingleArea(CAnoArea());
}

COLORREF CAPhotoView::GetAreaColor(int index)
{
    // The colour depends only on the entry's index, so an entry keeps the same colour on screen
    // and in CAnoPrintPages.
    return CAnoPrintPages::GetAreaColor(index, true);
}
