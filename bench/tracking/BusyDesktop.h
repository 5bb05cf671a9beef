#pragma once
// The busy desktop the tracking benchmarks play with q7sim (X11 or Win32):
// Q7 with three document windows of about 60 controls each, plus 40 other
// top-level windows. The active document shows 19121212-1212.

#include <string>

namespace bench {

inline constexpr int kDocuments = 3;
inline constexpr int kControlsPerDocument = 60;
inline constexpr int kOtherWindows = 40;

inline std::string busyDesktop()
{
    std::string s;
    for (int i = 0; i < kOtherWindows; ++i)
        s += "top other" + std::to_string(i) + " Program Dokument " + std::to_string(i) + "\n";
    s += "q7\n";
    static const char* classes[] = {"Static", "ThunderRT6TextBox", "Edit", "ThunderRT6CommandButton",
                                    "MSMaskWndClass", "ThunderRT6ComboBox"};
    for (int d = 0; d < kDocuments; ++d) {
        const std::string doc = "doc" + std::to_string(d);
        s += "child " + doc + " mdi ThunderRT6FormDC Journal " + std::to_string(d) + "\n";
        s += "child " + doc + "caption " + doc + " MIAQ7CAPTIONBAR\n";
        // Two group frames hold most controls, as Q7's forms do.
        s += "child " + doc + "f0 " + doc + " ThunderRT6Frame\n";
        s += "child " + doc + "f1 " + doc + " ThunderRT6Frame\n";
        for (int c = 0; c < kControlsPerDocument - 3; ++c) {
            const std::string parent = c < 10 ? doc : doc + "f" + std::to_string(c % 2);
            const char* cls = classes[c % 6];
            std::string text = "Fält " + std::to_string(c);
            if (c == 20)
                text = "1912121" + std::to_string(d) + "-1212";
            s += "child " + doc + "c" + std::to_string(c) + " " + parent + " " + cls + " " + text + "\n";
        }
    }
    return s;
}

} // namespace bench
