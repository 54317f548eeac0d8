// Which program the shared document, view and window classes serve. Both programs are built
// from the same classes: the reader shows, plays and prints message documents, and edits,
// saves, mails and colour-matches nothing, so its objects drop those commands and states.
#pragma once

enum class ProgramProfile {
    Authoring, // VelostraPI
    Reader, // VelostraReader
};
