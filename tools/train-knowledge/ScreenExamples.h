#pragma once
// Labelled glyphs cut from whole caption strips and appointment areas as
// real desktops draw them:
// the Qt path of the clinic windows and FreeType directly (mono, grey, LCD),
// several fonts, sizes, colours, sub-pixel phases and baselines. Every strip
// goes through the same cleanings and segmentation as a capture; a strip
// that does not segment into the twelve glyphs of its number teaches nothing
// (the reader turns it away) and is skipped.
//
// What the training never draws, so that the screen benchmark measures on
// unseen settings: odd sub-pixel phases (training uses even ones), the
// benchmark's exact theme colours (training always varies them) and the
// font and size pairs of ocr::HeldOutFromTraining and
// ocr::HeldOutFromAppointmentTraining.

#include "ocr/core/BackProp.h"

#include <cstdint>
#include <vector>

namespace trainknowledge {

struct LabelledGlyph {
    ocr::TLayer layer;
    char symbol;
};

struct ScreenCounts {
    int strips = 0;    // drawn
    int segmented = 0; // cleanings that gave the twelve glyphs
};

// Glyphs for caption network (ocr::kCaption or ocr::kCaptionClearType) from
// stripsPerStyle strips per font, size and rasterisation, plus strips of the
// clinic windows' own drawing; the same seed gives the same glyphs in the
// same order.
std::vector<LabelledGlyph> CaptionScreenGlyphs(int network, std::uint32_t seed, int stripsPerStyle,
                                               ScreenCounts& counts);
// Glyphs for the appointment network from stripsPerStyle areas per font,
// size and rasterisation (the view is read in both smoothing modes, so every
// rasterisation), plus areas of the clinic windows' own drawing.
std::vector<LabelledGlyph> AppointmentScreenGlyphs(std::uint32_t seed, int stripsPerStyle,
                                                   ScreenCounts& counts);

} // namespace trainknowledge
