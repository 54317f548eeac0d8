// The document's questions answered by the program's dialogs: save as (CAPhotoSaveDlog, with
// its read-only box) and the mail options (CSendMailDlog).
#pragma once

class CAPhotoDoc;

void InstallDocumentDialogs(CAPhotoDoc& doc);
