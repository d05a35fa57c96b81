/*
 * Paints shapes and text into two parallel grids, one of colours and one of alpha bytes, then
 * serialises them as BMP or ICO. Shapes are closures that tell whether a point is inside; Fill
 * turns their answers into coverage and hands it to Blend, which clips and mixes. CopyTo and
 * TextPainter::Draw also go through Blend, so neither checks canvas bounds. WriteBmp reads only
 * the colours, while WriteIco reads the alpha as well.
 */
#include "resources/imagegen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>

Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The subtraction is done in int, so falling channels work: 200 towards 100 at t = 0.25 gives
  // 175.
  auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Alpha starts at 0 whatever the fill, so a new canvas shows its fill colour in a BMP but is fully
// transparent in an icon.
Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill),
      alpha_(static_cast<size_t>(width) * height, 0) {}

void Canvas::Blend(int x, int y, Rgb colour, double alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  const size_t i = static_cast<size_t>(y) * width_ + x;
  pixels_[i] = Mix(pixels_[i], colour, alpha);
  const double a = alpha_[i] / 255.0;
  // Alpha accumulates as layers and never drops: a pixel at 51 (0.2) painted with 0.5 becomes 0.2
  // + 0.8 * 0.5 = 0.6, stored as 153.
  alpha_[i] = static_cast<uint8_t>(std::lround(255 * (a + (1 - a) * std::min(alpha, 1.0))));
}

// Unlike Blend, the two readers do no clipping; x and y must lie within the canvas.
Rgb Canvas::At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
uint8_t Canvas::AlphaAt(int x, int y) const { return alpha_[static_cast<size_t>(y) * width_ + x]; }

void Canvas::Fill(const std::function<bool(double, double)>& inside, const std::function<Rgb(double, double)>& colour,
                  double alpha) {
  constexpr int kSamples = 4;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      int hits = 0;
      // The samples sit at the centres of a 4 x 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875.
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
      // Coverage scales the opacity, so 8 hits of 16 at alpha 1 blend at 0.5. The colour is asked
      // for once, at the pixel centre, even if that point is outside the shape.
      if (hits) Blend(x, y, colour(x + 0.5, y + 0.5), alpha * hits / (kSamples * kSamples));
    }
}

void Canvas::Fill(const std::function<bool(double, double)>& inside, Rgb colour, double alpha) {
  Fill(inside, [colour](double, double) { return colour; }, alpha);
}

void Canvas::CopyTo(Canvas* target, int x0, int y0) const {
  // Source alpha is ignored: unpainted pixels are copied as opaque too, and whatever falls outside
  // the target is dropped by Blend.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) target->Blend(x0 + x, y0 + y, At(x, y), 1.0);
}

std::function<bool(double, double)> RoundRect(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    // Finds the nearest point of the rectangle shrunk by r; only near corners do both offsets
    // count. With a 10 x 10 square and r = 2, (0.5, 0.5) is 4.5 in squared distance from (2, 2),
    // more than 4, so it is outside. r must not exceed half the shorter side, or the clamp bounds
    // cross.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

std::function<bool(double, double)> Circle(double cx, double cy, double radius) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

std::function<bool(double, double)> Ring(double cx, double cy, double outer, double inner) {
  // Circle includes its boundary, so points exactly on the inner radius are cut out.
  return Minus(Circle(cx, cy, outer), Circle(cx, cy, inner));
}

std::function<bool(double, double)> Polygon(std::vector<std::pair<double, double>> pts) {
  return [pts](double x, double y) {
    bool in = false;
    // Even-odd test: each edge crossed to the right of the point flips the result, and j starts at
    // the last point to close the outline. With no points the loop never runs and nothing is
    // inside.
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const auto [xi, yi] = pts[i];
      const auto [xj, yj] = pts[j];
      // The first comparison skips horizontal edges, which keeps the division from meeting zero,
      // and counts a shared vertex consistently.
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
}

std::function<bool(double, double)> Segment(double x0, double y0, double x1, double y1, double hw) {
  return [=](double x, double y) {
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    // Clamping t to the ends gives round caps: from (0, 0) to (10, 0), the point (12, 0) is
    // measured from (10, 0). A zero-length segment becomes a disc.
    const double t = len2 > 0 ? std::clamp(((x - x0) * dx + (y - y0) * dy) / len2, 0.0, 1.0) : 0.0;
    const double px = x0 + t * dx - x, py = y0 + t * dy - y;
    return px * px + py * py <= hw * hw;
  };
}

std::function<bool(double, double)> Union(std::function<bool(double, double)> a, std::function<bool(double, double)> b) {
  return [a, b](double x, double y) { return a(x, y) || b(x, y); };
}

std::function<bool(double, double)> Minus(std::function<bool(double, double)> a, std::function<bool(double, double)> b) {
  return [a, b](double x, double y) { return a(x, y) && !b(x, y); };
}

// ---- text -------------------------------------------------------------------

TextPainter::TextPainter(const std::string& font_path) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return;
  // Stored before the face is opened, so the destructor still releases the library when the font
  // fails to load.
  library_ = library;
  if (FT_New_Face(library, font_path.c_str(), 0, &face) != 0) return;
  face_ = face;
  ok_ = true;
}

TextPainter::~TextPainter() {
  // The face goes first, because closing the library would also destroy its faces.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int TextPainter::Measure(const std::string& text, int px) {
  if (!ok_) return 0;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, px);
  long width = 0;
  // Each byte is taken as one character code, so multi-byte encodings are not decoded. Characters
  // that fail to load add no width.
  for (unsigned char c : text)
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x;
  // Advances are in 1/64 pixel; summing before the shift keeps the fractions, and a total of 650
  // gives 10 pixels.
  return static_cast<int>(width >> 6);
}

void TextPainter::Draw(Canvas* canvas, const std::string& text, int px, int x, int y, Rgb colour) {
  if (!ok_) return;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, px);
  long pen = static_cast<long>(x) << 6;
  for (unsigned char c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    // bitmap_top counts upwards from the baseline while canvas rows grow downwards: y = 20 with a
    // top of 9 starts at row 11.
    const int left = static_cast<int>(pen >> 6) + g->bitmap_left, top = y - g->bitmap_top;
    for (unsigned row = 0; row < g->bitmap.rows; ++row)
      for (unsigned col = 0; col < g->bitmap.width; ++col) {
        // Rows are stepped by pitch, since they may be padded beyond the glyph width.
        const uint8_t cover = g->bitmap.buffer[row * g->bitmap.pitch + col];
        if (cover) canvas->Blend(left + static_cast<int>(col), top + static_cast<int>(row), colour, cover / 255.0);
      }
    pen += g->advance.x;
  }
}

// ---- files ------------------------------------------------------------------

namespace {

// Little-endian, as both file formats require; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(v & 0xFF);
  out->push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>* out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool Save(const std::vector<uint8_t>& bytes, const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may fail only when flushed, so the close result counts too. The file is closed
  // even after a short write.
  return std::fclose(f) == 0 && ok;
}

// BITMAPINFOHEADER.
void PutInfoHeader(std::vector<uint8_t>* out, int width, int height, int bits, uint32_t image_size) {
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, image_size);
  // Pixels per metre, about 72 per inch.
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
}

}  // namespace

bool WriteBmp(const Canvas& c, const std::string& path) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the stride is 16.
  const uint32_t stride = (static_cast<uint32_t>(c.width()) * 3 + 3) & ~3u;
  const uint32_t image = stride * c.height();
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(&out, 14 + 40 + image);
  Put32(&out, 0);
  Put32(&out, 14 + 40);
  PutInfoHeader(&out, c.width(), c.height(), 24, image);
  for (int y = c.height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgb p = c.At(x, y);
      out.push_back(p.b);
      out.push_back(p.g);
      out.push_back(p.r);
    }
    for (uint32_t pad = c.width() * 3; pad < stride; ++pad) out.push_back(0);
  }
  return Save(out, path);
}

bool WriteIco(const std::vector<const Canvas*>& images, const std::string& path) {
  std::vector<uint8_t> out;
  Put16(&out, 0);
  Put16(&out, 1);
  Put16(&out, static_cast<uint32_t>(images.size()));
  // Bodies are built first because the directory ahead of them needs their sizes.
  std::vector<std::vector<uint8_t>> bodies;
  for (const Canvas* c : images) {
    std::vector<uint8_t> body;
    // The mask has one bit per pixel in rows padded to 32 bits, so a width of 48 takes 8 bytes.
    const uint32_t mask_stride = ((c->width() + 31) / 32) * 4;
    // The icon format wants the doubled height, covering the colour rows and the mask rows below
    // them.
    PutInfoHeader(&body, c->width(), c->height() * 2, 32, c->width() * c->height() * 4 + mask_stride * c->height());
    for (int y = c->height() - 1; y >= 0; --y)
      for (int x = 0; x < c->width(); ++x) {
        const Rgb p = c->At(x, y);
        body.push_back(p.b);
        body.push_back(p.g);
        body.push_back(p.r);
        body.push_back(c->AlphaAt(x, y));
      }
    for (int y = c->height() - 1; y >= 0; --y) {
      // A set mask bit means transparent, with the leftmost pixel in the high bit: x = 10 is 0x20
      // in byte 1.
      std::vector<uint8_t> row(mask_stride, 0);
      for (int x = 0; x < c->width(); ++x)
        if (c->AlphaAt(x, y) < 128) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      body.insert(body.end(), row.begin(), row.end());
    }
    bodies.push_back(body);
  }
  // Bodies follow the 6-byte header and 16 bytes per entry; with two images the first starts at
  // 38.
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // The size field is one byte, in which 0 stands for 256.
    out.push_back(static_cast<uint8_t>(images[i]->width() >= 256 ? 0 : images[i]->width()));
    out.push_back(static_cast<uint8_t>(images[i]->height() >= 256 ? 0 : images[i]->height()));
    out.push_back(0);
    out.push_back(0);
    Put16(&out, 1);
    Put16(&out, 32);
    Put32(&out, static_cast<uint32_t>(bodies[i].size()));
    Put32(&out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const auto& body : bodies) out.insert(out.end(), body.begin(), body.end());
  return Save(out, path);
}
