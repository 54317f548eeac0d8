/*
 * Supplies the framework's message texts as a resource module whose only filled table pairs each
 * AFX id with its text. RegisterFrameworkStrings hands that module to the resource registry.
 */
#include "platform/gui/FrameworkStrings.h"

#include "platform/gui/Resources.h"

namespace {

const StringResource kStrings[] = {
    {AFX_IDS_UNTITLED, "無題"},
    {AFX_IDP_ASK_TO_SAVE, "%s への変更を保存しますか?"},
    {AFX_IDP_FAILED_TO_OPEN_DOC, "ドキュメントを開くことに失敗しました。"},
    {AFX_IDP_FAILED_TO_SAVE_DOC, "ドキュメントの保存に失敗しました。"},
    {AFX_IDP_FAILED_TO_CREATE_DOC, "空のドキュメントの作成に失敗しました。"},
    {AFX_IDP_ASK_TO_REPLACE, "%s は既に存在します。\n上書きしますか?"},
    {AFX_IDP_FILE_READ_ONLY, "%s\nこのファイルは読み取り専用です。"},
};

const ResourceModule kModule{kStrings, {}, {}, {}, {}};

} // namespace

void RegisterFrameworkStrings()
{
    // Registered before the program's own module, which is searched first.
    static bool done = false;
    // Repeat calls return here, so the module is registered once per process.
    if (done)
        return;
    done = true;
    RegisterResourceModule(&kModule);
}
