// The files of a drag over or a drop on the authoring window, counted the way the window
// decides about them: message documents, and pictures by their extension (JPEG, TIFF, BMP);
// other names count as neither.
#pragma once

#include <string>
#include <vector>

class QMimeData;

struct DroppedFiles {
    std::vector<std::string> names; // in the order of the data, quote characters removed
    // The counted names by kind, in the order of the data: what the window opens.
    std::vector<std::string> documentNames;
    std::vector<std::string> imageNames;
    int documents = 0; // the sizes of the two lists
    int images = 0;
};

// Reads the list from the file URLs of the data, else from the registered path-list format.
DroppedFiles CountDroppedFiles(const QMimeData* data);
