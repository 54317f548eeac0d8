// The comment pane's set-up, layout and painting, its buttons and the tree's notices.
#include "ui/panes/APhotoCommentPane.h"

#include "controls/bars/ButtonEx.h"
#include "core/format/APhotoContent.h"
#include "core/AppSettings.h"
#include "core/app/PageOpener.h"
#include "media/draw/ColorScheme.h"
#include "media/draw/RoundFrame.h"
#include "media/window/EditHelpers.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/DC.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Resources.h"
#include "ui/panes/APhotoTree.h"
#include "ui/panes/PaneCommands.h"
#include "ui/panes/PaneOwner.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

constexpr int kMargin = 10;
constexpr int kTitleFrameInset = 5;
constexpr UINT kAcceleratorId = 129;
constexpr UINT kTitleFaceString = 30;
constexpr UINT kEditText = 7061;
constexpr UINT kEndEditText = 7062;
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | CAPhotoTree::WS_BORDER | 0x109;

// The buttons of the right-hand column, top to bottom; they keep their heights on resize.
constexpr UINT kColumnButtons[] = {1008, 2256, 2257, 2258, 1055, 1011, 1012, 1013, 1016};
constexpr UINT kExitButton = 1016;
constexpr UINT kInfoLinkButton = 1013;
// The buttons of commands that change or send the document, and the settings button.
constexpr UINT kEditingButtons[] = {2256, 2257, 2258, 1055, 1012, APhotoCommentPane::kEditButtonId, 2215};

struct PostedButton {
    UINT control;
    UINT command;
};
constexpr PostedButton kPostedButtons[] = {
    {1008, ID_OPENFILE},       {2256, ID_FILE_SAVE},      {2257, ID_SAVECONTENTS},
    {2258, ID_SAVEPRINTSCREEN}, {1055, ID_DELETEANNOTATION}, {1011, ID_FILE_PRINT_PREVIEW},
    {1012, ID_FILE_SEND_MAIL}, {1016, ID_APP_EXIT},      {2215, ID_APPSETTINGS},
};

QRect Geometry(QWidget* widget)
{
    return widget ? widget->geometry() : QRect();
}

} // namespace

APhotoCommentPane::APhotoCommentPane(QWidget* parent, ProgramProfile profile) : CDialog(IDD, parent), m_profile(profile)
{
    // A child dialog: it lives inside its parent, and the splitter sizes it freely.
    setWindowFlags(Qt::Widget);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setAttribute(Qt::WA_StyledBackground, false);
    InitPane();
}

APhotoCommentPane::~APhotoCommentPane()
{
    qApp->removeEventFilter(this);
    m_player.Stop();
}

void APhotoCommentPane::InitPane()
{
    m_titleEdit = qobject_cast<QLineEdit*>(GetDlgItem(kTitleEditId));
    if (!m_titleEdit) {
        // Without the template the pane still works: a title edit of its own.
        m_titleEdit = new QLineEdit(this);
        SetControlId(m_titleEdit, kTitleEditId);
    }
    if (!IsReader())
        QObject::connect(m_titleEdit, &QLineEdit::textEdited, this, [this] { OnTitleEdited(); });

    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(kTitleStaticId))) {
        CFont font;
        font.CreatePointFont(90, LoadStringResource(kTitleFaceString));
        label->setFont(font.ToQFont());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Static controls stand on the button face.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const COLORREF face = GetSchemeSysColor(COLOR_BTNFACE);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
        label->setPalette(palette);
        label->setAutoFillBackground(true);
    }

    const COLORREF background = GetSchemeSysColor(COLOR_APPWORKSPACE);
    for (UINT id : kColumnButtons)
        CButtonEx::SubclassDlgItem(id, this, background);
    if (CButtonEx* edit = CButtonEx::SubclassDlgItem(kEditButtonId, this, background)) {
        // A press that ended the edit was meant for this click only: released away from the
        // button, it leaves nothing behind.
        QObject::connect(edit, &QAbstractButton::released, this, [this] {
            QTimer::singleShot(0, this, [this] { m_endedByEditButton = false; });
        });
    }
    for (const PostedButton& b : kPostedButtons)
        AddCommand(b.control, [this, command = b.command] { PostOwner(command); });
    AddCommand(kInfoLinkButton, [] { OpenPageWithDesktopProgram(GetWebSiteURL()); });
    AddCommand(kEditButtonId, [this] { OnEditButton(); });
    AddNotify(kEditButtonId, kNotifyKillFocus, [this](NMHDR*) {
        m_endedByEditButton = false;
        // The label edit taking the focus from the button is the edit it just started.
        if (m_tree && QApplication::focusWidget() != m_tree->GetEditControl())
            m_tree->EndEdit();
        return LRESULT(0);
    });

    m_tree = new CAPhotoTree(this);
    m_tree->Create(kTreeStyle, RECT{0, 0, 10, 10}, this, kTreeId);
    m_tree->SetShowDateTime(GetAppSettings().showDateTime != 0);

    AddNotify(kTreeId, CAPhotoTree::kNotifySelChanged, [this](NMHDR*) {
        m_player.Stop();
        m_tree->EndEdit();
        PostOwner(ID_COMMENTSELCHANGED);
        UpdateControls();
        return LRESULT(0);
    });
    AddNotify(kTreeId, CAPhotoTree::kNotifyClick, [this](NMHDR*) {
        PostOwner(ID_UPDATE_UI);
        UpdateControls();
        Layout();
        return LRESULT(0);
    });
    AddNotify(kTreeId, CAPhotoTree::kNotifyDblClick, [this](NMHDR*) {
        PlayCurrent();
        return LRESULT(0);
    });
    AddNotify(kTreeId, CAPhotoTree::kNotifyRClick, [this](NMHDR*) {
        PostOwner(ID_ZOOMTOAREA);
        return LRESULT(0);
    });
    AddNotify(kTreeId, CAPhotoTree::kNotifyKillFocus, [this](NMHDR*) {
        m_player.Stop();
        return LRESULT(0);
    });
    AddCommand(ID_STARTCOMMENTEDIT, [this] {
        m_editing = true;
        UpdateControls();
        SendOwner(ID_STARTCOMMENTEDIT);
    });
    AddCommand(ID_ENDCOMMENTEDIT, [this] {
        m_editing = false;
        m_endedByEditButton = QApplication::focusWidget() == GetDlgItem(kEditButtonId);
        UpdateControls();
        SendOwner(ID_ENDCOMMENTEDIT);
    });
    AddCommand(ID_COMMENTCHANGED, [this] {
        Stamp(m_tree->GetEditedIndex());
        SendOwner(ID_COMMENTCHANGED);
    });

    // The smallest size that shows the title group and the button column side by side, and
    // every button.
    const QRect title = Geometry(GetDlgItem(kTitleStaticId)).united(Geometry(m_titleEdit));
    int buttonWidth = 0;
    int bottom = 0;
    for (UINT id : kColumnButtons) {
        const QRect r = Geometry(GetDlgItem(id));
        buttonWidth = std::max(buttonWidth, r.width());
        bottom = std::max(bottom, r.y() + r.height());
    }
    m_minSize = QSize(title.width() + buttonWidth + 40, bottom + kMargin);

    if (IsReader())
        DropEditing();

    m_accel.Load(NotifyWindow(), kAcceleratorId);
    qApp->installEventFilter(this);
    UpdateControls();
    Layout();
}

void APhotoCommentPane::DropEditing()
{
    // The buttons that save, mail, delete or edit send nothing, and the tree's edit notices go
    // unanswered: nothing is stamped or passed on.
    for (UINT id : kEditingButtons)
        RemoveCommand(id);
    for (UINT id : {ID_STARTCOMMENTEDIT, ID_ENDCOMMENTEDIT, ID_COMMENTCHANGED})
        RemoveCommand(id);
    m_tree->SetReadOnly(true);
}

// ---- owner and state ---------------------------------------------------------------------

CWndBase* APhotoCommentPane::NotifyWindow() const
{
    return GetNotifyWindow(m_owner);
}

void APhotoCommentPane::PostOwner(UINT command)
{
    if (CWndBase* owner = NotifyWindow())
        owner->PostMessage(WM_COMMAND, command, 0);
}

void APhotoCommentPane::SendOwner(UINT command)
{
    if (CWndBase* owner = NotifyWindow())
        owner->SendMessage(WM_COMMAND, command, 0);
}

void APhotoCommentPane::SetOwner(CWndBase* owner)
{
    // The outline goes, and its sound with it: whatever replaces or closes the document (a
    // later start handing over a file, a new document, a drop) need not take the focus from
    // the outline, which is what stops a sound otherwise.
    m_player.Stop();
    m_owner = owner ? owner->GetWidget() : nullptr;
    m_title.clear();
    m_tree->Reset();
    m_tree->SetOwner(owner);
    m_accel.Load(NotifyWindow(), kAcceleratorId);
    m_titleEdit->setText(QString());
    UpdateControls();
}

bool APhotoCommentPane::SetContent(const CAnoEntryArray& entries)
{
    try {
        m_tree->LoadItems(entries);
    } catch (const std::exception&) {
        m_tree->Reset();
        return false;
    }
    UpdateControls();
    return true;
}

void APhotoCommentPane::FillContent(CAPhotoContent& content) const
{
    m_tree->StoreItems(content.GetEntries());
}

void APhotoCommentPane::SetTitleText(const std::string& title)
{
    m_title = title;
    m_titleEdit->setText(QString::fromStdString(m_title));
}

std::string APhotoCommentPane::GetTitleText()
{
    m_title = m_titleEdit->text().toStdString();
    return m_title;
}

void APhotoCommentPane::SetContentLoaded(bool loaded)
{
    m_contentLoaded = loaded;
    UpdateControls();
}

void APhotoCommentPane::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_tree->SetReadOnly(readOnly || IsReader());
    UpdateControls();
}

void APhotoCommentPane::SetOpenReadOnly(bool openReadOnly)
{
    m_openReadOnly = openReadOnly;
    if (openReadOnly)
        SetReadOnly(true);
    UpdateControls();
}

void APhotoCommentPane::SetHoverTracking(bool on)
{
    m_tree->SetHoverTracking(on);
}

void APhotoCommentPane::ReadPreferences()
{
    m_tree->SetShowDateTime(GetAppSettings().showDateTime != 0);
}

bool APhotoCommentPane::CanClose()
{
    m_tree->EndEdit();
    return true;
}

// ---- buttons and title -------------------------------------------------------------------

void APhotoCommentPane::OnEditButton()
{
    if (m_editing) {
        m_tree->EndEdit();
    } else if (m_endedByEditButton) {
        // Pressing the button took the focus from the label edit, which ended the edit: this
        // click was meant to end it.
    } else if (m_tree->GetFirstChecked()) {
        m_tree->StartEdit();
    }
    m_endedByEditButton = false;
}

void APhotoCommentPane::OnTitleEdited()
{
    LimitEditText(m_titleEdit, kMaxTitleChars);
    PostOwner(ID_TITLECHANGED);
}

void APhotoCommentPane::UpdateControls()
{
    m_titleEdit->setReadOnly(m_readOnly || m_openReadOnly || IsReader());
    const auto enable = [this](UINT control, bool on) {
        if (QWidget* w = GetDlgItem(control))
            w->setEnabled(on);
    };
    enable(1008, true);
    enable(kInfoLinkButton, true);
    enable(kExitButton, true);
    // These buttons post their commands to the owner, whose routing decides whether they run
    // (a document without a picture is neither saved, printed nor mailed): a button the routing
    // refuses would look pressable and do nothing.
    CWndBase* owner = NotifyWindow();
    const auto routed = [owner](UINT command) { return owner && owner->IsCommandEnabled(command); };
    enable(2256, IsCommandEnabled(ID_FILE_SAVE) && routed(ID_FILE_SAVE));
    // Whoever is editing can always end it.
    enable(kEditButtonId, m_editing || IsCommandEnabled(ID_STARTCOMMENTEDIT));
    enable(1055, IsCommandEnabled(ID_DELETEANNOTATION));
    enable(2257, IsCommandEnabled(ID_SAVECONTENTS) && routed(ID_SAVECONTENTS));
    enable(2258, IsCommandEnabled(ID_SAVEPRINTSCREEN) && routed(ID_SAVEPRINTSCREEN));
    enable(1012, IsCommandEnabled(ID_FILE_SEND_MAIL) && routed(ID_FILE_SEND_MAIL));
    enable(1011, m_contentLoaded && routed(ID_FILE_PRINT_PREVIEW));
    // The reader's buttons without an action are greyed.
    if (IsReader()) {
        for (UINT id : kEditingButtons)
            enable(id, false);
    }
    SetDlgItemText(kEditButtonId, LoadStringResource(m_editing ? kEndEditText : kEditText));
}

// ---- layout and painting -----------------------------------------------------------------

void APhotoCommentPane::Layout()
{
    const int width = this->width();
    for (UINT id : kColumnButtons) {
        if (QWidget* b = GetDlgItem(id))
            b->move(width - kMargin - b->width(), b->y());
    }
    QWidget* exitButton = GetDlgItem(kExitButton);
    const int right = exitButton ? exitButton->x() - kMargin : width - kMargin;
    const QRect title = m_titleEdit->geometry();
    m_titleEdit->setGeometry(kMargin, title.y(), std::max(0, right - kMargin), title.height());
    int top = title.y() + title.height() + kMargin;
    if (QWidget* edit = GetDlgItem(kEditButtonId)) {
        edit->move(kMargin, top);
        top = edit->y() + edit->height() + kMargin;
    }
    m_tree->setGeometry(kMargin, top, std::max(0, right - kMargin), std::max(0, height() - kMargin - top));
    update();
}

void APhotoCommentPane::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    Layout();
}

void APhotoCommentPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDC dc(&painter);
    const COLORREF background = GetSchemeSysColor(COLOR_APPWORKSPACE);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, background);
    const QRect group = Geometry(GetDlgItem(kTitleStaticId)).united(m_titleEdit->geometry())
                            .adjusted(-kTitleFrameInset, -kTitleFrameInset, kTitleFrameInset, kTitleFrameInset);
    DrawRoundFrame(dc, RECT{group.left(), group.top(), group.right() + 1, group.bottom() + 1},
                   GetSchemeSysColor(COLOR_BTNFACE), background, RGB(255, 255, 255), kNoColor, kNoColor,
                   GetSysColor(COLOR_BTNSHADOW));
}

void APhotoCommentPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        ClearSelection(true);
    CDialog::mousePressEvent(event);
}

bool APhotoCommentPane::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return CDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return CDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_accel.Translate(key))
        return true;
    // Ctrl+Tab types a tab into the label, as in every multi-line edit of the program.
    const bool plainTab = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier);
    if (plainTab && widget == m_tree->GetEditControl()) {
        m_titleEdit->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Escape never closes the pane; Enter reaches the control that has the focus.
    if (key->key() == Qt::Key_Escape)
        return true;
    return CDialog::eventFilter(watched, event);
}
