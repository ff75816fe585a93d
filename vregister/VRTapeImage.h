#pragma once
// The paper tape as a picture, one pixel a printer dot: text lines in a
// fixed-pitch font in cells of their font's size, feeds as blank paper and
// cuts as a dashed mark across the tape. Lines for the journal only are not
// on paper and are left out. Pure: records in, image out (QtGui, no widgets;
// drawing text needs a QGuiApplication).

#include "vregister/VRPrinter.h"

#include <QImage>
#include <functional>
#include <optional>
#include <vector>

namespace VRTapeImage {

// The cell of a font; nullopt for a font the register does not have (its
// lines are drawn in the cell of font 1).
using MetricsFn = std::function<std::optional<VRPrinter::FontMetrics>(int font)>;

inline constexpr int kCutHeight = 16; // dots of paper a cut mark takes
inline constexpr int kDash = 8;       // dots of a dash and of the gap after it

// The tape of width dots. An empty tape is an image of the width and no height
// (a null image).
QImage Render(const std::vector<VRPrinter::TapeRecord>& records, int width,
              const MetricsFn& metrics);

// Records back from the register's tape listing (TapeRecord::Format lines),
// for a reader that sees the register through its service commands only.
// Lines it does not know are skipped.
std::vector<VRPrinter::TapeRecord> ParseListing(const QString& listing);

} // namespace VRTapeImage
