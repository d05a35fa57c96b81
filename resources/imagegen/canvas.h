// A small RGBA drawing surface for the program's artwork: shapes are given
// as inside-tests and sampled 4 x 4 per pixel, so edges come out smooth.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgb {
  uint8_t r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = {255, 255, 255});
  int width() const { return width_; }
  int height() const { return height_; }

  // Paints colour(x, y) with opacity alpha where inside(x, y) holds.
  void Fill(const std::function<bool(double, double)>& inside, const std::function<Rgb(double, double)>& colour,
            double alpha = 1.0);
  void Fill(const std::function<bool(double, double)>& inside, Rgb colour, double alpha = 1.0);
  void Blend(int x, int y, Rgb colour, double alpha);
  Rgb At(int x, int y) const;
  uint8_t AlphaAt(int x, int y) const;  // coverage painted so far (for icons)
  // Draws this canvas into another at (x, y).
  void CopyTo(Canvas* target, int x, int y) const;

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
  std::vector<uint8_t> alpha_;
};

// Inside-tests.
std::function<bool(double, double)> RoundRect(double x0, double y0, double x1, double y1, double radius);
std::function<bool(double, double)> Circle(double cx, double cy, double radius);
std::function<bool(double, double)> Ring(double cx, double cy, double outer, double inner);
std::function<bool(double, double)> Polygon(std::vector<std::pair<double, double>> points);
std::function<bool(double, double)> Segment(double x0, double y0, double x1, double y1, double half_width);
std::function<bool(double, double)> Union(std::function<bool(double, double)> a, std::function<bool(double, double)> b);
std::function<bool(double, double)> Minus(std::function<bool(double, double)> a, std::function<bool(double, double)> b);

// Text in the bundled-with-the-system sans font, by FreeType.
class TextPainter {
 public:
  explicit TextPainter(const std::string& font_path);
  ~TextPainter();
  bool ok() const { return ok_; }
  // Width of the text at pixel size px.
  int Measure(const std::string& text, int px);
  // Draws text with its baseline at y, starting at x.
  void Draw(Canvas* canvas, const std::string& text, int px, int x, int y, Rgb colour);

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
  bool ok_ = false;
};

// 24-bit bottom-up BMP.
bool WriteBmp(const Canvas& canvas, const std::string& path);
// One icon file holding the canvases as 32-bit images with alpha.
bool WriteIco(const std::vector<const Canvas*>& images, const std::string& path);
