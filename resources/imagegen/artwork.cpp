// Draws every bitmap and icon of the program: banners, picture buttons,
// the background strip, the protection icons, the scan summary's pictures,
// the detection rows' icons, the recommendation's contact images and the
// folder chooser's tree images.
//
//   halvex-artwork OUT_DIR FONT.ttf
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "resources/imagegen/canvas.h"

namespace {

using Shape = std::function<bool(double, double)>;

const Rgb kNavy{9, 44, 110};
const Rgb kBlue{30, 111, 217};
const Rgb kWhite{255, 255, 255};
const Rgb kGreen{38, 160, 72};
const Rgb kRed{210, 48, 37};

constexpr double kPi = 3.14159265358979323846;

Shape ShieldShape(double x, double y, double w, double h) {
  std::vector<std::pair<double, double>> pts;
  // Flat shoulders, curved flanks down to the point.
  pts.push_back({x + 0.5 * w, y});
  pts.push_back({x + w, y + 0.14 * h});
  for (int i = 0; i <= 12; ++i) {
    const double t = i / 12.0;
    pts.push_back({x + w - 0.5 * w * t * t, y + 0.14 * h + 0.86 * h * t});
  }
  for (int i = 12; i >= 0; --i) {
    const double t = i / 12.0;
    pts.push_back({x + 0.5 * w * t * t, y + 0.14 * h + 0.86 * h * t});
  }
  pts.push_back({x, y + 0.14 * h});
  return Polygon(pts);
}

Shape CheckMark(double x, double y, double s, double hw) {
  return Union(Segment(x + 0.22 * s, y + 0.52 * s, x + 0.42 * s, y + 0.72 * s, hw),
               Segment(x + 0.42 * s, y + 0.72 * s, x + 0.78 * s, y + 0.3 * s, hw));
}

void DrawShield(Canvas* c, double x, double y, double w, double h, Rgb top, Rgb bottom) {
  c->Fill(ShieldShape(x, y, w, h), [=](double, double py) { return Mix(top, bottom, (py - y) / h); });
  c->Fill(Minus(ShieldShape(x, y, w, h), ShieldShape(x + w * 0.09, y + h * 0.07, w * 0.82, h * 0.86)), kWhite, 0.85);
}

// The title band over the top of every screen. With protection off the
// shield turns grey with a red cross, the band's foot line turns red and the
// subtitle says so, where a glance at the screen meets it first.
bool Banner(TextPainter* text, int width, bool protection_on, const std::string& path) {
  const int height = 58;
  Canvas c(width, height);
  c.Fill([](double, double) { return true; },
         [=](double px, double py) { return Mix(Mix(kNavy, kBlue, px / width), kNavy, py / height * 0.5); });
  // A soft arc of light across the right-hand side.
  c.Fill(Circle(width * 0.95, -height * 1.6, height * 2.6), kWhite, 0.07);
  if (protection_on) {
    c.Fill([=](double, double py) { return py >= height - 3; }, kGreen);
    DrawShield(&c, 9, 7, 36, 42, Rgb{80, 200, 110}, Rgb{20, 120, 50});
    c.Fill(CheckMark(12, 12, 30, 2.6), kWhite);
  } else {
    c.Fill([=](double, double py) { return py >= height - 5; }, kRed);
    DrawShield(&c, 9, 7, 36, 42, Rgb{176, 182, 192}, Rgb{100, 106, 116});
    c.Fill(Union(Segment(18, 17, 36, 37, 3.2), Segment(36, 17, 18, 37, 3.2)), kRed);
  }
  const std::string title = "Halvex Anti-Virus";
  int px = 21;
  while (px > 10 && 54 + text->Measure(title, px) > width - 6) --px;
  text->Draw(&c, title, px, 54, 30, kWhite);
  if (protection_on)
    text->Draw(&c, "Mobile Security", 11, 55, 47, Rgb{180, 210, 255});
  else
    text->Draw(&c, "Protection is off", 12, 55, 47, Rgb{255, 150, 140});
  return WriteBmp(c, path);
}

enum class Look { kPressed, kNormal, kDisabled };

// A picture button; without a label (the main screen's buttons) it is the
// bare body, and the program draws the caption over it at the screen's size.
struct ButtonArt {
  const char* label;
  Rgb colour;
  Shape (*glyph)(double cx, double cy, double s);
};

Shape StopGlyph(double cx, double cy, double s) {
  return RoundRect(cx - 0.3 * s, cy - 0.3 * s, cx + 0.3 * s, cy + 0.3 * s, 0.06 * s);
}
Shape UpdateGlyph(double cx, double cy, double s) {
  Shape arrow = Union(RoundRect(cx - 0.08 * s, cy - 0.42 * s, cx + 0.08 * s, cy + 0.02 * s, 0.02 * s),
                      Polygon({{cx - 0.26 * s, cy - 0.02 * s}, {cx + 0.26 * s, cy - 0.02 * s}, {cx, cy + 0.26 * s}}));
  Shape tray = Union(Segment(cx - 0.38 * s, cy + 0.16 * s, cx - 0.38 * s, cy + 0.38 * s, 0.06 * s),
                     Union(Segment(cx - 0.38 * s, cy + 0.38 * s, cx + 0.38 * s, cy + 0.38 * s, 0.06 * s),
                           Segment(cx + 0.38 * s, cy + 0.38 * s, cx + 0.38 * s, cy + 0.16 * s, 0.06 * s)));
  return Union(arrow, tray);
}
Shape ResumeGlyph(double cx, double cy, double s) {
  return Polygon({{cx - 0.22 * s, cy - 0.34 * s}, {cx + 0.34 * s, cy}, {cx - 0.22 * s, cy + 0.34 * s}});
}

constexpr int kButtonW = 96;
constexpr int kButtonH = 48;

Canvas ButtonImage(TextPainter* text, const ButtonArt& art, Look look) {
  Canvas c(kButtonW, kButtonH, kWhite);
  const Rgb base = look == Look::kDisabled ? Rgb{150, 156, 165} : art.colour;
  const Rgb light = Mix(base, kWhite, 0.45);
  const Rgb dark = Mix(base, Rgb{0, 0, 0}, 0.35);
  const double shift = look == Look::kPressed ? 1.5 : 0;
  c.Fill([](double, double) { return true; }, Rgb{236, 243, 251});
  c.Fill(RoundRect(1, 2, kButtonW - 1, kButtonH - 1, 9), Rgb{160, 175, 195}, 0.6);  // shadow
  const Shape body = RoundRect(1, 1 + shift, kButtonW - 2, kButtonH - 3 + shift, 9);
  if (look == Look::kPressed)
    c.Fill(body, [=](double, double y) { return Mix(dark, base, y / kButtonH); });
  else
    c.Fill(body, [=](double, double y) { return Mix(light, base, y / kButtonH * 1.3); });
  c.Fill(RoundRect(4, 3 + shift, kButtonW - 5, kButtonH / 2 + shift, 7), kWhite, look == Look::kPressed ? 0.08 : 0.22);
  if (!art.label) return c;
  const Rgb ink = look == Look::kDisabled ? Rgb{228, 230, 234} : kWhite;
  c.Fill(art.glyph(22, kButtonH / 2.0 - 1 + shift, 30), ink);
  int px = 15;
  while (px > 8 && text->Measure(art.label, px) > kButtonW - 44) --px;
  const int width = text->Measure(art.label, px);
  text->Draw(&c, art.label, px, 40 + (kButtonW - 44 - width) / 2, kButtonH / 2 + px / 3 + static_cast<int>(shift), ink);
  return c;
}

// A strip of the pressed and the normal look, side by side.
bool ButtonStrip(TextPainter* text, const ButtonArt& art, const std::string& path) {
  Canvas strip(2 * kButtonW, kButtonH);
  ButtonImage(text, art, Look::kPressed).CopyTo(&strip, 0, 0);
  ButtonImage(text, art, Look::kNormal).CopyTo(&strip, kButtonW, 0);
  return WriteBmp(strip, path);
}

bool DisabledButton(TextPainter* text, const ButtonArt& art, const std::string& path) {
  return WriteBmp(ButtonImage(text, art, Look::kDisabled), path);
}

bool BackgroundStrip(const std::string& path) {
  Canvas c(4, 640);
  c.Fill([](double, double) { return true; },
         [](double, double y) { return Mix(Rgb{214, 229, 247}, Rgb{252, 253, 255}, y / 420.0); });
  return WriteBmp(c, path);
}

Canvas ProtectionIcon(int size, bool on) {
  Canvas c(size, size, Rgb{255, 255, 255});
  const double s = size;
  if (on) {
    DrawShield(&c, 0.1 * s, 0.04 * s, 0.8 * s, 0.92 * s, Rgb{90, 210, 120}, Rgb{16, 118, 48});
    c.Fill(CheckMark(0.14 * s, 0.14 * s, 0.72 * s, 0.075 * s), kWhite);
  } else {
    DrawShield(&c, 0.1 * s, 0.04 * s, 0.8 * s, 0.92 * s, Rgb{170, 176, 186}, Rgb{96, 102, 112});
    c.Fill(Union(Segment(0.32 * s, 0.3 * s, 0.68 * s, 0.7 * s, 0.07 * s),
                 Segment(0.68 * s, 0.3 * s, 0.32 * s, 0.7 * s, 0.07 * s)),
           kRed);
  }
  return c;
}

bool ProtectionIconFile(bool on, const std::string& path) {
  const Canvas small = ProtectionIcon(16, on), medium = ProtectionIcon(32, on), large = ProtectionIcon(64, on);
  return WriteIco({&small, &medium, &large}, path);
}


// ---- the scan summary's pictures and the detection rows' icons ----------------

constexpr int kPictureSide = 32;

bool Picture(const std::string& path, Rgb back, const std::function<void(Canvas*)>& draw) {
  Canvas c(kPictureSide, kPictureSide, back);
  draw(&c);
  return WriteBmp(c, path);
}

const Rgb kMask{0, 255, 0};  // the transparent colour of pictures drawn over the background

// Copies a drawing onto the mask colour: a pixel less than half covered is
// left clear, so no edge carries a tint of green.
void CopyOverMask(const Canvas& image, Canvas* target, int x0) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.AlphaAt(x, y) >= 128) target->Blend(x0 + x, y, image.At(x, y), 1.0);
}

// A picture on the mask colour, for drawing over the tiled background.
bool MaskedPicture(const std::string& path, const std::function<void(Canvas*)>& draw) {
  Canvas image(kPictureSide, kPictureSide, kWhite), masked(kPictureSide, kPictureSide, kMask);
  draw(&image);
  CopyOverMask(image, &masked, 0);
  return WriteBmp(masked, path);
}

// An envelope: the stored text messages.
void MessagesPicture(Canvas* c) {
  c->Fill(RoundRect(3, 8, 29, 25, 2), kBlue);
  c->Fill(RoundRect(5, 10, 27, 23, 1), kWhite);
  c->Fill(Union(Segment(5, 10, 16, 18, 1.2), Segment(16, 18, 27, 10, 1.2)), kBlue);
}

// A page with a folded corner: the files.
void FilesPicture(Canvas* c) {
  c->Fill(Polygon({{8, 3}, {20, 3}, {25, 8}, {25, 29}, {8, 29}}), Rgb{70, 96, 140});
  c->Fill(Polygon({{10, 5}, {19, 5}, {23, 9}, {23, 27}, {10, 27}}), kWhite);
  for (int i = 0; i < 4; ++i) c->Fill(Segment(12, 12 + 4 * i, 21, 12 + 4 * i, 0.8), Rgb{70, 96, 140});
}

// A round bug with legs: the viruses found.
void VirusPicture(Canvas* c) {
  Shape legs = Segment(4, 16, 28, 16, 1.1);
  for (int i = 0; i < 4; ++i) {
    const double a = i * kPi / 4 + kPi / 8;
    legs = Union(legs, Segment(16 - std::cos(a) * 13, 16 - std::sin(a) * 13, 16 + std::cos(a) * 13,
                               16 + std::sin(a) * 13, 1.1));
  }
  c->Fill(legs, kRed);
  c->Fill(Circle(16, 16, 8.5), kRed);
  c->Fill(Circle(13, 13, 2.2), kWhite, 0.8);
}

const Rgb kRowBack{202, 166, 119};  // the detection list's background

void Box(Canvas* c) {
  c->Fill(RoundRect(5, 5, 27, 27, 3), Rgb{60, 60, 60});
  c->Fill(RoundRect(7, 7, 25, 25, 2), kWhite);
}

void UncheckedIcon(Canvas* c) { Box(c); }
void CheckedIcon(Canvas* c) {
  Box(c);
  c->Fill(CheckMark(6, 5, 21, 1.8), kGreen);
}
// A grey waste bin: the item is gone, as asked, not a failure.
void DeletedIcon(Canvas* c) {
  const Rgb grey{88, 94, 104};
  c->Fill(Polygon({{9, 10}, {23, 10}, {21.5, 28}, {10.5, 28}}), grey);
  c->Fill(RoundRect(7, 7, 25, 10, 1), grey);
  c->Fill(RoundRect(13, 4, 19, 7.5, 1), grey);
  for (int i = 0; i < 3; ++i) c->Fill(Segment(12.8 + 3.2 * i, 13, 13.2 + 2.8 * i, 25, 0.7), Rgb{200, 204, 210});
}
// A blue shield with a white tick: made whole again; unlike the checked
// box, it has neither a box nor a green tick.
void RepairedIcon(Canvas* c) {
  c->Fill(ShieldShape(6, 3, 20, 26), [](double, double y) { return Mix(Rgb{90, 160, 240}, kBlue, y / 28); });
  c->Fill(CheckMark(7, 6, 18, 1.9), kWhite);
}

bool ScanPictures(const std::string& out) {
  return MaskedPicture(out + "summary_messages.bmp", MessagesPicture) &&
         MaskedPicture(out + "summary_files.bmp", FilesPicture) &&
         MaskedPicture(out + "summary_viruses.bmp", VirusPicture) &&
         Picture(out + "row_unchecked.bmp", kRowBack, UncheckedIcon) &&
         Picture(out + "row_checked.bmp", kRowBack, CheckedIcon) &&
         Picture(out + "row_deleted.bmp", kRowBack, DeletedIcon) &&
         Picture(out + "row_repaired.bmp", kRowBack, RepairedIcon);
}

// ---- the folder chooser's tree images ------------------------------------------

constexpr int kTreeImageWidth = 32;
constexpr int kTreeImageHeight = 30;
const Rgb kFolderYellow{236, 184, 58};
const Rgb kFolderDark{176, 124, 22};

void FolderBack(Canvas* c) {
  c->Fill(Polygon({{2, 6}, {12, 6}, {15, 9}, {30, 9}, {30, 26}, {2, 26}}), kFolderDark);
}

void ClosedFolder(Canvas* c) {
  FolderBack(c);
  c->Fill(RoundRect(2, 11, 30, 26, 1.5), kFolderYellow);
}

void OpenFolder(Canvas* c) {
  FolderBack(c);
  c->Fill(Polygon({{8, 14}, {5, 14}, {5, 12}, {26, 12}, {26, 14}}), kWhite);
  c->Fill(Polygon({{7, 14}, {31, 14}, {26, 26}, {2, 26}}), kFolderYellow);
}

// A window with a title bar: a program.
void ProgramImage(Canvas* c) {
  c->Fill(RoundRect(3, 5, 29, 25, 2), kNavy);
  c->Fill(RoundRect(5, 10, 27, 23, 1), kWhite);
  c->Fill(Circle(25, 7.5, 1.3), kRed);
  c->Fill(Segment(8, 14, 13, 17, 1.1), kBlue);
  c->Fill(Segment(8, 20, 13, 17, 1.1), kBlue);
  c->Fill(Segment(15, 20, 21, 20, 1.1), kBlue);
}

// A memory card with its cut corner and contacts.
void CardImage(Canvas* c) {
  c->Fill(Polygon({{8, 2}, {22, 2}, {26, 6}, {26, 28}, {6, 28}, {6, 4}}), Rgb{40, 48, 60});
  c->Fill(RoundRect(9, 14, 23, 25, 1), kBlue);
  for (int i = 0; i < 4; ++i) c->Fill(RoundRect(9 + 3.5 * i, 4, 11 + 3.5 * i, 9, 0.4), Rgb{230, 190, 60});
}

void FileImage(Canvas* c) {
  c->Fill(Polygon({{7, 2}, {19, 2}, {25, 8}, {25, 28}, {7, 28}}), Rgb{70, 96, 140});
  c->Fill(Polygon({{9, 4}, {18, 4}, {23, 9}, {23, 26}, {9, 26}}), kWhite);
  for (int i = 0; i < 4; ++i) c->Fill(Segment(11, 12 + 4 * i, 21, 12 + 4 * i, 0.8), Rgb{70, 96, 140});
}

// Five images in a row on the mask colour.
bool TreeImages(const std::string& path) {
  const std::function<void(Canvas*)> draws[] = {OpenFolder, ClosedFolder, ProgramImage, CardImage, FileImage};
  const int count = static_cast<int>(sizeof draws / sizeof draws[0]);
  Canvas strip(count * kTreeImageWidth, kTreeImageHeight, kMask);
  for (int i = 0; i < count; ++i) {
    Canvas image(kTreeImageWidth, kTreeImageHeight, kWhite);
    draws[i](&image);
    CopyOverMask(image, &strip, i * kTreeImageWidth);
  }
  return WriteBmp(strip, path);
}

// ---- the recommendation view's contact images -----------------------------------
//
// 28 x 40 (the list shows them at 0.7 of their height): a box, ticked or
// not, and the mask both share (black where the box is, white around it).

const Rgb kBlack{0, 0, 0};

Shape ContactBox() { return RoundRect(3, 7, 25, 29, 3); }

void ContactBoxFrame(Canvas* c) {
  c->Fill(ContactBox(), Rgb{60, 60, 60});
  c->Fill(RoundRect(5, 9, 23, 27, 2), kWhite);
}

bool ContactPictures(const std::string& out) {
  Canvas ticked(28, 40, kRowBack), unticked(28, 40, kRowBack), mask(28, 40, kWhite);
  ContactBoxFrame(&unticked);
  ContactBoxFrame(&ticked);
  ticked.Fill(CheckMark(2, 4, 25, 2.0), kGreen);
  mask.Fill(ContactBox(), kBlack);
  mask.Fill(CheckMark(2, 4, 25, 2.0), kBlack);
  return WriteBmp(ticked, out + "contact_ticked.bmp") && WriteBmp(unticked, out + "contact_unticked.bmp") &&
         WriteBmp(mask, out + "contact_mask.bmp");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR FONT.ttf\n", argv[0]);
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  TextPainter text(argv[2]);
  if (!text.ok()) {
    std::fprintf(stderr, "cannot load the font %s\n", argv[2]);
    return 1;
  }
  // The main screen's buttons carry no caption: it is drawn over them.
  const ButtonArt scan{nullptr, kGreen, nullptr};
  const ButtonArt stop{nullptr, kRed, nullptr};
  const ButtonArt settings{nullptr, Rgb{70, 96, 140}, nullptr};
  const ButtonArt update{nullptr, kBlue, nullptr};
  const ButtonArt pause{nullptr, Rgb{222, 140, 20}, nullptr};
  const ButtonArt resume{nullptr, Rgb{30, 150, 120}, nullptr};
  // Communication's buttons (its resource library VirAdERUVov carries them).
  const ButtonArt start{"Start", kBlue, UpdateGlyph};
  const ButtonArt back{"Back", Rgb{96, 104, 120}, StopGlyph};
  const ButtonArt send{"Send", kGreen, ResumeGlyph};
  const ButtonArt clear{"Clear", Rgb{222, 140, 20}, StopGlyph};
  bool ok = Banner(&text, 241, true, out + "banner_portrait.bmp") &&
            Banner(&text, 320, true, out + "banner_landscape.bmp") &&
            Banner(&text, 241, false, out + "banner_portrait_off.bmp") &&
            Banner(&text, 320, false, out + "banner_landscape_off.bmp") &&
            ButtonStrip(&text, scan, out + "button_scan.bmp") && DisabledButton(&text, scan, out + "button_scan_disabled.bmp") &&
            ButtonStrip(&text, stop, out + "button_stop.bmp") && ButtonStrip(&text, settings, out + "button_settings.bmp") &&
            ButtonStrip(&text, update, out + "button_update.bmp") &&
            DisabledButton(&text, update, out + "button_update_disabled.bmp") &&
            ButtonStrip(&text, pause, out + "button_pause.bmp") && ButtonStrip(&text, resume, out + "button_resume.bmp") &&
            BackgroundStrip(out + "background_strip.bmp") && ProtectionIconFile(true, out + "protection_on.ico") &&
            ProtectionIconFile(false, out + "protection_off.ico") && ScanPictures(out) &&
            ButtonStrip(&text, start, out + "button_start.bmp") &&
            DisabledButton(&text, start, out + "button_start_busy.bmp") &&
            ButtonStrip(&text, back, out + "button_back.bmp") && ButtonStrip(&text, send, out + "button_send.bmp") &&
            DisabledButton(&text, send, out + "button_send_busy.bmp") &&
            ButtonStrip(&text, clear, out + "button_clear.bmp") &&
            ContactPictures(out) &&
            TreeImages(out + "tree_images.bmp");
  if (!ok) std::fprintf(stderr, "cannot write the artwork into %s\n", argv[1]);
  return ok ? 0 : 1;
}
