#pragma once
// What the mouse does over the editor's picture besides panning, as the
// effect controls choose it.

namespace editor {

enum TEffectType {
    kxeftNone,
    kxeftGamma,
    kxeftLightness,
    kxeftMaxContrast,
    kxeftInvert,
    kxeftZoom,
    kxeftManualWindowing,
    kxeftRotate,
    kxeftColorize,
};

} // namespace editor
