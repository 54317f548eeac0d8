// Annotation description files: small tagged text files, made by cameras, that name a main
// picture and link further pictures and sounds to rectangles of it. Opening one loads its
// main picture as the document and adds one linked annotation per link.
//
//   <Annotation mainImage="ANN0001/MAIN.JPG">
//     <posLink position="10 20" areaSize="100 50">
//       <linkedImg source="ANN0001/DETAIL.JPG"/> <linkedSnd source="ANN0001/VOICE.WAV"/>
//     </posLink>
//   </Annotation>
//
// The files are code page 932 text; tag and attribute names are case-sensitive.
#pragma once

#include "platform/system/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CArchive;

// Link kinds, as the annotation model numbers them.
inline constexpr int32_t kAnoDescLinkSound = 2;
inline constexpr int32_t kAnoDescLinkImage = 3;

class CAnoDescReader {
public:
    // Why a description could not be read.
    enum class Error { None, Unreadable, TooLarge, BadNumbers };

    // Description files are a few hundred bytes; anything larger is not one.
    static constexpr size_t kMaxFileSize = 1 << 20;

    // Reads the whole file of a loading archive and parses it; the description's path (which
    // the links are resolved against) is the archive file's path. False when nothing can be
    // read or the text is not a valid description (see GetError).
    bool Load(CArchive& ar);
    // The same for a file named by path.
    bool LoadFile(const std::string& path);
    // Parses code page 932 text as the description at `descriptionPath`.
    bool Parse(std::string_view cp932Text, const std::string& descriptionPath);

    Error GetError() const { return m_error; }
    const std::string& GetDescriptionPath() const { return m_path; }
    // The folder above the description's own folder: links are relative to it.
    const std::string& GetRootFolder() const { return m_rootFolder; }
    // The main picture, resolved like a link; empty when the text names none.
    const std::string& GetMainImagePath() const { return m_mainImage; }

    size_t GetLinkCount() const { return m_linkPaths.size(); }
    int32_t GetLinkKind(size_t i) const { return m_linkKinds.at(i); }
    const RECT& GetLinkRect(size_t i) const { return m_linkRects.at(i); }
    const std::string& GetLinkPath(size_t i) const { return m_linkPaths.at(i); }

    // A link path as written (either separator) made a path of this system: relative paths
    // are joined to the root folder.
    std::string ResolveLinkPath(std::string_view link) const;

private:
    void Reset(const std::string& descriptionPath);
    bool ParseText(std::string_view text);

    std::string m_path;
    std::string m_folder;
    std::string m_rootFolder;
    std::string m_text; // UTF-8
    std::string m_mainImage;
    std::vector<int32_t> m_linkKinds;
    std::vector<RECT> m_linkRects;
    std::vector<std::string> m_linkPaths;
    Error m_error = Error::None;
};

// True for a description file: extension "TXT" ignoring case, a file name that begins with
// "ANN" ignoring case, in a folder of the same name as the file without extension (for
// example ANN0001/ANN0001.TXT).
bool IsAnoDescriptionFile(std::string_view path);
