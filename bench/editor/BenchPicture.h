#pragma once
// The 12 MP picture the editor benchmarks work on: shading with noise, like a
// photograph, the same pixels on every run.

#include <QImage>

#include <algorithm>

namespace benchsupport {

inline constexpr int kPictureWidth = 4000, kPictureHeight = 3000;

inline QImage MakePicture()
{
    QImage img(kPictureWidth, kPictureHeight, QImage::Format_ARGB32);
    quint32 seed = 4711;
    for (int y = 0; y < kPictureHeight; ++y) {
        auto* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kPictureWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28) - 8;
            p[x] = qRgb(std::clamp(x * 255 / kPictureWidth + n, 0, 255),
                        std::clamp(y * 255 / kPictureHeight + n, 0, 255), std::clamp(128 + n * 4, 0, 255));
        }
    }
    return img;
}

} // namespace benchsupport
