#pragma once
// The pixels of a plot's frame, drawn directly in device pixels: a plain
// ground, runs of pixels along a column or a row (fills under a curve, the
// curve's spans, grid lines), then handed to the window in one copy. A
// thousand one-pixel-wide spans cost a memory write per pixel here, where a
// painter would set up a fill for each. Anything else (lines at an angle)
// goes through a painter on the same image.
#include <QImage>
#include <QPoint>

class PlotCanvas {
 public:
  // A canvas of `size` device pixels whose top left corner sits at `origin`
  // (device pixels of the window), cleared to `ground`.
  void Begin(QPoint origin, QSize size, double ratio, QRgb ground);
  // Runs in the window's device pixels, ends included, clipped to the canvas.
  void Column(int x, int top, int bottom, QRgb color);
  void Row(int y, int left, int right, QRgb color);
  // color laid over a rectangle of pixels (ends included) at alpha of 255,
  // clipped to the canvas: every pixel blended alone, so nothing bleeds
  // into the columns beside it.
  void Shade(int left, int right, int top, int bottom, QRgb color, int alpha);

  QPoint Origin() const { return m_origin; }
  QImage& Image() { return m_image; }

 private:
  QImage m_image;
  QRgb* m_pixels = nullptr;
  qsizetype m_stride = 0;  // pixels per row
  QPoint m_origin;
};
