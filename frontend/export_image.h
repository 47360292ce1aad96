// Drawn canvases as indexed images: the cells read through the scan-out
// (the glyph rows of the character generator, the attribute's colours), a
// row of cells at a time, 4 bits a pixel.
#pragma once

#include "ansi/cell_store.h"
#include "frontend/export.h"
#include "platform/emulated/vga/frame.h"

namespace frontend {

// The scan lines of a character row under `frame`: the font's height.
int scanLinesOf(const platform::emulated::ScannedFrame& frame);

// Rows `firstRow` (from 0) to firstRow + rows - 1 of a canvas's cells, row
// by row from the store, wherever it keeps them, with no wrap at 64 Ki
// cells, into `image` (which then holds just those rows).
void drawCanvasRows(ansi::CellStore& cells, int firstRow, int rows, const platform::emulated::ScannedFrame& frame,
                    ArtImage& image, int columns);

}  // namespace frontend
