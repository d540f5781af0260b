/*
 * Draws a frame by writing pixels straight into an RGB32 image that is kept between frames. Begin
 * resizes the image if needed, clears it to the ground colour and records the origin. Column, Row
 * and Shade then take coordinates in the widget's space, subtract that origin and clip to the
 * image. Begin must come first in each frame because it refreshes the pixel pointer and stride.
 */
#include "graphctl/PlotCanvas.h"

#include <algorithm>

void PlotCanvas::Begin(QPoint origin, QSize size, double ratio, QRgb ground) {
  if (m_image.size() != size) m_image = QImage(size, QImage::Format_RGB32);  // kept from frame to frame
  m_image.setDevicePixelRatio(ratio);
  m_image.fill(ground);
  // bits() gives writable memory; the pointer holds until the image is replaced.
  m_pixels = reinterpret_cast<QRgb*>(m_image.bits());
  // The stride is counted in pixels: RGB32 uses 4 bytes a pixel, and rows may be padded.
  m_stride = m_image.bytesPerLine() / 4;
  m_origin = origin;
}

void PlotCanvas::Column(int x, int top, int bottom, QRgb color) {
  x -= m_origin.x();
  // The origin is subtracted and the ends are clipped to the image, so a column that lies partly
  // outside is drawn in part.
  top = std::max(top - m_origin.y(), 0);
  bottom = std::min(bottom - m_origin.y(), m_image.height() - 1);
  if (x < 0 || x >= m_image.width() || top > bottom) return;
  QRgb* pixel = m_pixels + top * m_stride + x;
  for (int y = top; y <= bottom; ++y, pixel += m_stride) *pixel = color;
}

void PlotCanvas::Row(int y, int left, int right, QRgb color) {
  y -= m_origin.y();
  left = std::max(left - m_origin.x(), 0);
  right = std::min(right - m_origin.x(), m_image.width() - 1);
  if (y < 0 || y >= m_image.height() || left > right) return;
  QRgb* row = m_pixels + y * m_stride;
  std::fill(row + left, row + right + 1, color);
}

void PlotCanvas::Shade(int left, int right, int top, int bottom, QRgb color, int alpha) {
  left = std::max(left - m_origin.x(), 0);
  right = std::min(right - m_origin.x(), m_image.width() - 1);
  top = std::max(top - m_origin.y(), 0);
  bottom = std::min(bottom - m_origin.y(), m_image.height() - 1);
  alpha = std::clamp(alpha, 0, 255);
  // Rounded blend: with under 0, over 255 and alpha 128, this gives 0 + (255 * 128 + 127) / 255 =
  // 128.
  auto mix = [alpha](int under, int over) { return under + ((over - under) * alpha + 127) / 255; };
  for (int y = top; y <= bottom; ++y) {
    QRgb* row = m_pixels + y * m_stride;
    for (int x = left; x <= right; ++x) {
      const QRgb p = row[x];
      row[x] = qRgb(mix(qRed(p), qRed(color)), mix(qGreen(p), qGreen(color)), mix(qBlue(p), qBlue(color)));
    }
  }
}
