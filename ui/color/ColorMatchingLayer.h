// VelostraPI's colour matching: the colour engine and matcher under the colour-matching
// progress dialog, the input matching of loaded pictures, the profiles' bytes and the settings
// dialog, installed for the windows and the export to ask through CColorMatching. Only the
// authoring program (and the tests of its matching) link this layer; the reader never does.
#pragma once

#include "core/ColorMatching.h"

class CColorMatchingLayer : public CColorMatching {
public:
    bool IsInputMatchingOn() const override;
    bool IsDisplayMatchingOn() const override;
    bool IsPrintMatchingOn() const override;
    Outcome MatchPictures(QWidget* parent, CMPictureRecord* input, CMPictureRecord* display,
                          CMPictureRecord* printer) override;
    std::unique_ptr<CInputMatching> MakeInputMatching(const std::string& path, int fileType) override;
    bool GetProfileBytes(const ProfileChoice& profile, CByteBlob& out) override;
    void EditSettings(QWidget* parent) override;
};

// Installs the layer for its lifetime and puts back what was installed before.
class ColorMatchingScope {
public:
    ColorMatchingScope();
    ~ColorMatchingScope();
    ColorMatchingScope(const ColorMatchingScope&) = delete;
    ColorMatchingScope& operator=(const ColorMatchingScope&) = delete;

private:
    CColorMatchingLayer m_layer;
    CColorMatching* m_previous;
};
